// The data files of a run, each request's made by its format, or on a rerun kept as the earlier
// run wrote them when its format would be given the same input (format_key.h) and the files on
// disk are still the bytes recorded.
#pragma once

#include <optional>
#include <vector>

#include "pack/formats/format.h"
#include "pack/write/run_records.h"
#include "pack/write/write_run.h"

/// One request's files, and what the records say of them.
struct DataFiles {
  Status made = status_ok();         ///< the format's status (format.h's FormatWriter)
  std::vector<FormatFile> files;     ///< in the order they are to be written
  std::optional<DataRecord> record;  ///< for this run's records; none when its files are not
                                     ///< the first of the request's numbered names
};

/// The files of every data request of `run`, in request order. Touches nothing but what it
/// returns, so that it may run beside the sheets' writing.
std::vector<DataFiles> write_data_files(const WriteRun& run);
