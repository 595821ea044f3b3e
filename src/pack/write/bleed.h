// Bleeding: the transparent pixels of a frame's area take the colour of its nearest visible
// pixel, so that a linearly filtering engine, which blends a frame's edge with the pixels
// beside it, blends in the frame's own colours instead of the black of transparent ones.
#pragma once

#include <cstdint>
#include <vector>

#include "base/image.h"
#include "pack/frames/frame.h"

/// A rectangle of a sheet: its top-left corner and its size.
struct BleedArea {
  int32_t x = 0, y = 0, w = 0, h = 0;
};

/// The areas the frames of sheet `sheet` own, in frame order: each frame's drawn box with its
/// extrusion, grown by half the padding (rounded down) on every side and cut to the sheet of
/// `size`. The packer keeps two frames' extruded boxes the padding apart, so no two areas
/// overlap. Duplicates, which draw their original's place, own none. `places` has one entry
/// per frame.
std::vector<BleedArea> write_bleed_areas(const std::vector<Frame>& frames,
                                         const std::vector<FramePlace>& places, int32_t sheet,
                                         SheetSize size, int32_t padding, int32_t extrude);

/// Gives every pixel of alpha 0 in `area` (inside `sheet`) the red, green and blue of the
/// nearest pixel of alpha above 0 in `area`, its alpha left 0. Nearest is by Chebyshev
/// distance (the larger of the horizontal and vertical distances), the first in row order of
/// equally near ones. An area with no visible pixel is left as it is. Takes time in proportion to
/// the area's pixels. Never fails (memory the walk cannot get throws std::bad_alloc).
void write_bleed_area(Image* sheet, const BleedArea& area);

/// Bleeds every area of `areas` in `sheet`, as write_bleed_area does.
void write_bleed_sheet(Image* sheet, const std::vector<BleedArea>& areas);
