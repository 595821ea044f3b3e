// Drawing one area of an input image into its output image through its operator letters.
#pragma once

#include <cstdint>

#include "sheet/area_list.h"

/// Copies `area` from the input image (pixels, width, height) into the output image that its
/// outidx names, applying its operators. Does nothing for invalid arguments or an area
/// outside either image; ends the process when memory runs out.
void img_blit(const uint8_t* pixels, int32_t width, int32_t height, const Area* area);
