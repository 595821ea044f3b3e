// The rule that maps pixels onto an exact palette: which entry stands for transparency, and
// which entry each pixel takes. This is the rule as it reads, one pixel at a time; faster
// searches stand beside it and give its answers.
#pragma once

#include <cstdint>

#include "color/exact_palette.h"

/// The entry that transparent pixels take: `requested` when it is 0 or more (its range is the
/// caller's to check), else the first entry whose alpha is 0, else -1 for none.
int pal_exact_transparent(const ExactPalette* palette, int requested);

/// The entry that the packed colour `rgba` takes in `palette` (1..256 entries), where
/// `transparent_index` is pal_exact_transparent's answer: a colour of alpha 0 takes the
/// transparent entry; any other colour, or every colour when there is none (-1), takes the
/// nearest entry other than the transparent one by the sum of the squared differences of R,
/// G, B and A, the lowest index winning a tie. A palette whose one entry is the transparent
/// one gives that entry to every colour.
int pal_exact_index_plain(const ExactPalette* palette, int transparent_index, uint32_t rgba);
