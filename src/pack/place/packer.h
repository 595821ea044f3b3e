// Placing the frames of a run on sheets: MaxRects under several rules and orders (in turn
// until one needs as few sheets as the frames' area allows), the best layout kept, every sheet
// as small as its frames allow, and places of an earlier layout kept where they still fit.
#pragma once

#include <vector>

#include "pack/place/place_records.h"

/// Places `items` on as few sheets as the packer finds (no two frames' extruded edges closer
/// than the padding, none closer to a sheet's edge than the border), each sheet the smallest
/// size that holds its frames. Items whose kept place is inside the limit and clear of the
/// kept places of earlier items keep it; the others go into the room left, and on new sheets
/// after the kept ones. Depends on nothing but its arguments. Throws std::bad_alloc when
/// memory runs out.
PackResult place_pack(const std::vector<PackItem>& items, const PackOptions& options);
