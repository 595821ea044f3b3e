// How a data file names the files beside it: relative to its own folder, so that the data
// file and its sheets can move together.
#pragma once

#include <string>

/// `path` as a file beside the data file `data` reaches it: relative to `data`'s folder, both
/// taken as given (normalised, not resolved against the disk). Never fails.
std::string format_relative_to_data(const std::string& data, const std::string& path);
