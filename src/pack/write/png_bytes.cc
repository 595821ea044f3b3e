#include "pack/write/png_bytes.h"

#include <cstdlib>

Status write_png_bytes(const std::function<PngStatus(std::FILE*)>& write, const std::string& name,
                       std::string* bytes) {
  bytes->clear();
  char* data = nullptr;
  size_t size = 0;
  std::FILE* memory = open_memstream(&data, &size);
  if (!memory) return status_no_memory(name);
  const PngStatus status = write(memory);
  const bool flushed = std::fclose(memory) == 0;
  if (status.result == PngResult::kWritten && flushed) bytes->assign(data, size);
  std::free(data);
  if (status.result == PngResult::kNoMemory || !flushed) return status_no_memory(name);
  if (status.result == PngResult::kFailed) return status_bad_input(name, status.error);
  return status_ok();
}
