// The run's sheets and frames as the JSON forms' records (data_file.h), their files named as
// the data files' folder sees them (data_paths.h).
#pragma once

#include <vector>

#include "pack/formats/data_file.h"
#include "pack/formats/format.h"

/// The `i`-th frame of the run as a data file holds it: its name, place, box and untrimmed
/// size, and its duration (format_duration_ms at the run's fps). Never fails.
DataFrame format_json_frame(const FormatInput& input, size_t i);

/// The run's sheets, their images (and exact palette) named as the first data file's folder
/// sees them, each with its frames in the run's order. Never fails.
std::vector<DataSheet> format_json_sheets(const FormatInput& input);
