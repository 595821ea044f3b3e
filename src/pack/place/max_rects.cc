#include "pack/place/max_rects.h"

#include <algorithm>
#include <cstdint>

namespace {

bool contains(const BinRect& outer, const BinRect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

// The up to four maximal strips of `free` around `used` (which overlaps it).
void split(const BinRect& free, const BinRect& used, std::vector<BinRect>* out) {
  const int32_t free_right = free.x + free.w, free_bottom = free.y + free.h;
  const int32_t used_right = used.x + used.w, used_bottom = used.y + used.h;
  if (used.x > free.x) out->push_back({free.x, free.y, used.x - free.x, free.h});
  if (used_right < free_right)
    out->push_back({used_right, free.y, free_right - used_right, free.h});
  if (used.y > free.y) out->push_back({free.x, free.y, free.w, used.y - free.y});
  if (used_bottom < free_bottom)
    out->push_back({free.x, used_bottom, free.w, free_bottom - used_bottom});
}

}  // namespace

// A candidate place: lower is better, the rule's measure first, then its second measure, the
// row, the column and unturned before turned, packed in `rest` (coordinates are below 2^15).
struct MaxRectsBin::Score {
  int64_t primary = INT64_MAX;
  uint64_t rest = UINT64_MAX;

  bool found() const { return rest != UINT64_MAX; }
  // The better of the two (one place offered to both gives the same place in either).
  void take(const Score& other) {
    if (other.primary < primary || (other.primary == primary && other.rest < rest)) *this = other;
  }
  void offer(int64_t p, int64_t secondary, const BinRect& at, bool rotated) {
    const uint64_t r =
        uint64_t(secondary) << 32 | uint64_t(at.y) << 16 | uint64_t(at.x) << 1 | uint64_t(rotated);
    if (p < primary || (p == primary && r < rest)) {
      primary = p;
      rest = r;
    }
  }
  BinPlace place() const {
    return {int32_t(rest >> 1 & 0x7fff), int32_t(rest >> 16 & 0x7fff), (rest & 1) != 0};
  }
};

void MaxRectsBin::reset(int32_t w, int32_t h, int32_t least_side, bool track_contact) {
  width_ = std::max(w, 0);
  height_ = std::max(h, 0);
  least_side_ = std::max(least_side, 1);
  free_.clear();
  no_fit_.clear();
  if (width_ >= least_side_ && height_ >= least_side_) free_.push_back({0, 0, width_, height_});
  track_contact_ = track_contact;
  if (!track_contact_) return;
  const auto clear = [](Lines* lines, int32_t count) {
    lines->resize(size_t(count) + 1);
    for (std::vector<Span>& line : *lines) line.clear();
  };
  clear(&left_at_, width_);
  clear(&right_at_, width_);
  clear(&top_at_, height_);
  clear(&bottom_at_, height_);
}

bool MaxRectsBin::known_not_to_fit(int32_t w, int32_t h) const {
  auto after = std::upper_bound(no_fit_.begin(), no_fit_.end(), w,
                                [](int32_t value, const Size& s) { return value < s.w; });
  return after != no_fit_.begin() && std::prev(after)->h <= h;
}

void MaxRectsBin::remember_no_fit(int32_t w, int32_t h) {
  if (known_not_to_fit(w, h)) return;
  no_fit_.erase(std::remove_if(no_fit_.begin(), no_fit_.end(),
                               [&](const Size& s) { return s.w >= w && s.h >= h; }),
                no_fit_.end());
  auto at = std::upper_bound(no_fit_.begin(), no_fit_.end(), w,
                             [](int32_t value, const Size& s) { return value < s.w; });
  no_fit_.insert(at, Size{w, h});
}

void MaxRectsBin::add_span(Lines* lines, int32_t at, int32_t lo, int32_t hi) {
  std::vector<Span>& line = (*lines)[size_t(at)];
  const auto after =
      std::partition_point(line.begin(), line.end(), [&](const Span& s) { return s.lo < lo; });
  line.insert(after, Span{lo, hi});
}

// The length of [lo, hi) that the spans on line `at` cover.
int64_t MaxRectsBin::touching(const Lines& lines, int32_t at, int32_t lo, int32_t hi) {
  if (at < 0 || size_t(at) >= lines.size()) return 0;
  const std::vector<Span>& line = lines[size_t(at)];
  int64_t length = 0;
  for (auto s = std::partition_point(line.begin(), line.end(),
                                     [&](const Span& span) { return span.hi <= lo; });
       s != line.end() && s->lo < hi; ++s)
    length += std::min(hi, s->hi) - std::max(lo, s->lo);
  return length;
}

int64_t MaxRectsBin::contact(int32_t x, int32_t y, int32_t w, int32_t h) const {
  int64_t length = 0;
  if (x == 0) length += h;
  if (x + w == width_) length += h;
  if (y == 0) length += w;
  if (y + h == height_) length += w;
  length += touching(right_at_, x, y, y + h);
  length += touching(left_at_, x + w, y, y + h);
  length += touching(bottom_at_, y, x, x + w);
  length += touching(top_at_, y + h, x, x + w);
  return length;
}

// Offers the place at the top-left of `free` for a w x h box (which fits) to `best`.
template <PlaceRule kRule>
void MaxRectsBin::consider(const BinRect& free, int32_t w, int32_t h, bool rotated,
                           Score* best) const {
  const int64_t left_w = free.w - w, left_h = free.h - h;
  switch (kRule) {
    case PlaceRule::kShortSide:
      best->offer(std::min(left_w, left_h), std::max(left_w, left_h), free, rotated);
      break;
    case PlaceRule::kLongSide:
      best->offer(std::max(left_w, left_h), std::min(left_w, left_h), free, rotated);
      break;
    case PlaceRule::kArea:
      best->offer(int64_t(free.w) * free.h - int64_t(w) * h, std::min(left_w, left_h), free,
                  rotated);
      break;
    case PlaceRule::kBottomLeft:
      best->offer(int64_t(free.y) + h, free.x, free, rotated);
      break;
    case PlaceRule::kContact:
      best->offer(-contact(free.x, free.y, w, h), 0, free, rotated);
      break;
  }
}

// The reach of the free space for a w x h box that fits nowhere: the tallest free rectangle
// at least w wide and the widest at least h high. They say that no box at least w wide and
// taller than the one, nor any at least h high and wider than the other, fits either.
struct MaxRectsBin::Reach {
  int32_t w, h;
  int32_t tallest = 0, widest = 0;

  void see(const BinRect& free) {
    if (free.w >= w) tallest = std::max(tallest, free.h);
    if (free.h >= h) widest = std::max(widest, free.w);
  }
};

// A w x h box fits nowhere: remembers the two sizes smaller than it that its reach rules out.
void MaxRectsBin::learn_no_fit(int32_t w, int32_t h) {
  Reach reach{w, h};
  for (const BinRect& free : free_) reach.see(free);
  remember_no_fit(reach.w, reach.tallest + 1);
  remember_no_fit(reach.widest + 1, reach.h);
}

// Offers every place for a w x h box (`rotated`: the box turned) to `best`.
template <PlaceRule kRule>
void MaxRectsBin::scan(int32_t w, int32_t h, bool rotated, Score* best) const {
  Score found = *best;
  for (const BinRect& free : free_)
    if (free.w >= w && free.h >= h) consider<kRule>(free, w, h, rotated, &found);
  *best = found;
}

void MaxRectsBin::scan_by(PlaceRule rule, int32_t w, int32_t h, bool rotated, Score* best) const {
  switch (rule) {
    case PlaceRule::kShortSide:
      return scan<PlaceRule::kShortSide>(w, h, rotated, best);
    case PlaceRule::kLongSide:
      return scan<PlaceRule::kLongSide>(w, h, rotated, best);
    case PlaceRule::kArea:
      return scan<PlaceRule::kArea>(w, h, rotated, best);
    case PlaceRule::kBottomLeft:
      return scan<PlaceRule::kBottomLeft>(w, h, rotated, best);
    case PlaceRule::kContact:
      return scan<PlaceRule::kContact>(w, h, rotated, best);
  }
}

// Each way (unturned, turned) is scanned on its own, and its reach only when it fits nowhere:
// most boxes fit, and their scans need not measure it.
bool MaxRectsBin::find(int32_t w, int32_t h, bool rotate, PlaceRule rule, BinPlace* place) {
  const bool try_plain = !known_not_to_fit(w, h);
  const bool try_turned = rotate && w != h && !known_not_to_fit(h, w);
  if (!try_plain && !try_turned) return false;
  work_ += int64_t(free_.size());
  Score best;
  if (try_plain) {
    scan_by(rule, w, h, false, &best);
    if (!best.found()) learn_no_fit(w, h);
  }
  if (try_turned) {
    Score turned;
    scan_by(rule, h, w, true, &turned);
    if (!turned.found()) learn_no_fit(h, w);
    best.take(turned);
  }
  if (!best.found()) return false;
  *place = best.place();
  return true;
}

void MaxRectsBin::occupy(const BinRect& box) {
  take_out(box);
  if (!track_contact_) return;
  const int32_t x0 = std::max(box.x, 0), y0 = std::max(box.y, 0);
  const int32_t x1 = std::min(box.x + box.w, width_), y1 = std::min(box.y + box.h, height_);
  if (x1 <= x0 || y1 <= y0) return;
  add_span(&left_at_, x0, y0, y1);
  add_span(&right_at_, x1, y0, y1);
  add_span(&top_at_, y0, x0, x1);
  add_span(&bottom_at_, y1, x0, x1);
}

void MaxRectsBin::block(const BinRect& area) {
  take_out(area);
}

void MaxRectsBin::take_out(const BinRect& used) {
  work_ += int64_t(free_.size());
  fresh_.clear();
  near_.clear();
  const int32_t right = used.x + used.w, bottom = used.y + used.h;
  size_t kept = 0;
  for (size_t i = 0; i < free_.size(); ++i) {
    const BinRect free = free_[i];
    const int32_t free_right = free.x + free.w, free_bottom = free.y + free.h;
    if (free.x < right && used.x < free_right && free.y < bottom && used.y < free_bottom) {
      split(free, used, &fresh_);
      continue;
    }
    free_[kept++] = free;
    if (free_right == used.x || free.x == right || free_bottom == used.y || free.y == bottom)
      near_.push_back(free);
  }
  free_.resize(kept);
  prune_fresh();
  free_.insert(free_.end(), fresh_.begin(), fresh_.end());
}

// Drops the new strips too thin for any box, and those that lie inside another free
// rectangle. The rectangles left whole never lie inside a strip (each strip lies inside a
// rectangle they did not lie in), and no two strips are the same (each is one of its
// rectangle's sides of `used`, and two maximal rectangles differ in more than one side); so
// only the strips need testing: against each other, and against the whole ones on the lines
// of `used`'s sides.
void MaxRectsBin::prune_fresh() {
  size_t kept = 0;
  for (size_t i = 0; i < fresh_.size(); ++i) {
    const BinRect strip = fresh_[i];
    bool inside = strip.w < least_side_ || strip.h < least_side_;
    for (size_t j = 0; j < near_.size() && !inside; ++j) inside = contains(near_[j], strip);
    for (size_t j = 0; j < fresh_.size() && !inside; ++j)
      inside = j != i && contains(fresh_[j], strip);
    if (!inside) fresh_[kept++] = strip;
  }
  fresh_.resize(kept);
}
