/*
 * Keeps one scratch folder per process: the first path asked for creates it, under the process id
 * so that parallel fuzzers stay apart, and an exit handler deletes it.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// Never destroyed, so that the clean-up at exit can still use it.
const std::string& scratch() {
  static const std::string* dir = [] {
    std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    auto* path = new std::string(base + "/tavrolin-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(*path);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(scratch(), ignored);
    });
    return path;
  }();
  return *dir;
}

}  // namespace

std::string fuzz_path(const std::string& name) {
  return scratch() + "/" + name;
}

void fuzz_write(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  // An empty input still leaves an empty file; the write is skipped, so `data` may be null.
  if (size) std::fwrite(data, 1, size, file);
  std::fclose(file);
}
