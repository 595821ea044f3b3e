/*
 * Collects a callback's output in a memory stream and hands it over only if writing and closing
 * both succeed.
 */
#include "pack/write/png_bytes.h"

#include <cstdlib>

Status write_png_bytes(const std::function<Status(std::FILE*)>& write, const std::string& name,
                       std::string* bytes) {
  bytes->clear();
  char* data = nullptr;
  size_t size = 0;
  std::FILE* memory = open_memstream(&data, &size);
  if (!memory) return status_no_memory(name);
  const Status status = write(memory);
  // The close must precede the copy: open_memstream settles data and size only on a flush or
  // close.
  const bool flushed = std::fclose(memory) == 0;
  if (status.ok() && flushed) bytes->assign(data, size);
  std::free(data);
  if (status.kind == StatusKind::kNoMemory || !flushed) return status_no_memory(name);
  if (!status.ok()) return status_bad_input(name, status.detail);
  return status_ok();
}
