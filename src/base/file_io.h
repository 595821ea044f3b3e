// Whole-file reading for the text and image readers.
#pragma once

#include <cstddef>
#include <cstdint>

/// Reads the whole file at `path` in binary mode into a new heap buffer (released with free)
/// that holds one zero byte after the data; sets *size to the number of bytes read.
/// Returns null when the file cannot be opened or read or memory runs out.
uint8_t* file_read_all(const char* path, size_t* size);
