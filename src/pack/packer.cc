#include "pack/packer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "pack/kept_places.h"
#include "pack/max_rects.h"
#include "pack/sheet_space.h"

namespace {

// The orders the items without a kept place are offered in: each descending, ties by index.
enum class Order : uint8_t { kMaxSide, kArea, kHeight };

constexpr std::array<Order, 3> kOrders = {Order::kMaxSide, Order::kArea, Order::kHeight};
constexpr std::array<PlaceRule, 5> kRules = {PlaceRule::kShortSide, PlaceRule::kLongSide,
                                             PlaceRule::kArea, PlaceRule::kBottomLeft,
                                             PlaceRule::kContact};

// The last sheet's search tries widths this far apart (a quarter of a doubling), and stops
// narrowing a height once the step is this fraction of it.
constexpr int32_t kWidthStepDivisor = 4;
constexpr int32_t kHeightToleranceShift = 6;

// The searches of all last sheets together do at most half the work the runs did
// (MaxRectsBin::work), or the least here (some hundredths of a second) where that is more:
// small sets are searched in full, large ones add at most half the runs' time.
constexpr int64_t kSearchWorkDivisor = 2;
constexpr int64_t kLeastSearchWork = int64_t(1) << 24;

struct BoxSize {
  int32_t w, h;
  bool may_rotate;
};

// What every run starts from.
struct Shared {
  SheetSpace space;
  std::vector<BoxSize> boxes;            // each item's box, unturned
  int32_t least_side = 1;                // of all boxes
  std::vector<Spot> kept;                // the standing kept places
  std::vector<std::vector<int32_t>> on;  // the items kept on each sheet that has kept ones
};

// One run's outcome.
struct Layout {
  std::vector<Spot> spots;
  std::vector<PackSheet> sheets;
  int64_t area = 0;
  std::vector<int32_t> alone_last;  // the items of the last sheet when it is a new one, in the
                                    // order they were offered

  // Fewer sheets, then less sheet area (the same frames: a higher occupancy).
  bool better_than(const Layout& other) const {
    if (sheets.size() != other.sheets.size()) return sheets.size() < other.sheets.size();
    return area < other.area;
  }
};

int64_t area_of(const PackSheet& s) {
  return int64_t(s.width) * s.height;
}

// The last sheet's search: its items, the least sheet the boxes could take, the smallest
// sheet found for them and their places on it, the area that a sheet has to be under to be
// better, and the work (MaxRectsBin::work) it may still do.
struct LastSheet {
  const std::vector<int32_t>* items;
  int32_t sheet;
  int64_t box_area;
  int32_t least_w, least_h;  // of the bin
  PackSheet best;
  int64_t bound;
  std::vector<Spot> best_spots;
  int64_t* work_left;
};

// One rule over one order of the free items: the sheets with kept places first, at their
// present size and then at the largest, then new sheets at the largest, the last one as small
// as the search finds.
class Run {
 public:
  Run(const Shared& shared, PlaceRule rule) : shared_(shared), space_(shared.space), rule_(rule) {}

  Layout make(std::vector<int32_t> todo);
  void shrink_last(Layout* layout, const Layout* to_beat, int64_t* work_left);
  /// The work its bins have done (MaxRectsBin::work).
  int64_t work() const { return bin_.work(); }

 private:
  BinRect box_of(int32_t item) const {
    const Spot& s = spots_[size_t(item)];
    const BoxSize& b = shared_.boxes[size_t(item)];
    return s.rotated ? BinRect{s.x, s.y, b.h, b.w} : BinRect{s.x, s.y, b.w, b.h};
  }
  bool place(int32_t item, int32_t sheet);
  void fill(int32_t sheet, std::vector<int32_t>* todo, std::vector<int32_t>* placed);
  void open_bin(int32_t sheet_w, int32_t sheet_h, const std::vector<int32_t>& inside);
  PackSheet fit_sheet(const std::vector<int32_t>& items);
  bool attempt(LastSheet* last, int32_t sheet_w, int32_t sheet_h);
  void search_powers_of_two(LastSheet* last);
  void search_widths(LastSheet* last);

  const Shared& shared_;
  const SheetSpace& space_;
  PlaceRule rule_;
  std::vector<Spot> spots_;
  MaxRectsBin bin_;
  std::vector<BinRect> feet_;
};

// Places `item` on `sheet` where the bin's rule puts it, if anywhere.
bool Run::place(int32_t item, int32_t sheet) {
  const BoxSize& b = shared_.boxes[size_t(item)];
  BinPlace at;
  if (!bin_.find(b.w, b.h, space_.rotate && b.may_rotate, rule_, &at)) return false;
  spots_[size_t(item)] = {sheet, at.x, at.y, at.rotated};
  bin_.occupy(box_of(item));
  return true;
}

// Places every item of `todo` that fits the open bin, in order; the others stay in `todo`.
void Run::fill(int32_t sheet, std::vector<int32_t>* todo, std::vector<int32_t>* placed) {
  size_t left = 0;
  for (int32_t item : *todo) {
    if (place(item, sheet)) {
      placed->push_back(item);
    } else {
      (*todo)[left++] = item;
    }
  }
  todo->resize(left);
}

// Opens the bin of a sheet_w x sheet_h sheet, its corners reserved, without the boxes of
// `inside` (items placed on it).
void Run::open_bin(int32_t sheet_w, int32_t sheet_h, const std::vector<int32_t>& inside) {
  bin_.reset(space_.bin_w(sheet_w), space_.bin_h(sheet_h), shared_.least_side,
             rule_ == PlaceRule::kContact);
  space_.reserve_corners(&bin_, sheet_w, sheet_h);
  for (int32_t item : inside) bin_.occupy(box_of(item));
}

PackSheet Run::fit_sheet(const std::vector<int32_t>& items) {
  feet_.clear();
  for (int32_t item : items) feet_.push_back(space_.footprint(box_of(item)));
  return space_.fit(feet_);
}

Layout Run::make(std::vector<int32_t> todo) {
  spots_ = shared_.kept;
  Layout layout;
  std::vector<std::vector<int32_t>> on = shared_.on;

  // The sheets with kept places: first within the size they have, then up to the largest.
  for (size_t s = 0; s < on.size() && !todo.empty(); ++s) {
    const PackSheet present = fit_sheet(on[s]);
    open_bin(present.width, present.height, on[s]);
    fill(int32_t(s), &todo, &on[s]);
  }
  for (size_t s = 0; s < on.size() && !todo.empty(); ++s) {
    open_bin(space_.limit_w, space_.limit_h, on[s]);
    fill(int32_t(s), &todo, &on[s]);
  }
  for (const std::vector<int32_t>& items : on) {
    layout.sheets.push_back(fit_sheet(items));
    layout.area += area_of(layout.sheets.back());
  }

  // New sheets, each at the largest but the last.
  std::vector<int32_t> placed;
  while (!todo.empty()) {
    const int32_t sheet = int32_t(layout.sheets.size());
    placed.clear();
    open_bin(space_.limit_w, space_.limit_h, placed);
    fill(sheet, &todo, &placed);
    if (placed.empty()) break;  // what fits_empty_sheet passed fits: no item is left out
    layout.sheets.push_back(fit_sheet(placed));
    layout.area += area_of(layout.sheets.back());
    if (todo.empty()) layout.alone_last = placed;
  }
  layout.spots = std::move(spots_);
  return layout;
}

// Packs the last sheet's items alone on a sheet_w x sheet_h sheet; when they all fit on a
// sheet smaller than the search's bound, that is its best. False when they do not fit, or
// the search has no work left.
bool Run::attempt(LastSheet* last, int32_t sheet_w, int32_t sheet_h) {
  if (*last->work_left <= 0) return false;
  const int64_t start = bin_.work();
  open_bin(sheet_w, sheet_h, {});
  bool fits = true;
  for (size_t i = 0; i < last->items->size() && fits; ++i)
    fits = place((*last->items)[i], last->sheet);
  *last->work_left -= bin_.work() - start;
  if (!fits) return false;
  const PackSheet size = fit_sheet(*last->items);
  if (area_of(size) < last->bound) {
    last->best = size;
    last->bound = area_of(size);
    for (size_t i = 0; i < last->items->size(); ++i)
      last->best_spots[i] = spots_[size_t((*last->items)[i])];
  }
  return true;
}

// Every pair of powers of two in order of area: the first that holds the items is the least.
void Run::search_powers_of_two(LastSheet* last) {
  std::vector<PackSheet> sizes;
  for (int32_t w = 1; w <= space_.limit_w; w *= 2) {
    for (int32_t h = 1; h <= space_.limit_h; h *= 2) {
      if (space_.bin_w(w) >= last->least_w && space_.bin_h(h) >= last->least_h &&
          int64_t(space_.bin_w(w)) * space_.bin_h(h) >= last->box_area)
        sizes.push_back({w, h});
    }
  }
  std::stable_sort(sizes.begin(), sizes.end(),
                   [](const PackSheet& a, const PackSheet& b) { return area_of(a) < area_of(b); });
  for (const PackSheet& s : sizes) {
    if (area_of(s) >= last->bound || *last->work_left <= 0) break;
    attempt(last, s.width, s.height);
  }
}

// Widths a quarter of a doubling apart, the nearest to a square first (the likeliest to give
// a tight bound early); for each, the least height found by halving.
void Run::search_widths(LastSheet* last) {
  std::vector<int32_t> widths;
  for (int32_t w = space_.sheet_w(last->least_w); w < space_.limit_w;
       w += std::max(1, w / kWidthStepDivisor))
    widths.push_back(w);
  widths.push_back(space_.limit_w);
  // By how many times w^2 is off the boxes' area, in integers (exact on every machine).
  const int64_t area = last->box_area;
  std::stable_sort(widths.begin(), widths.end(), [&](int32_t a, int32_t b) {
    const int64_t a2 = int64_t(a) * a, b2 = int64_t(b) * b;
    return std::max(a2, area) * std::min(b2, area) < std::max(b2, area) * std::min(a2, area);
  });
  for (int32_t w : widths) {
    const int64_t bin_w = space_.bin_w(w);
    int64_t lo = std::max<int64_t>(space_.sheet_h(last->least_h),
                                   space_.sheet_h(int32_t((last->box_area + bin_w - 1) / bin_w)));
    int64_t hi = std::min<int64_t>(space_.limit_h, (last->bound - 1) / w);
    if (lo > hi || !attempt(last, w, int32_t(hi))) continue;
    while (hi - lo > std::max<int64_t>(1, hi >> kHeightToleranceShift)) {
      const int64_t mid = lo + (hi - lo) / 2;
      if (attempt(last, w, int32_t(mid))) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
  }
}

// When the layout's last sheet is a new one, packed at the largest size, tries smaller sheets
// for its items and keeps the smallest that holds them all, as long as `*work_left` lasts.
// With `to_beat`, looks only for sheets that would make the layout better than that one.
void Run::shrink_last(Layout* layout, const Layout* to_beat, int64_t* work_left) {
  const std::vector<int32_t>& items = layout->alone_last;
  if (items.empty()) return;
  if (to_beat && to_beat->sheets.size() < layout->sheets.size()) return;
  PackSheet* size = &layout->sheets.back();
  LastSheet last{&items,   int32_t(layout->sheets.size() - 1), 0, 1, 1, *size, area_of(*size), {},
                 work_left};
  if (to_beat && to_beat->sheets.size() == layout->sheets.size())
    last.bound = std::min(last.bound, to_beat->area - (layout->area - area_of(*size)));
  spots_ = std::move(layout->spots);
  for (int32_t item : items) {
    const BoxSize& b = shared_.boxes[size_t(item)];
    last.box_area += int64_t(b.w) * b.h;
    const bool turns = space_.rotate && b.may_rotate;
    last.least_w = std::max(last.least_w, turns ? std::min(b.w, b.h) : b.w);
    last.least_h = std::max(last.least_h, turns ? std::min(b.w, b.h) : b.h);
    last.best_spots.push_back(spots_[size_t(item)]);
  }

  if (space_.pot) {
    search_powers_of_two(&last);
  } else {
    search_widths(&last);
  }
  for (size_t i = 0; i < items.size(); ++i) spots_[size_t(items[i])] = last.best_spots[i];
  layout->spots = std::move(spots_);
  layout->area += area_of(last.best) - area_of(*size);
  *size = last.best;
}

int64_t order_key(Order order, const BoxSize& b) {
  switch (order) {
    case Order::kMaxSide:
      return std::max(b.w, b.h);
    case Order::kArea:
      return int64_t(b.w) * b.h;
    case Order::kHeight:
      return b.h;
  }
  return 0;
}

// The items without a kept place, in `order`.
std::vector<int32_t> free_items(const Shared& shared, Order order) {
  std::vector<int32_t> items;
  for (size_t i = 0; i < shared.kept.size(); ++i)
    if (shared.kept[i].sheet < 0) items.push_back(int32_t(i));
  std::stable_sort(items.begin(), items.end(), [&](int32_t a, int32_t b) {
    return order_key(order, shared.boxes[size_t(a)]) > order_key(order, shared.boxes[size_t(b)]);
  });
  return items;
}

PackResult result_of(const Layout& layout, const Shared& shared) {
  const SheetSpace& space = shared.space;
  PackResult result;
  for (size_t i = 0; i < layout.spots.size(); ++i) {
    if (layout.spots[i].sheet < 0) {
      result.too_large = int32_t(i);
      return result;
    }
  }
  result.sheets = layout.sheets;
  for (size_t i = 0; i < layout.spots.size(); ++i) {
    const Spot& s = layout.spots[i];
    const bool kept = shared.kept[i].sheet >= 0;
    result.places.push_back({s.sheet, space.border + s.x + space.extrude,
                             space.border + s.y + space.extrude, s.rotated, kept});
  }
  return result;
}

}  // namespace

PackResult pack_frames(const std::vector<PackItem>& items, const PackOptions& options) {
  Shared shared;
  shared.space = SheetSpace::of(options);
  const SheetSpace& space = shared.space;
  for (size_t i = 0; i < items.size(); ++i) {
    const int64_t fw = int64_t(items[i].w) + 2 * space.extrude;
    const int64_t fh = int64_t(items[i].h) + 2 * space.extrude;
    if (!space.fits_empty_sheet(fw, fh, items[i].may_rotate)) {
      PackResult too_large;
      too_large.too_large = int32_t(i);
      return too_large;
    }
    shared.boxes.push_back(
        {int32_t(fw) + space.padding, int32_t(fh) + space.padding, items[i].may_rotate});
  }
  if (!shared.boxes.empty()) shared.least_side = INT32_MAX;
  for (const BoxSize& b : shared.boxes) shared.least_side = std::min({shared.least_side, b.w, b.h});

  shared.kept = standing_kept_places(items, space);
  for (size_t i = 0; i < items.size(); ++i) {
    const int32_t sheet = shared.kept[i].sheet;
    if (sheet < 0) continue;
    if (size_t(sheet) >= shared.on.size()) shared.on.resize(size_t(sheet) + 1);
    shared.on[size_t(sheet)].push_back(int32_t(i));
  }

  // Every rule over every order, the last sheets at the largest size; then the last sheets
  // made as small as the search finds, the best layouts first: the better the layout to beat,
  // the fewer sheet sizes the searches after it try.
  std::vector<std::pair<Layout, PlaceRule>> runs;
  int64_t work = 0;
  for (Order order : kOrders) {
    const std::vector<int32_t> todo = free_items(shared, order);
    for (PlaceRule rule : kRules) {
      Run run(shared, rule);
      runs.emplace_back(run.make(todo), rule);
      work += run.work();
      if (todo.empty()) break;  // all kept: every run makes the same layout
    }
    if (todo.empty()) break;
  }
  std::vector<size_t> ranked(runs.size());
  for (size_t i = 0; i < ranked.size(); ++i) ranked[i] = i;
  std::stable_sort(ranked.begin(), ranked.end(),
                   [&](size_t a, size_t b) { return runs[a].first.better_than(runs[b].first); });
  int64_t work_left = std::max(work / kSearchWorkDivisor, kLeastSearchWork);
  size_t best = ranked[0];
  for (size_t k = 0; k < ranked.size(); ++k) {
    auto& [layout, rule] = runs[ranked[k]];
    Run(shared, rule).shrink_last(&layout, k == 0 ? nullptr : &runs[best].first, &work_left);
    const Layout& incumbent = runs[best].first;
    if (layout.better_than(incumbent) || (!incumbent.better_than(layout) && ranked[k] < best))
      best = ranked[k];  // equal layouts: the first rule of the first order
  }
  return result_of(runs[best].first, shared);
}
