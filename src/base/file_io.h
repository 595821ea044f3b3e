// Whole-file reading for the text and image readers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/memory.h"
#include "base/status.h"

/// Reads the whole file at `path` in binary mode into a new heap buffer in *data that holds
/// one zero byte after the data, and sets *size to the number of bytes read. On failure
/// *data is null and *size 0: kSystemError with the errno when the file cannot be opened or
/// read, kNoMemory when memory runs out.
Status file_read_all(const char* path, HeapPtr<uint8_t>* data, size_t* size);
