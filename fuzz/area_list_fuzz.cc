// The area list reader on arbitrary text, with minimum frame sizes from the first two bytes.
#include <cstddef>
#include <cstdint>

#include "sheet/area_list.h"
#include "fuzz_support.h"
#include "tavrolin/run_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  fuzz_begin_run();
  g_run.min_w = 1 + data[0] % 64;
  g_run.min_h = 1 + data[1] % 64;
  static const std::string path = fuzz_path("list.csv");
  fuzz_write(path, data + 2, size - 2);
  try {
    csv_load(path.c_str());
  } catch (const FuzzProcessEnded&) {
  }
  run_reset();
  return 0;
}
