// The RGBA image record.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

/// An RGBA image: width * height pixels of 4 bytes (R, G, B, A), rows top to bottom without
/// gaps, from the C heap (released with free); null pixels with size 0 x 0 for none.
struct Image {
  uint8_t* pixels;
  int32_t width;
  int32_t height;
};

/// Largest byte size of any image the program holds: width * height * 4 stays below 2^31.
inline constexpr int64_t kMaxImageBytes = INT64_C(0x7fffffff);

/// True when an image of width x height pixels (both >= 1) is within kMaxImageBytes.
constexpr bool image_size_ok(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxImageBytes / 4 / height;
}

/// The pixel at `p` as a packed colour R | G << 8 | B << 16 | A << 24: on a little-endian
/// machine the four bytes read as one word.
inline uint32_t pixel_at(const uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    uint32_t color;
    std::memcpy(&color, p, 4);
    return color;
  } else {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  }
}

/// Stores a packed colour (as pixel_at reads it) as the pixel at `p`.
inline void pixel_set(uint8_t* p, uint32_t color) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &color, 4);
  } else {
    p[0] = uint8_t(color);
    p[1] = uint8_t(color >> 8);
    p[2] = uint8_t(color >> 16);
    p[3] = uint8_t(color >> 24);
  }
}
