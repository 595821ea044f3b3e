#include "pack/place/sheet_space.h"

#include <algorithm>

namespace {

// The largest sheet side, and the most padding, border or extrusion (so that a bin's sides stay
// within 2^15 and its coordinates below it, as MaxRectsBin's places need).
constexpr int32_t kLargest = 16384;

int32_t floor_pow2(int32_t v) {
  int32_t p = 1;
  while (p <= v / 2) p *= 2;
  return p;
}

int32_t ceil_pow2(int32_t v) {
  int32_t p = 1;
  while (p < v) p *= 2;
  return p;
}

}  // namespace

SheetSpace SheetSpace::of(const PackOptions& options) {
  const auto within = [](int32_t v, int32_t least) { return std::clamp(v, least, kLargest); };
  SheetSpace s;
  s.pot = options.pot;
  s.limit_w = within(options.max_w, 1);
  s.limit_h = within(options.max_h, 1);
  if (s.pot) {
    s.limit_w = floor_pow2(s.limit_w);
    s.limit_h = floor_pow2(s.limit_h);
  }
  s.padding = within(options.padding, 0);
  s.border = within(options.border, 0);
  s.extrude = within(options.extrude, 0);
  s.rotate = options.rotate;
  s.corner = options.reserve_corner;
  return s;
}

bool SheetSpace::fits_empty_sheet(int64_t fw, int64_t fh, bool may_rotate) const {
  const auto fits = [&](int64_t w, int64_t h) {
    if (w < 1 || h < 1 || w > int64_t(limit_w) - 2 * border || h > int64_t(limit_h) - 2 * border)
      return false;
    if (!corner) return true;
    if (limit_w < kCornerW + 1 || limit_h < kCornerH + 1) return false;
    return border + w <= limit_w - kCornerW || border + h <= limit_h - kCornerH;
  };
  return fits(fw, fh) || (rotate && may_rotate && fits(fh, fw));
}

void SheetSpace::reserve_corners(MaxRectsBin* bin, int32_t sheet_w, int32_t sheet_h) const {
  if (!corner) return;
  // A box at x reaches x + w - padding - 1 + border in the sheet: it stays left of the corner
  // while its right side is at most sheet_w - kCornerW - border + padding.
  const int32_t sizes[2][2] = {{sheet_w, sheet_h}, {limit_w, limit_h}};
  for (const auto& size : sizes) {
    const int32_t x = size[0] - kCornerW - border + padding;
    const int32_t y = size[1] - kCornerH - border + padding;
    if (x < bin->width() && y < bin->height())
      bin->block({x, y, bin->width() - x, bin->height() - y});
  }
}

PackSheet SheetSpace::fit(const std::vector<BinRect>& feet) const {
  const int32_t least_w = corner ? kCornerW + 1 : 1, least_h = corner ? kCornerH + 1 : 1;
  int32_t w0 = least_w, h0 = least_h;
  for (const BinRect& f : feet) {
    w0 = std::max(w0, f.x + f.w + border);
    h0 = std::max(h0, f.y + f.h + border);
  }
  if (pot) {
    w0 = ceil_pow2(w0);
    h0 = ceil_pow2(h0);
  }
  if (!corner) return {w0, h0};

  // For each width, the least height that puts the corner below every footprint reaching
  // into its columns. Past w0 + kCornerW no footprint does, so wider never helps.
  std::vector<int32_t> widths;
  if (pot) {
    for (int32_t w = w0; w <= limit_w; w *= 2) {
      widths.push_back(w);
      if (w >= w0 + kCornerW) break;
    }
  } else {
    for (int32_t w = w0; w <= w0 + kCornerW && w <= limit_w; ++w) widths.push_back(w);
  }
  widths.push_back(limit_w);
  PackSheet best{0, 0};
  for (int32_t w : widths) {
    if (w > limit_w) continue;
    int32_t h = h0;
    for (const BinRect& f : feet)
      if (f.x + f.w > w - kCornerW) h = std::max(h, f.y + f.h + kCornerH);
    if (pot) h = ceil_pow2(h);
    if (h > limit_h) continue;
    if (best.width == 0 || int64_t(w) * h < int64_t(best.width) * best.height) best = {w, h};
  }
  return best;
}
