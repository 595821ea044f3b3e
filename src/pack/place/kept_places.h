// Which places of an earlier layout still stand under the present options.
#pragma once

#include <cstdint>
#include <vector>

#include "pack/place/place_records.h"
#include "pack/place/sheet_space.h"

/// Where an item is in a layout being made: the top-left corner of its box in its sheet's bin
/// (sheet_space.h), or sheet -1 while it has no place.
struct Spot {
  int32_t sheet = -1;
  int32_t x = 0, y = 0;
  bool rotated = false;
};

/// One Spot per item: its kept place where that stands, sheet -1 elsewhere. A kept place
/// stands when it is on a sheet below kMaxKeptSheet, turned only where turning is allowed,
/// inside the largest sheet with its border, clear of that sheet's reserved corner and clear
/// (by the padding) of the standing kept places of earlier items. Every item fits an empty
/// sheet (the caller has checked).
std::vector<Spot> place_standing_kept(const std::vector<PackItem>& items, const SheetSpace& space);
