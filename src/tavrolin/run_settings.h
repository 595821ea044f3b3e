// What a run of the program is told before it builds anything: the settings of the command
// line and the option files it names. The driver holds one as a value and hands its parts to
// the adapters and the sheet pipeline.
#pragma once

#include <cstdint>

#include "base/image.h"
#include "base/memory.h"
#include "color/palette.h"

/// An RGBA image that owns its pixels (on the C heap); empty (null, 0 x 0) for none.
struct OwnedImage {
  HeapPtr<uint8_t> pixels;
  int32_t width = 0;
  int32_t height = 0;

  /// The image as the core takes it; null pixels when there is none.
  Image view() const { return Image{pixels.get(), width, height}; }
};

/// The settings of one run.
struct RunSettings {
  int32_t out_w = 0, out_h = 0;        ///< -s: requested size of the first output image
  bool out_size_out_of_range = false;  ///< -s held a number beyond 32 bits
  int32_t min_w = 1, min_h = 1;        ///< -m: minimum frame size
  bool indexed = true;                 ///< -t clears: indexed PNG output
  bool empty = false;                  ///< -e: write empty output images too
  bool layout = false;                 ///< -l: layout conversion mode
  Palette forced{};                    ///< -f palette; count 0 when none
  OwnedImage replacement;              ///< -r image
  OwnedImage variant;                  ///< -p image, 8 x 16
};
