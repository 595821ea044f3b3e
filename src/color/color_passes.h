// The colour passes run on an output image before it is saved: forced palette, colour
// replacement, variant palette.
#pragma once

#include "sheet/area_list.h"
#include "base/image.h"
#include "color/palette.h"

/// Moves every pixel's R, G, B to the nearest colour of `palette` (count >= 1); alpha stays.
void pal_force(OutputImage* image, const Palette* palette);

/// Replaces colours through `replacement`: row 0 holds "to" colours, rows below "from" colours.
void pal_replace(OutputImage* image, const Image* replacement);

/// Turns the variant colours (row 0 of the 8 x 16 `variant`) into greys and stamps `variant`
/// into the image's bottom-right corner (which must be at least 9 x 17).
void pal_variant(OutputImage* image, const Image* variant);

/// The colour passes of one output image, in the order they apply; null for a pass not made.
struct ColorPasses {
  const Palette* forced;      ///< pal_force's palette
  const Image* replacement;   ///< pal_replace's image
  const Image* variant;       ///< pal_variant's image
};

/// Makes the passes on `image` with the pixels that calling pal_force, pal_replace and
/// pal_variant one after the other gives, in one walk over the pixels.
void pal_passes(OutputImage* image, const ColorPasses* passes);
