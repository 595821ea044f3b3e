/*
 * Packs frames greedily: each goes into the first sheet, in order of opening, that can hold it,
 * and a new sheet opens when none can. A sheet keeps a list of free rectangles, which may overlap
 * one another, and a list of placed frames. An insert scores the free rectangles by the rule, puts
 * the frame at the top-left corner of the best one and then cuts the frame out of the free list,
 * so later inserts can't overlap it.
 */
#include "reference_max_rects.h"

#include <algorithm>
#include <climits>

namespace {

struct Rect {
  int32_t x, y, w, h;
};

// Edges are half-open, so rectangles that merely touch don't overlap.
bool overlaps(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool contains(const Rect& a, const Rect& b) {
  return b.x >= a.x && b.y >= a.y && b.x + b.w <= a.x + a.w && b.y + b.h <= a.y + a.h;
}

// The length that [a0, a1) and [b0, b1) share.
int64_t common(int32_t a0, int32_t a1, int32_t b0, int32_t b1) {
  return std::max(0, std::min(a1, b1) - std::max(a0, b0));
}

class Sheet {
 public:
  Sheet(int32_t w, int32_t h) : w_(w), h_(h) { free_.push_back({0, 0, w, h}); }

  // Places a w x h frame by `rule`; false when no free rectangle holds it.
  bool insert(int32_t w, int32_t h, ReferenceRule rule) {
    int64_t best1 = INT64_MAX, best2 = INT64_MAX;
    Rect best{};
    for (const Rect& f : free_) {
      // An exact fit passes, with a leftover of 0.
      if (f.w < w || f.h < h) continue;
      int64_t s1 = 0, s2 = 0;
      const int64_t lw = f.w - w, lh = f.h - h;
      switch (rule) {
        case ReferenceRule::kShortSide:
          // Lower scores win, s2 breaking ties in s1. A 4 x 5 frame in a 10 x 6 space leaves 6 and
          // 1, so s1 = 1 and s2 = 6.
          s1 = std::min(lw, lh), s2 = std::max(lw, lh);
          break;
        case ReferenceRule::kLongSide:
          s1 = std::max(lw, lh), s2 = std::min(lw, lh);
          break;
        case ReferenceRule::kArea:
          s1 = int64_t(f.w) * f.h - int64_t(w) * h, s2 = std::min(lw, lh);
          break;
        case ReferenceRule::kBottomLeft:
          s1 = f.y + h, s2 = f.x;
          break;
        case ReferenceRule::kContact:
          // Negated because the longest contact must give the lowest score; s2 stays 0, so on a
          // tie the earlier free rectangle wins.
          s1 = -contact({f.x, f.y, w, h});
          break;
      }
      if (s1 < best1 || (s1 == best1 && s2 < best2)) {
        best1 = s1, best2 = s2;
        best = {f.x, f.y, w, h};
      }
    }
    if (best1 == INT64_MAX) return false;
    place(best);
    return true;
  }

  // The area of the box of the frames placed, and of the frames.
  int64_t box_area() const {
    // The box starts at the sheet's origin, not at the leftmost or topmost frame.
    int32_t right = 0, bottom = 0;
    for (const Rect& u : used_) {
      right = std::max(right, u.x + u.w);
      bottom = std::max(bottom, u.y + u.h);
    }
    return int64_t(right) * bottom;
  }
  int64_t frame_area() const {
    int64_t area = 0;
    for (const Rect& u : used_) area += int64_t(u.w) * u.h;
    return area;
  }

 private:
  int64_t contact(const Rect& r) const {
    int64_t length = 0;
    if (r.x == 0 || r.x + r.w == w_) length += r.h;
    if (r.y == 0 || r.y + r.h == h_) length += r.w;
    for (const Rect& u : used_) {
      if (u.x == r.x + r.w || u.x + u.w == r.x) length += common(u.y, u.y + u.h, r.y, r.y + r.h);
      if (u.y == r.y + r.h || u.y + u.h == r.y) length += common(u.x, u.x + u.w, r.x, r.x + r.w);
    }
    return length;
  }

  // Splits every free rectangle the frame overlaps into the up to four around it, then drops
  // the free rectangles inside others. Only the new ones can be: each of them is tested against
  // all the others.
  void place(const Rect& u) {
    std::vector<Rect> fresh;
    // The index moves on only when nothing is erased, as erasing shifts the next rectangle into
    // slot i.
    for (size_t i = 0; i < free_.size();) {
      const Rect f = free_[i];
      if (!overlaps(f, u)) {
        ++i;
        continue;
      }
      // The pieces keep the full height or width of f and so overlap. A 4 x 3 frame at the corner
      // of a 10 x 10 space leaves 6 x 10 on the right and 10 x 7 below.
      if (u.x > f.x) fresh.push_back({f.x, f.y, u.x - f.x, f.h});
      if (u.x + u.w < f.x + f.w) fresh.push_back({u.x + u.w, f.y, f.x + f.w - u.x - u.w, f.h});
      if (u.y > f.y) fresh.push_back({f.x, f.y, f.w, u.y - f.y});
      if (u.y + u.h < f.y + f.h) fresh.push_back({f.x, u.y + u.h, f.w, f.y + f.h - u.y - u.h});
      free_.erase(free_.begin() + std::ptrdiff_t(i));
    }
    for (size_t i = 0; i < fresh.size(); ++i) {
      bool inside = false;
      for (const Rect& f : free_) inside = inside || contains(f, fresh[i]);
      // Of equal pieces the first stays: a later twin counts as inside it, but not the reverse.
      for (size_t j = 0; j < fresh.size() && !inside; ++j)
        inside = j != i && contains(fresh[j], fresh[i]) && (j < i || !contains(fresh[i], fresh[j]));
      if (!inside) free_.push_back(fresh[i]);
    }
    used_.push_back(u);
  }

  int32_t w_, h_;
  std::vector<Rect> free_, used_;
};

}  // namespace

ReferenceLayout reference_pack(const std::vector<ReferenceSize>& frames, int32_t sheet_w,
                               int32_t sheet_h, ReferenceRule rule) {
  std::vector<Sheet> sheets;
  for (const ReferenceSize& f : frames) {
    bool placed = false;
    for (Sheet& s : sheets) {
      if (s.insert(f.w, f.h, rule)) {
        placed = true;
        break;
      }
    }
    if (!placed) {
      sheets.emplace_back(sheet_w, sheet_h);
      // A new sheet is one free rectangle of full size, so a frame within the sheet's limits fits.
      sheets.back().insert(f.w, f.h, rule);
    }
  }
  ReferenceLayout layout;
  for (const Sheet& s : sheets) {
    layout.sheet_areas.push_back(s.box_area());
    layout.frame_areas.push_back(s.frame_area());
  }
  return layout;
}
