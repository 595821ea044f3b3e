/*
 * Scans a frame's rectangle of the decoded image for the box that shows, and copies out a box,
 * both through tightly packed RGBA rows.
 */
#include "pack/frames/frame_pixels.h"

#include <algorithm>

namespace {

// The 64-bit coordinates keep y * width + x from overflowing on large images.
const uint8_t* pixel_of(const Image& image, int64_t x, int64_t y) {
  return image.pixels + (y * image.width + x) * 4;
}

}  // namespace

FrameRect frames_opaque_box(const Image& image, const FrameRect& rect) {
  int32_t left = rect.w, right = -1, top = rect.h, bottom = -1;
  for (int32_t y = 0; y < rect.h; ++y) {
    const uint8_t* row = pixel_of(image, rect.x, rect.y + y);
    int32_t first = 0;
    while (first < rect.w && row[first * 4 + 3] == 0) ++first;
    if (first == rect.w) continue;
    // Needs no bounds check: the pixel at first shows, so the scan stops there at the latest.
    int32_t last = rect.w - 1;
    while (row[last * 4 + 3] == 0) --last;
    left = std::min(left, first);
    right = std::max(right, last);
    top = std::min(top, y);
    bottom = y;
  }
  if (bottom < 0) return FrameRect{};
  // Both edges are inclusive: columns 2 to 5 give a width of 5 - 2 + 1 = 4.
  return FrameRect{left, top, right - left + 1, bottom - top + 1};
}

std::vector<uint8_t> frames_copy_box(const Image& image, const FrameRect& rect,
                                     const FrameRect& box) {
  const size_t row_bytes = size_t(box.w) * 4;
  // Reserved, then appended row by row: the bytes are written once, not zeroed first.
  std::vector<uint8_t> pixels;
  pixels.reserve(row_bytes * size_t(box.h));
  for (int32_t y = 0; y < box.h; ++y) {
    const uint8_t* row = pixel_of(image, rect.x + box.x, rect.y + box.y + y);
    pixels.insert(pixels.end(), row, row + row_bytes);
  }
  return pixels;
}
