// Reading palette files (-f): ACO and ASE swatches, JASC-PAL, GIMP palettes, hex colour
// lists, the colour table of a GIF, or the colours of any image.
#pragma once

#include <cstdint>

#include "color/palette.h"

/// Empties `palette` and fills it from the file at `path`; a count of 0 afterwards means the
/// file gave no colour. Reads at most the first 16383 bytes (an image fallback reads the
/// whole image). Prints only the unsupported colour space warnings, on standard output.
void pal_load(const char* path, Palette* palette);

/// The HSB colour (h, s, v: 0..255) with alpha `a` as a packed colour, in integer arithmetic.
uint32_t hsv2rgb(int a, int h, int s, int v);
