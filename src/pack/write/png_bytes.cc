#include "pack/write/png_bytes.h"

#include <cstdlib>
#include <new>

#include "pack/write/pack_outputs.h"

std::string write_png_bytes(const std::function<PngStatus(std::FILE*)>& write,
                            const std::string& name) {
  char* data = nullptr;
  size_t size = 0;
  std::FILE* memory = open_memstream(&data, &size);
  if (!memory) throw std::bad_alloc();
  const PngStatus status = write(memory);
  const bool flushed = std::fclose(memory) == 0;
  std::string bytes =
      status.result == PngResult::kWritten && flushed ? std::string(data, size) : "";
  std::free(data);
  if (status.result == PngResult::kNoMemory || !flushed) throw std::bad_alloc();
  if (status.result == PngResult::kFailed) pack_report(name + ": " + status.error);
  return bytes;
}
