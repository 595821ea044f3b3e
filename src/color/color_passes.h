// The colour passes run on an output image before it is saved: forced palette, colour
// replacement, variant palette.
#pragma once

#include "base/image.h"
#include "color/palette.h"

/// Moves every pixel's R, G, B to the nearest colour of `palette` (count >= 1); alpha stays.
void pal_force(Image* image, const Palette* palette);

/// Replaces colours through `replacement`: row 0 holds "to" colours, rows below "from" colours.
void pal_replace(Image* image, const Image* replacement);

/// Turns the variant colours (row 0 of the 8 x 16 `variant`) into greys and stamps `variant`
/// into the image's bottom-right corner (which must be at least 9 x 17).
void pal_variant(Image* image, const Image* variant);

/// The colour passes of one output image, in the order they apply; null for a pass not made.
struct ColorPasses {
  const Palette* forced;     ///< pal_force's palette
  const Image* replacement;  ///< pal_replace's image
  const Image* variant;      ///< pal_variant's image
};

/// Makes the passes on `image` with the pixels that calling pal_force, pal_replace and
/// pal_variant one after the other gives, in one walk over the pixels. Allocates what speeds
/// it up within the call and does without when memory runs out.
void pal_passes(Image* image, const ColorPasses* passes);

/// The same passes by their rules as they read, pixel by pixel and pass after pass, with no
/// shortcut: the reference that pal_passes is held to.
void pal_passes_plain(Image* image, const ColorPasses* passes);
