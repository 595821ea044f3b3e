// Writing what a packing run made: the sheets, the area list, the data files and the depfile,
// each through an atomic write and only when its bytes change.
#pragma once

#include "base/status.h"
#include "pack/write/write_events.h"
#include "pack/write/write_run.h"

/// Draws and writes every sheet, then the area list, the data files and the depfile, telling
/// `events` its stages and notes. Returns the first failure: kSystemError for a file that
/// cannot be written (its detail "cannot be written"), kBadInput for a sheet pixel that has no
/// exact entry, a data file or depfile that cannot hold a name or path, or a libpng failure;
/// kNoMemory when memory runs out.
Status write_outputs(const WriteRun& run, const WriteEvents& events);
