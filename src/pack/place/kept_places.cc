#include "pack/place/kept_places.h"

#include <algorithm>

namespace {

bool overlaps(const BinRect& a, const BinRect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The boxes kept on one sheet so far, by the cells of a coarse grid they cover, so that a new
// one is tested only against its neighbours.
class KeptGrid {
 public:
  KeptGrid(int32_t bin_w, int32_t bin_h)
      : cell_(std::max(64, (std::max(bin_w, bin_h) + 255) / 256)),
        cols_((bin_w + cell_ - 1) / cell_),
        heads_(size_t(cols_) * size_t((bin_h + cell_ - 1) / cell_), -1) {}

  // Forgets every box.
  void clear() {
    for (int32_t cell : touched_) heads_[size_t(cell)] = -1;
    touched_.clear();
    links_.clear();
  }

  bool clear_of(const BinRect& box) const {
    bool clear = true;
    each_cell(box, [&](int32_t cell) {
      for (int32_t l = heads_[size_t(cell)]; l >= 0 && clear; l = links_[size_t(l)].next)
        clear = !overlaps(links_[size_t(l)].box, box);
    });
    return clear;
  }

  void add(const BinRect& box) {
    each_cell(box, [&](int32_t cell) {
      if (heads_[size_t(cell)] < 0) touched_.push_back(cell);
      links_.push_back({box, heads_[size_t(cell)]});
      heads_[size_t(cell)] = int32_t(links_.size() - 1);
    });
  }

 private:
  struct Link {
    BinRect box;
    int32_t next;
  };

  // Calls f on every cell that `box` (inside the bin) covers.
  template <typename F>
  void each_cell(const BinRect& box, F f) const {
    for (int32_t row = box.y / cell_; row <= (box.y + box.h - 1) / cell_; ++row)
      for (int32_t col = box.x / cell_; col <= (box.x + box.w - 1) / cell_; ++col)
        f(row * cols_ + col);
  }

  int32_t cell_, cols_;
  std::vector<int32_t> heads_;
  std::vector<int32_t> touched_;
  std::vector<Link> links_;
};

struct Candidate {
  int32_t item;
  int32_t sheet;
  BinRect box;
};

// The item's kept box in the largest sheet's bin, when it lies inside it and clear of its
// corner.
bool kept_box(const PackItem& item, const SheetSpace& space, BinRect* box) {
  if (item.kept_sheet < 0 || item.kept_sheet >= kMaxKeptSheet) return false;
  if (item.kept_rotated && !space.rotate) return false;
  const int64_t fw = int64_t(item.kept_rotated ? item.h : item.w) + 2 * space.extrude;
  const int64_t fh = int64_t(item.kept_rotated ? item.w : item.h) + 2 * space.extrude;
  const int64_t fx = int64_t(item.kept_x) - space.extrude;
  const int64_t fy = int64_t(item.kept_y) - space.extrude;
  if (fx < space.border || fy < space.border) return false;
  if (fx + fw > int64_t(space.limit_w) - space.border) return false;
  if (fy + fh > int64_t(space.limit_h) - space.border) return false;
  if (space.corner && fx + fw > space.limit_w - kCornerW && fy + fh > space.limit_h - kCornerH)
    return false;
  *box = {int32_t(fx - space.border), int32_t(fy - space.border), int32_t(fw + space.padding),
          int32_t(fh + space.padding)};
  return true;
}

}  // namespace

std::vector<Spot> place_standing_kept(const std::vector<PackItem>& items, const SheetSpace& space) {
  std::vector<Spot> spots(items.size());
  std::vector<Candidate> candidates;
  for (size_t i = 0; i < items.size(); ++i) {
    BinRect box;
    if (items[i].has_kept && kept_box(items[i], space, &box))
      candidates.push_back({int32_t(i), items[i].kept_sheet, box});
  }
  if (candidates.empty()) return spots;  // (and the bin may be empty: build no grid)
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.sheet < b.sheet; });

  KeptGrid grid(space.bin_w(space.limit_w), space.bin_h(space.limit_h));
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (i > 0 && candidates[i].sheet != candidates[i - 1].sheet) grid.clear();
    const Candidate& c = candidates[i];
    if (!grid.clear_of(c.box)) continue;
    grid.add(c.box);
    spots[size_t(c.item)] = {c.sheet, c.box.x, c.box.y, items[size_t(c.item)].kept_rotated};
  }
  return spots;
}
