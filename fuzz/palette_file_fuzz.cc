// Both palette file readers on arbitrary bytes, through every dispatch path: the first byte
// chooses whether the file is named .aco.
#include <cstddef>
#include <cstdint>

#include "color/exact_palette.h"
#include "color/palette_file.h"
#include "image/image_decoder.h"
#include "image/image_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // Palette images that declare huge canvases only cost time (the loader's target has them).
  int32_t w = 0, h = 0;
  if (img_declared_size(data + 1, size - 1, &w, &h) && int64_t{w} * h > (int64_t{1} << 22))
    return 0;
  const char* name = data[0] & 1 ? "swatches.aco" : "palette.pal";
  Palette palette{};
  if (pal_parse(data + 1, size - 1, name, &palette, nullptr) == PalSource::kImage) {
    img_decode_palette(data + 1, size - 1, &palette);
  }
  if (palette.count < 0 || palette.count > 256) __builtin_trap();
  // The exact reader reads the whole file, and holds entries only when it read them all.
  ExactPalette exact;
  const ExactPaletteResult result = pal_read_exact(data + 1, size - 1, name, &exact, nullptr);
  const bool read = result == ExactPaletteResult::kRead;
  if (read ? exact.count < 1 || exact.count > 256 : exact.count != 0) __builtin_trap();
  return 0;
}
