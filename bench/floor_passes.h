// The floor's colour passes: what tavrolin's -f, -r and -p make of an output image, by the
// plainest quick way, written here on its own so that it is a yardstick for the library's walk
// and its nearest-colour search, not a copy of them.
//
// The forced palette's nearest entry comes from an exact per-cell search: for each cell of
// 4 x 4 x 4 values of R, G, B, the first time a colour of it is asked, the entries whose
// least distance to the cell is at most the smallest greatest distance of any entry to it (the
// only ones that can be nearest there), searched in index order. What the replacement and the
// variant greys make of each entry is worked out once; without a forced palette every colour
// that they change is in a hash table. A pixel of one of the last two colours asked takes its
// answer again.
#pragma once

#include <cstdint>
#include <vector>

/// The passes of a run; an empty vector for a pass not made.
struct FloorPasses {
  std::vector<uint32_t> forced;       ///< the palette's packed colours
  std::vector<uint32_t> replacement;  ///< the replacement image's pixels, row by row
  int replacement_width = 0;
  std::vector<uint32_t> variant;  ///< the 8 x 16 variant image's pixels
};

/// Makes the passes on an RGBA image of width x height, stamping the variant image when the
/// image is larger than 8 x 16, as tavrolin does.
void floor_passes(const FloorPasses& passes, uint8_t* pixels, int width, int height);
