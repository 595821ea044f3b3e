#include "base/file_io.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "base/memory.h"

namespace {

// Reads what remains of `file` into `buffer` (of `capacity` bytes, `used` in use), growing it
// as needed and keeping one spare byte for the terminating zero.
uint8_t* read_rest(std::FILE* file, uint8_t* buffer, size_t capacity, size_t* used) {
  for (;;) {
    if (capacity - *used < 2) {
      size_t grown = capacity < 4096 ? 4096 : capacity * 2;
      auto* bigger = static_cast<uint8_t*>(mem_realloc(buffer, grown));
      if (!bigger) {
        std::free(buffer);
        return nullptr;
      }
      buffer = bigger;
      capacity = grown;
    }
    size_t got = std::fread(buffer + *used, 1, capacity - *used - 1, file);
    *used += got;
    if (got == 0) break;
  }
  if (std::ferror(file)) {
    std::free(buffer);
    return nullptr;
  }
  buffer[*used] = 0;
  return buffer;
}

}  // namespace

uint8_t* file_read_all(const char* path, size_t* size) {
  *size = 0;
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return nullptr;
  // A regular file is read into one buffer of its size; pipes and the like grow the buffer as
  // they are read (and a folder fails at its first read).
  size_t capacity = 0;
  struct stat info;
  if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    capacity = static_cast<size_t>(info.st_size) + 2;
  }
  uint8_t* buffer = nullptr;
  if (capacity) {
    buffer = static_cast<uint8_t*>(mem_alloc(capacity));
    if (!buffer) {
      std::fclose(file);
      return nullptr;
    }
  }
  buffer = read_rest(file, buffer, capacity, size);
  std::fclose(file);
  return buffer;
}
