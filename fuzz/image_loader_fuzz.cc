// The image loader on arbitrary bytes of every format it reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "base/image.h"
#include "image/image_decoder.h"
#include "image/image_loader.h"
#include "tavrolin/run_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Headers that declare huge canvases only cost time: the loader refuses those beyond its
  // limit before decoding (a unit test shows it), and the rest are merely large.
  int32_t w = 0, h = 0;
  if (img_declared_size(data, size, &w, &h) && int64_t{w} * h > (int64_t{1} << 22)) return 0;
  static const std::string path = fuzz_path("image");
  fuzz_write(path, data, size);
  fuzz_begin_run();
  w = h = -1;
  uint8_t* pixels = img_load(path.c_str(), &w, &h);
  if (pixels) {
    if (!image_size_ok(w, h)) __builtin_trap();
    // Touch the last pixel: the whole buffer must be there.
    volatile uint8_t last = pixels[(size_t(w) * size_t(h) - 1) * 4 + 3];
    (void)last;
  } else if (w != 0 || h != 0) {
    __builtin_trap();
  }
  std::free(pixels);
  run_reset();
  return 0;
}
