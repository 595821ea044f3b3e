// How a data file names the files beside it (its sheets, its palette, the run's other data
// files): relative to its own folder, so that the sheets and data files move together.
#pragma once

#include <string>

/// `path` as the data file at `data` names it: relative to the data file's folder, "/"
/// between folders. Never fails.
std::string format_relative_to_data(const std::string& data, const std::string& path);
