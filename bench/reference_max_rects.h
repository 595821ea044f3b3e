// A plain MaxRects packer, as the method is usually written, to measure place_pack against:
// one placement rule, the frames in one order, each into the first open sheet where it fits,
// a new sheet when none has room. No rotation, padding or border.
#pragma once

#include <cstdint>
#include <vector>

/// The rule that picks a frame's place among the free rectangles.
enum class ReferenceRule {
  kShortSide,   ///< best short side fit
  kLongSide,    ///< best long side fit
  kArea,        ///< best area fit
  kBottomLeft,  ///< bottom-left
  kContact,     ///< contact point
};

/// One frame's size.
struct ReferenceSize {
  int32_t w, h;
};

/// The reference's layout: per sheet, its area cut down to the box of its frames (what
/// place_pack's sheets are too) and the area of its frames.
struct ReferenceLayout {
  std::vector<int64_t> sheet_areas, frame_areas;
};

/// Packs `frames` (each at most sheet_w x sheet_h) in the order given onto sheet_w x sheet_h
/// sheets by `rule`.
ReferenceLayout reference_pack(const std::vector<ReferenceSize>& frames, int32_t sheet_w,
                               int32_t sheet_h, ReferenceRule rule);
