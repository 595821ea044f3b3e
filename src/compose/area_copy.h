// Drawing one area of an input image into an output image through its operator letters.
#pragma once

#include "base/image.h"
#include "base/status.h"
#include "sheet/area_list.h"

/// Copies `area` from `input` into `output`, applying its operators in order and writing the
/// result at the area's destination (replace, blend or erase, as its letters say), cut at the
/// edges of both images. An area outside either image, or an image without pixels, changes
/// nothing (ok). Returns kNoMemory only when memory for the operators' block runs out; `output`
/// is then unchanged.
Status compose_copy_area(const Image* input, const Area* area, Image* output);
