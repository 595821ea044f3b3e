// The packer's options in the space its bins work in, and the size a sheet takes for the
// frames on it.
//
// A frame's box is its footprint (the frame and its extrusion) grown by the padding on its
// right and bottom; a sheet's bin is the sheet less its border on every side, grown by the
// padding the same way. Boxes that do not overlap in a bin keep their footprints at least the
// padding apart and at least the border from the sheet's edges. A box at (x, y) in the bin
// has its footprint at (border + x, border + y) in the sheet.
#pragma once

#include <cstdint>
#include <vector>

#include "pack/place/max_rects.h"
#include "pack/place/place_records.h"

/// The bottom-right corner that reserve_corner keeps free, and the least sheet around it.
constexpr int32_t kCornerW = 8, kCornerH = 16;

/// The options as the bins see them.
struct SheetSpace {
  int32_t limit_w = 0, limit_h = 0;  ///< the largest sheet (a power of two with `pot`)
  int32_t padding = 0, border = 0, extrude = 0;
  bool rotate = false, pot = false, corner = false;

  /// The space of `options`, each taken as the nearest value within its range.
  static SheetSpace of(const PackOptions& options);

  /// The bin of a sheet of this width / height (0 or less: nothing fits).
  int32_t bin_w(int32_t sheet_w) const { return sheet_w - 2 * border + padding; }
  int32_t bin_h(int32_t sheet_h) const { return sheet_h - 2 * border + padding; }
  /// The sheet whose bin is this wide / high.
  int32_t sheet_w(int32_t bin_w) const { return bin_w + 2 * border - padding; }
  int32_t sheet_h(int32_t bin_h) const { return bin_h + 2 * border - padding; }

  /// Whether a footprint of fw x fh (unturned; turned too when allowed for it) fits an empty
  /// sheet.
  bool fits_empty_sheet(int64_t fw, int64_t fh, bool may_rotate = true) const;

  /// Takes out of `bin`, the bin of a sheet_w x sheet_h sheet, the room that a box must not
  /// reach for its footprint to stay clear of that sheet's reserved corner and the largest
  /// sheet's (nothing without `corner`).
  void reserve_corners(MaxRectsBin* bin, int32_t sheet_w, int32_t sheet_h) const;

  /// The footprint, in sheet coordinates, of a box placed at `at` in a bin.
  BinRect footprint(const BinRect& at) const {
    return {border + at.x, border + at.y, at.w - padding, at.h - padding};
  }

  /// The smallest sheet (powers of two with `pot`) that holds `feet` (footprints in sheet
  /// coordinates, inside the limit) with the border, keeps the reserved corner clear of them
  /// and is at least 9 x 17 with `corner`; with no footprint the least sheet allowed. The
  /// footprints are to be clear of the largest sheet's corner, so that one always works.
  PackSheet fit(const std::vector<BinRect>& feet) const;
};
