// Replays inputs through a fuzz target's entry point without libFuzzer, so that every build,
// GCC's included, runs the inputs that once broke it: <target>_replay <file>...
// A fault stops the run as the target or the sanitizers make it; a file that cannot be read
// fails it (status 1).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Optional, as for libFuzzer: called once before the first input when the target defines it.
extern "C" [[gnu::weak]] int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

// The bytes of `path` in a buffer of exactly their size, so that AddressSanitizer sees a read
// one past the end, as under libFuzzer.
bool read_input(const char* path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return false;
  *bytes = std::vector<uint8_t>(text.begin(), text.end());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  for (int i = 1; i < argc; ++i) {
    std::vector<uint8_t> bytes;
    if (!read_input(argv[i], &bytes)) {
      std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[i]);
      return 1;
    }
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  return 0;
}
