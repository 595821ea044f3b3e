// A faster way to the same answers as pal_color, for one caller that makes many calls on one
// palette (the PNG writer): a cache of exact answers, and the entries grouped by their shifted
// colour at every shift, so that a call looks only at the entries that can decide it.
// It lives beside the Palette, for one job, and gives exactly pal_color's results.
#pragma once

#include <cstddef>
#include <cstdint>

#include "color/palette.h"

struct PaletteIndex;

/// Creates an index for `palette` in its current state; null when memory cannot be had
/// (the caller then uses pal_color itself).
PaletteIndex* pal_index_create(const Palette* palette);

/// Releases an index.
void pal_index_free(PaletteIndex* index);

/// pal_color(palette, r, g, b, a) with alpha 0..255 (not ignored), through `index`, which must
/// have been created for `palette` and seen every change made to it since.
int pal_color_indexed(Palette* palette, PaletteIndex* index, int r, int g, int b, int a);

/// pal_color for every pixel of an RGBA buffer in order, storing each answer in `indexes`.
void pal_index_pixels(Palette* palette, PaletteIndex* index, const uint8_t* pixels, size_t count,
                      uint8_t* indexes);
