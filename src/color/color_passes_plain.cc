// The colour passes exactly as their rules read, for holding the fast walk to them.
#include <cstring>

#include "color/color_passes.h"

namespace {

uint8_t* pixel(const Image* image, int64_t x, int64_t y) {
  return image->pixels + (y * image->width + x) * 4;
}

// The first entry of the smallest distance, in palette order.
void force(uint8_t* p, const Palette* palette) {
  int best_distance = kFartherThanAnyDistance, best = 0;
  for (int i = 0; i < palette->count; ++i) {
    int distance = 0;
    for (int c = 0; c < 3; ++c) {
      const int difference = p[c] - int(palette->colors[i] >> (8 * c) & 255);
      distance += difference * difference;
    }
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
      if (distance == 0) break;
    }
  }
  for (int c = 0; c < 3; ++c) p[c] = uint8_t(palette->colors[best] >> (8 * c));
}

// The first opaque "from" colour of this R, G, B, rows from the top, columns from the left,
// whose "to" colour is opaque too.
void replace(uint8_t* p, const Image* rows) {
  for (int32_t row = 1; row < rows->height; ++row) {
    for (int32_t column = 0; column < rows->width; ++column) {
      const uint8_t* to = pixel(rows, column, 0);
      const uint8_t* from = pixel(rows, column, row);
      if (to[3] == 255 && from[3] == 255 && std::memcmp(from, p, 3) == 0) {
        std::memcpy(p, to, 3);
        return;
      }
    }
  }
}

void grey(uint8_t* p, const Image* variant) {
  for (int i = 0; i < 8; ++i) {
    const uint8_t* color = pixel(variant, i, 0);
    if (color[3] == 255 && std::memcmp(color, p, 3) == 0) {
      std::memset(p, 240 - 32 * i, 3);
      return;
    }
  }
}

template <class Pass>
void each_pixel(Image* image, Pass pass) {
  for (int32_t y = 0; y < image->height; ++y) {
    for (int32_t x = 0; x < image->width; ++x) pass(pixel(image, x, y));
  }
}

}  // namespace

void pal_passes_plain(Image* image, const ColorPasses* passes) {
  if (passes->forced) each_pixel(image, [&](uint8_t* p) { force(p, passes->forced); });
  if (passes->replacement) each_pixel(image, [&](uint8_t* p) { replace(p, passes->replacement); });
  if (passes->variant) {
    each_pixel(image, [&](uint8_t* p) { grey(p, passes->variant); });
    for (int y = 0; y < 16; ++y) {
      std::memcpy(pixel(image, image->width - 8, image->height - 16 + y),
                  pixel(passes->variant, 0, y), 8 * 4);
    }
  }
}
