// Writing what a packing run made: the sheets, the area list, the data files and the depfile,
// all changed together in one commit (base/output_set.h), each only when its bytes change.
#pragma once

#include <string>
#include <vector>

#include "base/status.h"
#include "pack/write/write_events.h"
#include "pack/write/write_run.h"

/// Draws every sheet and makes the data files, the depfile and the area list (which records the
/// other files), telling `events` its stages and notes; then writes them all together, the first
/// sheet renamed last, and removes the numbered sheets, index images and data files that
/// `earlier_outputs` (the earlier list's record) names and this run no longer writes. A failure
/// leaves every file as it was. Returns the first failure: kBadInput for an output that is not a
/// regular file (a FIFO, a device), kSystemError for a file that
/// cannot be written (its detail "cannot be written"), kBadInput for a sheet pixel that has no
/// exact entry, a data file or depfile that cannot hold a name or path, or a libpng failure;
/// kNoMemory when memory runs out.
Status write_outputs(const WriteRun& run, const WriteEvents& events,
                     const std::vector<std::string>& earlier_outputs);
