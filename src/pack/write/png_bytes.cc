#include "pack/write/png_bytes.h"

#include <cstdlib>
#include <new>

#include "pack/write/pack_outputs.h"

std::string png_bytes(const std::function<Status(std::FILE*)>& write, const std::string& name) {
  char* data = nullptr;
  size_t size = 0;
  std::FILE* memory = open_memstream(&data, &size);
  if (!memory) throw std::bad_alloc();
  const Status status = write(memory);
  const bool flushed = std::fclose(memory) == 0;
  std::string bytes = status.ok() && flushed ? std::string(data, size) : "";
  std::free(data);
  if (status.kind == StatusKind::kNoMemory || !flushed) throw std::bad_alloc();
  if (!status.ok()) pack_report(name + ": " + status.detail);
  return bytes;
}
