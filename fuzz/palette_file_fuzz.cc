// The palette file reader on arbitrary bytes, through every dispatch path: the first byte
// chooses whether the file is named .aco.
#include <cstddef>
#include <cstdint>

#include "color/palette_file.h"
#include "image/image_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // Palette images that declare huge canvases only cost time (the loader's target has them).
  int32_t w = 0, h = 0;
  if (img_declared_size(data + 1, size - 1, &w, &h) && int64_t{w} * h > (int64_t{1} << 22))
    return 0;
  Palette palette{};
  pal_read_file(data + 1, size - 1, data[0] & 1 ? "swatches.aco" : "palette.pal", &palette,
                nullptr);
  if (palette.count < 0 || palette.count > 256) __builtin_trap();
  return 0;
}
