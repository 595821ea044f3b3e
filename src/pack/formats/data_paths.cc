/*
 * Both paths are normalised the same way first, because lexically_relative compares them component
 * by component without touching the disk.
 */
#include "pack/formats/data_paths.h"

#include <filesystem>

#include "pack/frames/inputs.h"

std::string format_relative_to_data(const std::string& data, const std::string& path) {
  const std::filesystem::path folder =
      std::filesystem::path(frames_normalised_path(data)).parent_path();
  return std::filesystem::path(frames_normalised_path(path)).lexically_relative(folder).string();
}
