#include "color_passes.h"

#include <cstring>

namespace {

constexpr int kFarther = 50331649;  // larger than any distance of three 8-bit differences

uint8_t* pixel_at(const OutputImage* image, int64_t x, int64_t y) {
  return image->pixels + (y * image->width + x) * 4;
}

const uint8_t* image_pixel(const Image* image, int64_t x, int64_t y) {
  return image->pixels + (y * image->width + x) * 4;
}

bool same_rgb(const uint8_t* a, const uint8_t* b) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

size_t pixel_count(const OutputImage* image) {
  return size_t(image->width) * size_t(image->height);
}

}  // namespace

void pal_force(OutputImage* image, const Palette* palette) {
  const size_t count = pixel_count(image);
  for (size_t i = 0; i < count; ++i) {
    uint8_t* p = image->pixels + i * 4;
    int best_distance = kFarther, best = 0;
    for (int j = 0; j < palette->count; ++j) {
      const uint32_t c = palette->colors[j];
      const int dr = p[0] - int(c & 255), dg = p[1] - int(c >> 8 & 255),
                db = p[2] - int(c >> 16 & 255);
      const int distance = dr * dr + dg * dg + db * db;
      if (distance < best_distance) {
        best_distance = distance;
        best = j;
        if (distance == 0) break;
      }
    }
    const uint32_t c = palette->colors[best];
    p[0] = uint8_t(c);
    p[1] = uint8_t(c >> 8);
    p[2] = uint8_t(c >> 16);
  }
}

void pal_replace(OutputImage* image, const Image* replacement) {
  const size_t count = pixel_count(image);
  for (size_t i = 0; i < count; ++i) {
    uint8_t* p = image->pixels + i * 4;
    bool replaced = false;
    for (int32_t row = 1; row < replacement->height && !replaced; ++row) {
      for (int32_t column = 0; column < replacement->width; ++column) {
        const uint8_t* to = image_pixel(replacement, column, 0);
        const uint8_t* from = image_pixel(replacement, column, row);
        if (to[3] == 255 && from[3] == 255 && same_rgb(p, from)) {
          std::memcpy(p, to, 3);
          replaced = true;
          break;
        }
      }
    }
  }
}

void pal_variant(OutputImage* image, const Image* variant) {
  const size_t count = pixel_count(image);
  for (size_t i = 0; i < count; ++i) {
    uint8_t* p = image->pixels + i * 4;
    for (int j = 0; j < 8; ++j) {
      const uint8_t* color = image_pixel(variant, j, 0);
      if (color[3] == 255 && same_rgb(p, color)) {
        std::memset(p, 240 - 32 * j, 3);
        break;
      }
    }
  }
  // The variant image goes into the bottom-right corner, so that the greyed sheet carries
  // its palette variations with it.
  for (int y = 0; y < 16; ++y) {
    std::memcpy(pixel_at(image, image->width - 8, image->height - 16 + y),
                image_pixel(variant, 0, y), 8 * 4);
  }
}
