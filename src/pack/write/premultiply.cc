#include "pack/write/premultiply.h"

#include <cstddef>
#include <cstdint>

void write_premultiply(Image* sheet) {
  const size_t count = size_t(sheet->width) * size_t(sheet->height);
  for (size_t i = 0; i < count; ++i) {
    uint8_t* p = sheet->pixels + i * 4;
    const unsigned alpha = p[3];
    // (c * a + 127) / 255 is c * a / 255 rounded to the nearest: with 255 odd, no quotient
    // lies halfway between two whole numbers.
    for (int c = 0; c < 3; ++c) p[c] = uint8_t((p[c] * alpha + 127) / 255);
  }
}
