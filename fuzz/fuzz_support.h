// What the fuzz targets share: a scratch folder for the files the program reads and writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/// The path of `name` in this process's scratch folder (on a memory file system when there
/// is one), created on first use.
std::string fuzz_path(const std::string& name);

/// Writes `size` bytes to `path`.
void fuzz_write(const std::string& path, const uint8_t* data, size_t size);
