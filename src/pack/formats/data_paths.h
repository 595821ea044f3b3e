// How a data file names the files beside it: relative to its own folder, so that the data
// file and its sheets can move together.
#pragma once

#include <string>

/// `path` as the data file at `data` names it: relative to the data file's folder, both made
/// absolute first. Never fails.
std::string format_relative_to_data(const std::string& data, const std::string& path);
