// The palette file reader on arbitrary bytes, through every dispatch path: the first byte
// chooses whether the file is named .aco.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "image/image_decoder.h"
#include "color/palette_file.h"
#include "tavrolin/run_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // Palette images that declare huge canvases only cost time (the loader's target has them).
  int32_t w = 0, h = 0;
  if (img_declared_size(data + 1, size - 1, &w, &h) && int64_t{w} * h > (int64_t{1} << 22)) return 0;
  static const std::string aco = fuzz_path("swatches.aco"), other = fuzz_path("palette.pal");
  const std::string& path = data[0] & 1 ? aco : other;
  fuzz_write(path, data + 1, size - 1);
  fuzz_begin_run();
  Palette palette{};
  pal_load(path.c_str(), &palette);
  if (palette.count < 0 || palette.count > 256) __builtin_trap();
  run_reset();
  return 0;
}
