#include "base/file_io.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// Reads what remains of `file` into *buffer (of `capacity` bytes, `used` in use), growing it
// as needed and keeping one spare byte for the terminating zero. On failure *buffer is
// released.
Status read_rest(std::FILE* file, const char* path, HeapPtr<uint8_t>* buffer, size_t capacity,
                 size_t* used) {
  for (;;) {
    if (capacity - *used < 2) {
      size_t grown = capacity < 4096 ? 4096 : capacity * 2;
      auto* bigger = static_cast<uint8_t*>(mem_realloc(buffer->get(), grown));
      if (!bigger) {
        buffer->reset();
        return status_no_memory(path);
      }
      buffer->release();
      buffer->reset(bigger);
      capacity = grown;
    }
    size_t got = std::fread(buffer->get() + *used, 1, capacity - *used - 1, file);
    *used += got;
    if (got == 0) break;
  }
  if (std::ferror(file)) {
    const int error = errno;
    buffer->reset();
    return status_system_error(path, error);
  }
  buffer->get()[*used] = 0;
  return status_ok();
}

}  // namespace

Status file_read_all(const char* path, HeapPtr<uint8_t>* data, size_t* size) {
  data->reset();
  *size = 0;
  errno = 0;
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return status_system_error(path, errno);
  // A regular file is read into one buffer of its size; pipes and the like grow the buffer as
  // they are read (and a folder fails at its first read).
  size_t capacity = 0;
  struct stat info;
  if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    capacity = static_cast<size_t>(info.st_size) + 2;
  }
  HeapPtr<uint8_t> buffer;
  if (capacity) {
    buffer.reset(static_cast<uint8_t*>(mem_alloc(capacity)));
    if (!buffer) {
      std::fclose(file);
      return status_no_memory(path);
    }
  }
  Status status = read_rest(file, path, &buffer, capacity, size);
  std::fclose(file);
  if (!status.ok()) *size = 0;
  *data = std::move(buffer);
  return status;
}
