// What the packer takes and gives: the frames to place with their kept places, the options,
// and the layout. Shared by the packer's modules, which include this, not one another.
#pragma once

#include <cstdint>
#include <vector>

/// One frame to place, in the run's order.
struct PackItem {
  int32_t w = 0, h = 0;    ///< its size unrotated (>= 1)
  bool has_kept = false;   ///< a place from an earlier layout to keep, if it still fits
  int32_t kept_sheet = 0;  ///< that place: the sheet (below kMaxKeptSheet) and the frame's
  int32_t kept_x = 0;      ///< top-left corner in it, as in PackPlace
  int32_t kept_y = 0;
  bool kept_rotated = false;
  bool may_rotate = true;  ///< with options.rotate, whether this frame may be turned
};

/// The sheets' limits and the room around every frame. The sizes are 1 to 16384, the rest
/// 0 to 16384; a value outside its range is taken as the nearest within it.
struct PackOptions {
  int32_t max_w = 2048, max_h = 2048;  ///< sheet size limit (with `pot`, the largest powers of
                                       ///< two within it)
  int32_t padding = 0;                 ///< between the extruded edges of two frames
  int32_t border = 0;           ///< between the sheet's edges and the extruded edge of any frame
  int32_t extrude = 0;          ///< each frame's edge pixels repeated outward this many times
  bool rotate = false;          ///< a frame may be placed turned a quarter turn clockwise
  bool pot = false;             ///< sheet sizes are powers of two
  bool reserve_corner = false;  ///< the bottom-right 8 x 16 of every sheet stays free, and
                                ///< every sheet is at least 9 x 17
};

/// Where a frame went. x, y: the top-left corner of the frame itself in its sheet (inside its
/// extrusion); a rotated frame occupies h x w there.
struct PackPlace {
  int32_t sheet = 0, x = 0, y = 0;
  bool rotated = false;
  bool kept = false;  ///< its kept place, unchanged
};

/// One sheet's size.
struct PackSheet {
  int32_t width = 0, height = 0;
};

/// A layout, or the frame that fits no sheet.
struct PackResult {
  std::vector<PackPlace> places;  ///< one per item, same order
  std::vector<PackSheet> sheets;
  int32_t too_large = -1;  ///< index of the first item that fits no sheet (then `places` and
                           ///< `sheets` are empty), else -1
};

/// Kept places on sheets at or past this index are not kept.
constexpr int32_t kMaxKeptSheet = 16384;
