// The colour files of a run, which the sheets take after drawing: a forced palette, a
// replacement image and a variant image, as tavrolin applies its -f, -r and -p files; or an
// exact palette with the palettes of its swaps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/image.h"
#include "color/exact_palette.h"
#include "color/palette.h"

/// The exact palette of a run and what goes with it.
struct ExactFiles {
  ExactPalette palette{};
  int32_t transparent = -1;         ///< the entry transparent pixels take, or -1 for none
  int32_t bit_depth = 8;            ///< the sheets' bits a pixel
  std::vector<ExactPalette> swaps;  ///< the swap palettes, each as long as `palette`
};

/// The colour files of a run, loaded. The images are on the C heap; their owner frees them.
struct ColorFiles {
  std::optional<ExactFiles> exact;  ///< with an exact palette
  Palette palette{};                ///< count 0 when no forced palette
  Image replacement{};
  Image variant{};
  std::optional<std::string> comment;  ///< the first "Comment" of the two images, in that order
  std::string warnings;                ///< the palette reader's, one "FILE: ...\n" line each
};
