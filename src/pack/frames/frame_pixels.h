// The pixels of one frame within its decoded input: the box of those that show, and a copy
// of a box of them.
#pragma once

#include <cstdint>
#include <vector>

#include "base/image.h"
#include "pack/frames/frame.h"

/// The smallest box within `rect` (a rectangle inside `image`) that holds every pixel of
/// `rect` whose alpha is above 0, relative to rect's corner; 0 x 0 when there is none.
FrameRect frames_opaque_box(const Image& image, const FrameRect& rect);

/// The RGBA pixels of `box` (relative to `rect`'s corner, inside it) of `image`, row by row:
/// box.w * box.h * 4 bytes. Throws std::bad_alloc when memory runs out.
std::vector<uint8_t> frames_copy_box(const Image& image, const FrameRect& rect,
                                     const FrameRect& box);
