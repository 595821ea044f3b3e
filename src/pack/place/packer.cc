#include "pack/place/packer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "pack/place/kept_places.h"
#include "pack/place/max_rects.h"
#include "pack/place/sheet_space.h"

namespace {

// The orders the items without a kept place are offered in: each descending, ties by index.
// By height, a box that may turn counts its shorter side (order_key).
enum class Order : uint8_t { kMaxSide, kArea, kHeight };

// One run: a rule over an order.
struct RunKind {
  Order order;
  PlaceRule rule;
};

// Every rule over every order, the likeliest to need the fewest sheets and to fill them best
// first: bottom-left over the frames by height lays them in rows, which fill a sheet densely
// and cost the least work; then the frames by area, whose runs most often need the fewest
// sheets when the height order does not.
constexpr std::array<RunKind, 15> kRuns = {{
    {Order::kHeight, PlaceRule::kBottomLeft},
    {Order::kArea, PlaceRule::kBottomLeft},
    {Order::kArea, PlaceRule::kContact},
    {Order::kArea, PlaceRule::kShortSide},
    {Order::kArea, PlaceRule::kLongSide},
    {Order::kArea, PlaceRule::kArea},
    {Order::kHeight, PlaceRule::kContact},
    {Order::kHeight, PlaceRule::kShortSide},
    {Order::kHeight, PlaceRule::kLongSide},
    {Order::kHeight, PlaceRule::kArea},
    {Order::kMaxSide, PlaceRule::kBottomLeft},
    {Order::kMaxSide, PlaceRule::kContact},
    {Order::kMaxSide, PlaceRule::kShortSide},
    {Order::kMaxSide, PlaceRule::kLongSide},
    {Order::kMaxSide, PlaceRule::kArea},
}};

// The last sheet's search tries widths this far apart (a quarter of a doubling), and stops
// narrowing a height once the step is this fraction of it.
constexpr int32_t kWidthStepDivisor = 4;
constexpr int32_t kHeightToleranceShift = 6;

// The runs go on past one that needs no more sheets than any layout could while they have done
// less work than this (MaxRectsBin::work): small sets try every run.
constexpr int64_t kLeastRunWork = int64_t(1) << 16;

// The searches of all last sheets together do at most this many times the work the runs did
// on their last sheets, or the least here where that is more, so that small sets are searched
// in full (the full sheets before them do not make the search of a small last one longer).
constexpr int64_t kSearchWorkFactor = 4;
constexpr int64_t kLeastSearchWork = int64_t(1) << 18;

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
  int64_t last_work = 0;            // the work (MaxRectsBin::work) of filling that sheet

  // Fewer sheets, then less sheet area (the same frames: a higher occupancy).
  bool better_than(const Layout& other) const {
    if (sheets.size() != other.sheets.size()) return sheets.size() < other.sheets.size();
    return area < other.area;
  }
};

int64_t area_of(const PackSheet& s) {
  return int64_t(s.width) * s.height;
}

// The last sheet's search: its items (in the order the layout has them), the least sheet the
// boxes could take, the smallest sheet found for them and their places on it, the area that a
// sheet has to be under to be better, and the work (MaxRectsBin::work) it may still do.
struct LastSheet {
  std::vector<int32_t> items;
  int32_t sheet = 0;
  int64_t box_area = 0;
  int32_t least_w = 1, least_h = 1;  // of the bin
  PackSheet best;
  int64_t bound = 0;
  std::vector<Spot> best_spots;
  int64_t* work_left = nullptr;
};

// One rule over one order of the free items: the sheets with kept places first, at their
// present size and then at the largest, then new sheets at the largest; and that rule's part
// of the search for a smaller last sheet.
class Run {
 public:
  Run(const Shared& shared, PlaceRule rule) : shared_(shared), space_(shared.space), rule_(rule) {}

  Layout make(std::vector<int32_t> todo);
  void search(LastSheet* last, const std::vector<int32_t>& offered, bool skip_limit,
              std::vector<Spot>* spots);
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
  bool attempt(LastSheet* last, const std::vector<int32_t>& offered, int32_t sheet_w,
               int32_t sheet_h);
  std::vector<int32_t> widths_to_try(const LastSheet& last, bool skip_limit) const;
  int32_t tallest_better(const LastSheet& last, int32_t sheet_w) const;
  void search_width(LastSheet* last, const std::vector<int32_t>& offered, int32_t sheet_w);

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
    const int64_t start = bin_.work();
    open_bin(space_.limit_w, space_.limit_h, placed);
    fill(sheet, &todo, &placed);
    if (placed.empty()) break;  // what fits_empty_sheet passed fits: no item is left out
    layout.sheets.push_back(fit_sheet(placed));
    layout.area += area_of(layout.sheets.back());
    if (!todo.empty()) continue;
    layout.alone_last = placed;
    layout.last_work = bin_.work() - start;
  }
  layout.spots = std::move(spots_);
  return layout;
}

// Packs the last sheet's items alone on a sheet_w x sheet_h sheet, offered in `offered`'s
// order; when they all fit on a sheet smaller than the search's bound, that is its best. False
// when they do not fit, or the search has no work left.
bool Run::attempt(LastSheet* last, const std::vector<int32_t>& offered, int32_t sheet_w,
                  int32_t sheet_h) {
  if (*last->work_left <= 0) return false;
  const int64_t start = bin_.work();
  open_bin(sheet_w, sheet_h, {});
  bool fits = true;
  for (size_t i = 0; i < offered.size() && fits; ++i) fits = place(offered[i], last->sheet);
  *last->work_left -= bin_.work() - start;
  if (!fits) return false;
  const PackSheet size = fit_sheet(last->items);
  if (area_of(size) < last->bound) {
    last->best = size;
    last->bound = area_of(size);
    for (size_t i = 0; i < last->items.size(); ++i)
      last->best_spots[i] = spots_[size_t(last->items[i])];
  }
  return true;
}

// The widths to try, the nearest to a square first: a quarter of a doubling apart (powers of
// two with pot) from the widest box to the limit, the limit left out with `skip_limit`.
std::vector<int32_t> Run::widths_to_try(const LastSheet& last, bool skip_limit) const {
  std::vector<int32_t> widths;
  if (space_.pot) {
    for (int32_t w = 1; w < space_.limit_w; w *= 2)
      if (space_.bin_w(w) >= last.least_w) widths.push_back(w);
  } else {
    for (int32_t w = space_.sheet_w(last.least_w); w < space_.limit_w;
         w += std::max(1, w / kWidthStepDivisor))
      widths.push_back(w);
  }
  if (!skip_limit) widths.push_back(space_.limit_w);
  // By how many times w^2 is off the boxes' area, in integers (exact on every machine).
  const int64_t area = last.box_area;
  std::stable_sort(widths.begin(), widths.end(), [&](int32_t a, int32_t b) {
    const int64_t a2 = int64_t(a) * a, b2 = int64_t(b) * b;
    return std::max(a2, area) * std::min(b2, area) < std::max(b2, area) * std::min(a2, area);
  });
  return widths;
}

// The largest sheet height (a power of two with pot) that a sheet_w wide sheet better than
// the best could have, or 0 when none could hold the boxes. (The bound of a layout to beat on
// its other sheets' area may be 0 or less: then none.)
int32_t Run::tallest_better(const LastSheet& last, int32_t sheet_w) const {
  int64_t h = std::min<int64_t>(space_.limit_h, (last.bound - 1) / sheet_w);
  if (h < 1) return 0;
  if (space_.pot) {
    int64_t p = space_.limit_h;
    while (p > h) p /= 2;
    h = p;
  }
  const int64_t bin_w = space_.bin_w(sheet_w), bin_h = space_.bin_h(int32_t(h));
  if (bin_w < last.least_w || bin_h < last.least_h || bin_w * bin_h < last.box_area) return 0;
  return int32_t(h);
}

// The least height at one width: first the tallest that would beat the best. Bottom-left lays
// the frames against the top, so the sheet that attempt gives is the least it finds; the other
// rules spread the frames over the bin and try lower heights, halving the range (with pot,
// every lower power of two) while it is more than a sixty-fourth of the height.
void Run::search_width(LastSheet* last, const std::vector<int32_t>& offered, int32_t sheet_w) {
  int32_t hi = tallest_better(*last, sheet_w);
  if (hi == 0 || !attempt(last, offered, sheet_w, hi)) return;
  if (rule_ == PlaceRule::kBottomLeft) return;
  if (space_.pot) {
    while ((hi = tallest_better(*last, sheet_w)) > 0 && attempt(last, offered, sheet_w, hi)) {
    }
    return;
  }
  const int64_t bin_w = space_.bin_w(sheet_w);
  int32_t lo = std::max(space_.sheet_h(last->least_h),
                        space_.sheet_h(int32_t((last->box_area + bin_w - 1) / bin_w)));
  while (hi - lo > std::max(1, hi >> kHeightToleranceShift)) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (attempt(last, offered, sheet_w, mid)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
}

// Tries sheets smaller than the best for the last sheet's items, offered in `offered`'s order,
// while the search has work left; `spots` are the layout's, in which the attempts place the
// items. `skip_limit`: the layout's sheet is this run's at the largest width already.
void Run::search(LastSheet* last, const std::vector<int32_t>& offered, bool skip_limit,
                 std::vector<Spot>* spots) {
  spots_.swap(*spots);
  for (int32_t w : widths_to_try(*last, skip_limit)) {
    if (*last->work_left <= 0) break;
    search_width(last, offered, w);
  }
  spots_.swap(*spots);
}

// A box's key in `order`; `turns`: it may be turned. Bottom-left lays a box that may turn on
// its longer side, so the height it takes in a row is its shorter side.
int64_t order_key(Order order, const BoxSize& b, bool turns) {
  switch (order) {
    case Order::kMaxSide:
      return std::max(b.w, b.h);
    case Order::kArea:
      return int64_t(b.w) * b.h;
    case Order::kHeight:
      return turns ? std::min(b.w, b.h) : b.h;
  }
  return 0;
}

// Sorts `items` in `order`, ties by index.
void sort_in(Order order, const Shared& shared, std::vector<int32_t>* items) {
  const auto key = [&](int32_t item) {
    const BoxSize& b = shared.boxes[size_t(item)];
    return order_key(order, b, shared.space.rotate && b.may_rotate);
  };
  std::sort(items->begin(), items->end(), [&](int32_t a, int32_t b) {
    const int64_t ka = key(a), kb = key(b);
    return ka != kb ? ka > kb : a < b;
  });
}

// The items without a kept place, in `order`.
std::vector<int32_t> free_items(const Shared& shared, Order order) {
  std::vector<int32_t> items;
  for (size_t i = 0; i < shared.kept.size(); ++i)
    if (shared.kept[i].sheet < 0) items.push_back(int32_t(i));
  sort_in(order, shared, &items);
  return items;
}

// When the layout's last sheet is a new one, packed at the largest size, packs its items again
// alone on smaller sheets, by every rule over every order in turn, and keeps the smallest sheet
// that holds them all, as long as `*work_left` lasts. With `to_beat`, looks only for sheets
// that would make the layout better than that one. `made_by`: the run that made the layout.
void shrink_last(const Shared& shared, const RunKind& made_by, const Layout* to_beat,
                 Layout* layout, int64_t* work_left) {
  if (layout->alone_last.empty()) return;
  if (to_beat && to_beat->sheets.size() < layout->sheets.size()) return;
  PackSheet* size = &layout->sheets.back();
  LastSheet last;
  last.items = layout->alone_last;
  last.sheet = int32_t(layout->sheets.size() - 1);
  last.best = *size;
  last.bound = area_of(*size);
  last.work_left = work_left;
  if (to_beat && to_beat->sheets.size() == layout->sheets.size())
    last.bound = std::min(last.bound, to_beat->area - (layout->area - area_of(*size)));
  const bool turning = shared.space.rotate;
  for (int32_t item : last.items) {
    const BoxSize& b = shared.boxes[size_t(item)];
    last.box_area += int64_t(b.w) * b.h;
    const bool turns = turning && b.may_rotate;
    last.least_w = std::max(last.least_w, turns ? std::min(b.w, b.h) : b.w);
    last.least_h = std::max(last.least_h, turns ? std::min(b.w, b.h) : b.h);
    last.best_spots.push_back(layout->spots[size_t(item)]);
  }

  std::array<std::vector<int32_t>, 3> offered;
  for (const RunKind& kind : kRuns) {
    if (*work_left <= 0) break;
    std::vector<int32_t>& in_order = offered[size_t(kind.order)];
    if (in_order.empty()) {
      in_order = last.items;
      sort_in(kind.order, shared, &in_order);
    }
    // Bottom-left at the largest width is what the run did, when it is the same.
    const bool same = kind.order == made_by.order && kind.rule == made_by.rule &&
                      kind.rule == PlaceRule::kBottomLeft;
    Run(shared, kind.rule).search(&last, in_order, same, &layout->spots);
  }
  for (size_t i = 0; i < last.items.size(); ++i)
    layout->spots[size_t(last.items[i])] = last.best_spots[i];
  layout->area += area_of(last.best) - area_of(*size);
  *size = last.best;
}

// No layout needs fewer sheets than the kept ones, nor than the boxes' area over the bin of the
// largest sheet.
size_t least_sheets(const Shared& shared) {
  const SheetSpace& space = shared.space;
  const int64_t bin = int64_t(space.bin_w(space.limit_w)) * space.bin_h(space.limit_h);
  int64_t area = 0;
  for (const BoxSize& b : shared.boxes) area += int64_t(b.w) * b.h;
  return std::max(shared.on.size(), size_t((area + bin - 1) / std::max<int64_t>(bin, 1)));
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

PackResult place_pack(const std::vector<PackItem>& items, const PackOptions& options) {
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

  shared.kept = place_standing_kept(items, space);
  for (size_t i = 0; i < items.size(); ++i) {
    const int32_t sheet = shared.kept[i].sheet;
    if (sheet < 0) continue;
    if (size_t(sheet) >= shared.on.size()) shared.on.resize(size_t(sheet) + 1);
    shared.on[size_t(sheet)].push_back(int32_t(i));
  }

  // The runs in turn until one needs no more sheets than any layout could (no other can be
  // better by more than its last sheet, and the search below makes that small); then the last
  // sheets made as small as the search finds, the best layouts first: the better the layout to
  // beat, the fewer sheet sizes the searches after it try. A last sheet with the same frames
  // as one searched already is not searched again (with every frame on one sheet, all are).
  const size_t least = least_sheets(shared);
  std::vector<std::pair<Layout, RunKind>> runs;
  std::array<std::vector<int32_t>, 3> todo;
  int64_t work = 0, last_work = 0;
  for (const RunKind& kind : kRuns) {
    std::vector<int32_t>& offered = todo[size_t(kind.order)];
    if (offered.empty()) offered = free_items(shared, kind.order);
    Run run(shared, kind.rule);
    runs.emplace_back(run.make(offered), kind);
    work += run.work();
    last_work += runs.back().first.last_work;
    if (offered.empty()) break;  // all kept: every run makes the same layout
    if (runs.back().first.sheets.size() <= least && work >= kLeastRunWork) break;
  }
  std::vector<size_t> ranked(runs.size());
  for (size_t i = 0; i < ranked.size(); ++i) ranked[i] = i;
  std::stable_sort(ranked.begin(), ranked.end(),
                   [&](size_t a, size_t b) { return runs[a].first.better_than(runs[b].first); });
  int64_t work_left = std::max(last_work * kSearchWorkFactor, kLeastSearchWork);
  size_t best = ranked[0];
  std::vector<std::vector<int32_t>> searched;  // the item sets of the last sheets searched
  for (size_t k = 0; k < ranked.size(); ++k) {
    auto& [layout, kind] = runs[ranked[k]];
    std::vector<int32_t> items = layout.alone_last;
    std::sort(items.begin(), items.end());
    if (std::find(searched.begin(), searched.end(), items) == searched.end()) {
      shrink_last(shared, kind, k == 0 ? nullptr : &runs[best].first, &layout, &work_left);
      searched.push_back(std::move(items));
    }
    const Layout& incumbent = runs[best].first;
    if (layout.better_than(incumbent) || (!incumbent.better_than(layout) && ranked[k] < best))
      best = ranked[k];  // equal layouts: the first run
  }
  return result_of(runs[best].first, shared);
}
