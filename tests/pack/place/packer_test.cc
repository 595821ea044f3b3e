// pack_frames' layouts checked against what a layout must be (every frame inside its sheet,
// apart from the others by the padding, sheets no larger than their frames need), its kept
// places, and the frames that fit no sheet.
#include "pack/place/packer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "pack/place/max_rects.h"
#include "support/seeded_random.h"

namespace {

// `n` frames of random sizes in lo..hi, as trimmed sprites are.
std::vector<PackItem> random_items(uint64_t seed, int n, int lo, int hi) {
  SeededRandom random(seed);
  std::vector<PackItem> items(static_cast<size_t>(n));
  for (PackItem& item : items) {
    item.w = lo + random.below(hi - lo + 1);
    item.h = lo + random.below(hi - lo + 1);
  }
  return items;
}

int32_t pow2_at_least(int32_t v) {
  int32_t p = 1;
  while (p < v) p *= 2;
  return p;
}

bool is_pow2(int32_t v) {
  return v > 0 && (v & (v - 1)) == 0;
}

struct Foot {  // a frame's extruded footprint on its sheet
  int32_t sheet, x, y, w, h;
};

Foot foot_of(const PackItem& item, const PackPlace& place, const PackOptions& o) {
  const int32_t w = place.rotated ? item.h : item.w, h = place.rotated ? item.w : item.h;
  return {place.sheet, place.x - o.extrude, place.y - o.extrude, w + 2 * o.extrude,
          h + 2 * o.extrude};
}

// What is wrong with `result` as a layout of `items` under `o`, or "".
std::string layout_faults(const std::vector<PackItem>& items, const PackOptions& o,
                          const PackResult& result) {
  std::ostringstream faults;
  if (result.too_large != -1) faults << "too_large " << result.too_large << "; ";
  if (result.places.size() != items.size()) return faults.str() + "a place per item missing";
  const int32_t limit_w = o.pot ? pow2_at_least(o.max_w + 1) / 2 : o.max_w;
  const int32_t limit_h = o.pot ? pow2_at_least(o.max_h + 1) / 2 : o.max_h;
  std::vector<std::vector<Foot>> on(result.sheets.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const PackPlace& p = result.places[i];
    if (p.sheet < 0 || size_t(p.sheet) >= result.sheets.size()) {
      faults << "item " << i << " on sheet " << p.sheet << "; ";
      continue;
    }
    if (p.rotated && !o.rotate) faults << "item " << i << " turned; ";
    const Foot f = foot_of(items[i], p, o);
    const PackSheet& s = result.sheets[size_t(p.sheet)];
    if (f.x < o.border || f.y < o.border || f.x + f.w > s.width - o.border ||
        f.y + f.h > s.height - o.border)
      faults << "item " << i << " outside its sheet or border; ";
    if (o.reserve_corner && f.x + f.w > s.width - 8 && f.y + f.h > s.height - 16)
      faults << "item " << i << " in the reserved corner; ";
    on[size_t(p.sheet)].push_back(f);
  }
  for (size_t s = 0; s < on.size(); ++s) {
    const PackSheet& sheet = result.sheets[s];
    if (sheet.width > limit_w || sheet.height > limit_h) faults << "sheet " << s << " too big; ";
    if (o.pot && (!is_pow2(sheet.width) || !is_pow2(sheet.height)))
      faults << "sheet " << s << " not powers of two; ";
    if (o.reserve_corner && (sheet.width < 9 || sheet.height < 17))
      faults << "sheet " << s << " below 9 x 17; ";
    // No larger than its frames need: the reserved corner may add up to 8 across or 16 down.
    int32_t need_w = 1, need_h = 1;
    for (const Foot& f : on[s]) {
      need_w = std::max(need_w, f.x + f.w + o.border);
      need_h = std::max(need_h, f.y + f.h + o.border);
    }
    const int32_t room_w = o.reserve_corner ? 8 : 0, room_h = o.reserve_corner ? 16 : 0;
    const int32_t most_w = o.pot ? pow2_at_least(need_w + room_w) : need_w + room_w;
    const int32_t most_h = o.pot ? pow2_at_least(need_h + room_h) : need_h + room_h;
    if (sheet.width > std::max(most_w, o.reserve_corner ? 9 : 1) ||
        sheet.height > std::max(most_h, o.reserve_corner ? 17 : 1))
      faults << "sheet " << s << " " << sheet.width << " x " << sheet.height
             << " larger than its frames need; ";
    if (!o.reserve_corner && !o.pot && (sheet.width != need_w || sheet.height != need_h))
      faults << "sheet " << s << " not its frames' extent; ";
    for (size_t a = 0; a < on[s].size(); ++a) {
      for (size_t b = a + 1; b < on[s].size(); ++b) {
        const Foot &f = on[s][a], &g = on[s][b];
        if (f.x < g.x + g.w + o.padding && g.x < f.x + f.w + o.padding &&
            f.y < g.y + g.h + o.padding && g.y < f.y + f.h + o.padding)
          faults << "two frames on sheet " << s << " closer than the padding; ";
      }
    }
  }
  return faults.str();
}

int64_t sheet_area(const PackResult& r) {
  int64_t area = 0;
  for (const PackSheet& s : r.sheets) area += int64_t(s.width) * s.height;
  return area;
}

bool same_layout(const PackResult& a, const PackResult& b) {
  if (a.too_large != b.too_large || a.places.size() != b.places.size() ||
      a.sheets.size() != b.sheets.size())
    return false;
  for (size_t i = 0; i < a.places.size(); ++i) {
    const PackPlace &p = a.places[i], &q = b.places[i];
    if (p.sheet != q.sheet || p.x != q.x || p.y != q.y || p.rotated != q.rotated ||
        p.kept != q.kept)
      return false;
  }
  for (size_t s = 0; s < a.sheets.size(); ++s)
    if (a.sheets[s].width != b.sheets[s].width || a.sheets[s].height != b.sheets[s].height)
      return false;
  return true;
}

struct OptionCase {
  const char* name;
  PackOptions options;
};

PackOptions with(int32_t max_w, int32_t max_h, int32_t padding, int32_t border, int32_t extrude,
                 bool rotate, bool pot, bool corner) {
  PackOptions o;
  o.max_w = max_w;
  o.max_h = max_h;
  o.padding = padding;
  o.border = border;
  o.extrude = extrude;
  o.rotate = rotate;
  o.pot = pot;
  o.reserve_corner = corner;
  return o;
}

const OptionCase kOptionCases[] = {
    {"plain", with(512, 512, 0, 0, 0, false, false, false)},
    {"padding", with(512, 512, 3, 0, 0, false, false, false)},
    {"border", with(512, 384, 0, 5, 0, false, false, false)},
    {"extrude", with(512, 512, 0, 0, 2, false, false, false)},
    {"all the room", with(600, 500, 2, 3, 1, false, false, false)},
    {"rotate", with(512, 512, 1, 0, 0, true, false, false)},
    {"powers of two", with(700, 600, 1, 1, 0, false, true, false)},
    {"reserved corner", with(512, 512, 0, 0, 0, false, false, true)},
    {"reserved corner and border", with(512, 512, 2, 4, 1, true, true, true)},
    {"narrow sheets", with(160, 2048, 1, 0, 0, true, false, false)},
};

// Sets from a handful to several sheets' worth, including frames as big as a sheet allows.
TEST(PackFrames, LayoutsKeepEveryRuleOnRandomSets) {
  for (const OptionCase& c : kOptionCases) {
    for (int n : {1, 7, 60, 400}) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << n << " items");
      std::vector<PackItem> items = random_items(uint64_t(n) * 17 + 3, n, 1, 100);
      if (n == 60) items[5] = {140, 7};  // long and thin
      const PackResult result = place_pack(items, c.options);
      EXPECT_EQ(layout_faults(items, c.options, result), "");
      for (const PackPlace& p : result.places) EXPECT_FALSE(p.kept);
    }
  }
}

// A frame that just fits a sheet with its border, extrusion and reserved corner gets a sheet
// of its own, as high as the limit and as wide as the corner beside it needs.
TEST(PackFrames, FrameAsLargeAsTheSheetAllows) {
  PackOptions o = with(300, 200, 4, 3, 2, false, false, true);
  const std::vector<PackItem> items = {{300 - 6 - 4 - 8, 200 - 6 - 4}, {10, 10}};
  const PackResult result = place_pack(items, o);
  ASSERT_EQ(layout_faults(items, o, result), "");
  EXPECT_EQ(result.places[0].x, 5);
  EXPECT_EQ(result.places[0].y, 5);
  EXPECT_EQ(result.sheets[0].width, 3 + 286 + 8);
  EXPECT_EQ(result.sheets[0].height, 200);
}

// A few small frames make a small sheet, not one at the size limit.
TEST(PackFrames, SmallSetsMakeSmallSheets) {
  struct Case {
    const char* name;
    std::vector<PackItem> items;
    PackOptions options;
    int32_t width, height;  // 0: only the area bound below
  };
  const Case cases[] = {
      {"one frame", {{30, 20}}, with(2048, 2048, 5, 0, 0, false, false, false), 30, 20},
      {"one frame, border and extrusion",
       {{30, 20}},
       with(2048, 2048, 5, 2, 1, false, false, false),
       36,
       26},
      {"one frame, powers of two",
       {{30, 20}},
       with(2048, 2048, 0, 0, 0, false, true, false),
       32,
       32},
      {"one frame, reserved corner",
       {{30, 20}},
       with(2048, 2048, 0, 0, 0, false, false, true),
       38,
       20},
      {"one tiny frame, reserved corner",
       {{1, 1}},
       with(2048, 2048, 0, 0, 0, false, false, true),
       9,
       17},
      {"four squares",
       {{32, 32}, {32, 32}, {32, 32}, {32, 32}},
       with(2048, 2048, 0, 0, 0, false, false, false),
       0,
       0},
      {"four squares, powers of two",
       {{32, 32}, {32, 32}, {32, 32}, {32, 32}},
       with(2048, 2048, 0, 0, 0, false, true, false),
       0,
       0},
      {"a row of six",
       {{10, 40}, {10, 40}, {10, 40}, {10, 40}, {10, 40}, {10, 40}},
       with(2048, 2048, 0, 0, 0, false, false, false),
       0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PackResult result = place_pack(c.items, c.options);
    ASSERT_EQ(layout_faults(c.items, c.options, result), "");
    ASSERT_EQ(result.sheets.size(), 1u);
    if (c.width) {
      EXPECT_EQ(result.sheets[0].width, c.width);
      EXPECT_EQ(result.sheets[0].height, c.height);
    } else {
      int64_t area = 0;
      for (const PackItem& item : c.items) area += int64_t(item.w) * item.h;
      EXPECT_EQ(sheet_area(result), area);  // these tile their sheet exactly
    }
  }
}

// A dozen or a few dozen random sprites fill their one sheet to nine tenths (packed on the
// largest sheet and cut down to their box they fill it to three quarters).
TEST(PackFrames, RandomSmallSetsFillTheirSheet) {
  const PackOptions o;
  for (int n : {12, 30}) {
    for (uint64_t seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(testing::Message() << n << " items, seed " << seed);
      const std::vector<PackItem> items = random_items(seed * 7 + uint64_t(n), n, 8, 128);
      const PackResult result = place_pack(items, o);
      ASSERT_EQ(layout_faults(items, o, result), "");
      ASSERT_EQ(result.sheets.size(), 1u);
      int64_t area = 0;
      for (const PackItem& item : items) area += int64_t(item.w) * item.h;
      EXPECT_GT(double(area) / double(sheet_area(result)), 0.88);
    }
  }
}

// Many random sprites: the sheets before the last are nearly full, the last is as small as
// its frames allow, nearly.
TEST(PackFrames, OccupancyOfAFullRun) {
  const std::vector<PackItem> items = random_items(5, 3000, 8, 128);
  const PackOptions o = with(2048, 2048, 0, 0, 0, false, false, false);
  const PackResult result = place_pack(items, o);
  ASSERT_EQ(layout_faults(items, o, result), "");
  int64_t area = 0;
  for (const PackItem& item : items) area += int64_t(item.w) * item.h;
  EXPECT_EQ(result.sheets.size(), size_t((area + 2048 * 2048 - 1) / (2048 * 2048)));
  EXPECT_GT(double(area) / double(sheet_area(result)), 0.97);
}

// The sheets that MaxRects by one rule needs for `items` in the order given: each sheet at
// the limit takes every frame that still fits, in turn (boxes and bin grown by the padding).
size_t sheets_by_one_rule(const std::vector<PackItem>& items, const PackOptions& o,
                          PlaceRule rule) {
  std::vector<PackItem> todo = items;
  size_t sheets = 0;
  MaxRectsBin bin;
  while (!todo.empty()) {
    ++sheets;
    bin.reset(o.max_w + o.padding, o.max_h + o.padding, 1, rule == PlaceRule::kContact);
    std::vector<PackItem> left;
    for (const PackItem& item : todo) {
      const int32_t w = item.w + o.padding, h = item.h + o.padding;
      BinPlace at;
      if (!bin.find(w, h, o.rotate, rule, &at)) {
        left.push_back(item);
        continue;
      }
      bin.occupy(at.rotated ? BinRect{at.x, at.y, h, w} : BinRect{at.x, at.y, w, h});
    }
    if (left.size() == todo.size()) return SIZE_MAX;
    todo = std::move(left);
  }
  return sheets;
}

// However early the packer stops trying rules, it never needs more sheets than MaxRects by
// its best rule over the frames by longer side, by area or by height (the sets below include
// ones where bottom-left by height needs a sheet more than another rule, and some that
// several rules fit into as few sheets as the frames' area allows).
TEST(PackFrames, NoMoreSheetsThanTheBestRule) {
  struct Case {
    uint64_t seed;
    int n, lo, hi;
    PackOptions options;
  };
  const Case cases[] = {
      {1, 1000, 8, 128, with(512, 512, 0, 0, 0, true, false, false)},
      {2, 1000, 8, 128, with(512, 512, 0, 0, 0, true, false, false)},
      {2, 1000, 30, 400, with(2048, 2048, 2, 0, 0, false, false, false)},
      {3, 100, 30, 300, with(512, 512, 0, 0, 0, false, false, false)},
      {5, 300, 8, 128, with(512, 512, 2, 0, 0, false, false, false)},
      {7, 1000, 8, 128, with(1024, 1024, 1, 0, 0, false, false, false)},
      {9, 2000, 1, 64, with(256, 256, 0, 0, 0, false, false, false)},
  };
  const PlaceRule rules[] = {PlaceRule::kShortSide, PlaceRule::kLongSide, PlaceRule::kArea,
                             PlaceRule::kBottomLeft, PlaceRule::kContact};
  const auto longer = [](const PackItem& i) { return int64_t(std::max(i.w, i.h)); };
  const auto area = [](const PackItem& i) { return int64_t(i.w) * i.h; };
  const auto height = [](const PackItem& i) { return int64_t(i.h); };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed << ", " << c.n << " items");
    const std::vector<PackItem> items = random_items(c.seed, c.n, c.lo, c.hi);
    const PackResult result = place_pack(items, c.options);
    ASSERT_EQ(layout_faults(items, c.options, result), "");
    size_t fewest = SIZE_MAX;
    for (const auto& key : {+longer, +area, +height}) {
      std::vector<PackItem> in_order = items;
      std::stable_sort(in_order.begin(), in_order.end(),
                       [&](const PackItem& a, const PackItem& b) { return key(a) > key(b); });
      for (PlaceRule rule : rules)
        fewest = std::min(fewest, sheets_by_one_rule(in_order, c.options, rule));
    }
    EXPECT_LE(result.sheets.size(), fewest);
  }
}

// Same items, same layout: twice in a row, and after packing other items in between.
TEST(PackFrames, DependsOnlyOnTheItemsAndOptions) {
  const PackOptions o = with(512, 512, 1, 1, 1, true, false, true);
  const std::vector<PackItem> items = random_items(9, 500, 4, 90);
  const PackResult first = place_pack(items, o);
  ASSERT_EQ(layout_faults(items, o, first), "");
  place_pack(random_items(10, 300, 1, 200), with(1024, 256, 0, 2, 0, false, true, false));
  EXPECT_TRUE(same_layout(place_pack(items, o), first));
  std::vector<PackItem> unkept = items;  // places to keep, but has_kept off
  for (size_t i = 0; i < unkept.size(); ++i) {
    unkept[i].kept_sheet = int32_t(i % 3);
    unkept[i].kept_x = int32_t(i);
    unkept[i].kept_rotated = true;
  }
  EXPECT_TRUE(same_layout(place_pack(unkept, o), first));
}

// Every item keeps the place `before` gave it.
std::vector<PackItem> keeping(std::vector<PackItem> items, const PackResult& before) {
  for (size_t i = 0; i < items.size(); ++i) {
    const PackPlace& p = before.places[i];
    items[i].has_kept = true;
    items[i].kept_sheet = p.sheet;
    items[i].kept_x = p.x;
    items[i].kept_y = p.y;
    items[i].kept_rotated = p.rotated;
  }
  return items;
}

void expect_kept(const PackPlace& now, const PackPlace& before) {
  EXPECT_TRUE(now.kept);
  EXPECT_EQ(now.sheet, before.sheet);
  EXPECT_EQ(now.x, before.x);
  EXPECT_EQ(now.y, before.y);
  EXPECT_EQ(now.rotated, before.rotated);
}

// One item added, removed or resized after a run: every other item keeps its place, and only
// the changed one is placed anew (a resized one has no place to keep).
TEST(PackFrames, OneChangeMovesOnlyTheChangedItem) {
  const PackOptions o = with(1024, 1024, 2, 1, 1, true, false, true);
  const std::vector<PackItem> corpus = random_items(21, 300, 8, 128);
  const PackResult before = place_pack(corpus, o);
  ASSERT_EQ(layout_faults(corpus, o, before), "");
  ASSERT_GE(before.sheets.size(), 2u);
  const std::vector<PackItem> kept = keeping(corpus, before);

  enum Change { kAdd, kAddLarge, kRemove, kGrow, kShrink };
  for (Change change : {kAdd, kAddLarge, kRemove, kGrow, kShrink}) {
    for (size_t at : {size_t(0), size_t(137), size_t(299)}) {
      SCOPED_TRACE(testing::Message() << "change " << change << " at " << at);
      std::vector<PackItem> items = kept;
      std::vector<size_t> from;  // the index in `before` of each item, or SIZE_MAX
      for (size_t i = 0; i < items.size(); ++i) from.push_back(i);
      if (change == kAdd || change == kAddLarge) {
        items.insert(items.begin() + std::ptrdiff_t(at),
                     change == kAdd ? PackItem{20, 30} : PackItem{900, 700});
        from.insert(from.begin() + std::ptrdiff_t(at), SIZE_MAX);
      } else if (change == kRemove) {
        items.erase(items.begin() + std::ptrdiff_t(at));
        from.erase(from.begin() + std::ptrdiff_t(at));
      } else {
        items[at] = {change == kGrow ? corpus[at].w + 20 : corpus[at].w / 2, corpus[at].h};
        from[at] = SIZE_MAX;
      }
      const PackResult after = place_pack(items, o);
      ASSERT_EQ(layout_faults(items, o, after), "");
      for (size_t i = 0; i < items.size(); ++i) {
        if (from[i] == SIZE_MAX) {
          EXPECT_FALSE(after.places[i].kept);
        } else {
          expect_kept(after.places[i], before.places[from[i]]);
        }
      }
      // The new item goes into the room on the kept sheets when it fits there.
      if (change == kAdd) {
        EXPECT_EQ(after.sheets.size(), before.sheets.size());
      }
    }
  }
}

// Kept places that the present options or an earlier item's kept place rule out are placed
// anew; the others stay.
TEST(PackFrames, KeptPlacesThatNoLongerStandAreMoved) {
  struct Case {
    const char* name;
    PackOptions options;
    std::vector<PackItem> items;
    std::vector<bool> kept;
  };
  const PackOptions plain = with(256, 256, 0, 0, 0, false, false, false);
  const PackOptions padded = with(256, 256, 2, 0, 0, false, false, false);
  const PackOptions bordered = with(256, 256, 0, 4, 1, false, false, false);
  const PackOptions turning = with(256, 256, 0, 0, 0, true, false, false);
  const PackOptions corner = with(256, 256, 0, 0, 0, false, false, true);
  const PackOptions small_pot = with(200, 256, 0, 0, 0, false, true, false);
  const Case cases[] = {
      {"apart", plain, {{10, 10, true, 0, 0, 0}, {10, 10, true, 0, 10, 0}}, {true, true}},
      {"overlapping: the earlier stays",
       plain,
       {{10, 10, true, 0, 0, 0}, {10, 10, true, 0, 5, 5}},
       {true, false}},
      {"same place on other sheets",
       plain,
       {{10, 10, true, 0, 0, 0}, {10, 10, true, 1, 0, 0}},
       {true, true}},
      {"touching, but padding now",
       padded,
       {{10, 10, true, 0, 0, 0}, {10, 10, true, 0, 10, 0}, {10, 10, true, 0, 12, 12}},
       {true, false, true}},
      {"past the limit", plain, {{10, 10, true, 0, 250, 0}}, {false}},
      {"negative", plain, {{10, 10, true, 0, -1, 0}}, {false}},
      {"inside the border",
       bordered,
       {{10, 10, true, 0, 4, 5}, {10, 10, true, 0, 5, 20}},
       {false, true}},
      {"past the border at the far side", bordered, {{10, 10, true, 0, 242, 241}}, {false}},
      {"turned, not allowed now", plain, {{10, 20, true, 0, 0, 0, true}}, {false}},
      {"turned, allowed", turning, {{10, 20, true, 0, 0, 0, true}}, {true}},
      {"in the reserved corner", corner, {{10, 10, true, 0, 240, 240}}, {false}},
      {"beside the reserved corner", corner, {{10, 10, true, 0, 238, 240}}, {true}},
      {"past a power of two limit", small_pot, {{10, 10, true, 0, 120, 0}}, {false}},
      {"sheet index out of range",
       plain,
       {{10, 10, true, -1, 0, 0}, {10, 10, true, kMaxKeptSheet, 0, 0}},
       {false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PackResult result = place_pack(c.items, c.options);
    ASSERT_EQ(layout_faults(c.items, c.options, result), "");
    for (size_t i = 0; i < c.items.size(); ++i) {
      const PackItem& item = c.items[i];
      const PackPlace& p = result.places[i];
      EXPECT_EQ(p.kept, c.kept[i]) << "item " << i;
      if (c.kept[i]) {
        EXPECT_EQ(p.sheet, item.kept_sheet);
        EXPECT_EQ(p.x, item.kept_x);
        EXPECT_EQ(p.y, item.kept_y);
        EXPECT_EQ(p.rotated, item.kept_rotated);
      }
    }
  }
}

// Kept sheets keep their indexes: a sheet left without frames between kept ones is still
// there, as small as allowed, and new frames go into the room of the kept sheets, the empty
// one too, before any new sheet.
TEST(PackFrames, KeptSheetIndexesStay) {
  const PackOptions o = with(256, 256, 0, 0, 0, false, false, true);
  std::vector<PackItem> items = {{100, 100, true, 0, 0, 0}, {100, 100, true, 2, 0, 0}};
  PackResult result = place_pack(items, o);
  ASSERT_EQ(layout_faults(items, o, result), "");
  ASSERT_EQ(result.sheets.size(), 3u);
  EXPECT_EQ(result.sheets[1].width, 9);
  EXPECT_EQ(result.sheets[1].height, 17);
  EXPECT_EQ(result.places[1].sheet, 2);

  items.push_back({50, 50});    // beside the first kept frame
  items.push_back({200, 200});  // beside none: on the empty sheet
  result = place_pack(items, o);
  ASSERT_EQ(layout_faults(items, o, result), "");
  EXPECT_EQ(result.sheets.size(), 3u);
  EXPECT_EQ(result.places[2].sheet, 0);
  EXPECT_LE(result.sheets[0].width, 150 + 8);  // it grew for the new frame, no more
  EXPECT_EQ(result.places[3].sheet, 1);

  items.push_back({200, 200});  // room nowhere: a new sheet after them
  result = place_pack(items, o);
  ASSERT_EQ(layout_faults(items, o, result), "");
  ASSERT_EQ(result.sheets.size(), 4u);
  EXPECT_EQ(result.places[4].sheet, 3);
}

// A new frame goes into a hole among the kept frames of a sheet before it goes past them,
// although at the largest size every rule would put it beside them: the sheet keeps its size.
TEST(PackFrames, NewFramesFillKeptSheetsWithinTheirSize) {
  const PackOptions o = with(256, 130, 0, 0, 0, false, false, false);
  const std::vector<PackItem> items = {
      {200, 60, true, 0, 0, 0}, {60, 60, true, 0, 0, 60}, {50, 50}};
  const PackResult result = place_pack(items, o);
  ASSERT_EQ(layout_faults(items, o, result), "");
  ASSERT_EQ(result.sheets.size(), 1u);
  EXPECT_EQ(result.sheets[0].width, 200);
  EXPECT_EQ(result.sheets[0].height, 120);
}

// The first item that fits no empty sheet, even turned where allowed, is reported alone.
TEST(PackFrames, FrameTooLargeForAnySheet) {
  struct Case {
    const char* name;
    PackOptions options;
    std::vector<PackItem> items;
    int32_t too_large;
  };
  const Case cases[] = {
      {"fits exactly", with(64, 32, 0, 0, 0, false, false, false), {{64, 32}}, -1},
      {"one too wide", with(64, 32, 0, 0, 0, false, false, false), {{8, 8}, {65, 32}, {99, 9}}, 1},
      {"fits turned only", with(64, 32, 0, 0, 0, true, false, false), {{32, 64}}, -1},
      {"turned, not allowed", with(64, 32, 0, 0, 0, false, false, false), {{32, 64}}, 0},
      {"border", with(64, 32, 0, 2, 0, false, false, false), {{61, 28}}, 0},
      {"extrusion", with(64, 32, 0, 0, 1, false, false, false), {{63, 30}}, 0},
      {"padding needs no room at the edge",
       with(64, 32, 9, 0, 0, false, false, false),
       {{64, 32}},
       -1},
      {"power of two limit", with(100, 100, 0, 0, 0, false, true, false), {{65, 10}}, 0},
      {"reserved corner, full size", with(64, 32, 0, 0, 0, false, false, true), {{64, 32}}, 0},
      {"reserved corner, beside it", with(64, 32, 0, 0, 0, false, false, true), {{56, 32}}, -1},
      {"reserved corner, above it", with(64, 32, 0, 0, 0, false, false, true), {{64, 16}}, -1},
      {"reserved corner, sheet too small", with(8, 100, 0, 0, 0, false, false, true), {{1, 1}}, 0},
      {"no size", with(64, 32, 0, 0, 0, false, false, false), {{0, 5}}, 0},
      {"limit past 16384 is 16384",
       with(20000, 64, 0, 0, 0, false, false, false),
       {{16384, 8}, {16385, 8}},
       1},
      {"negative border is none", with(64, 32, 0, -3, 0, false, false, false), {{65, 32}}, 0},
      {"huge", with(64, 32, 0, 0, 16384, false, false, false), {{INT32_MAX, 1}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PackResult result = place_pack(c.items, c.options);
    EXPECT_EQ(result.too_large, c.too_large);
    if (c.too_large < 0) {
      EXPECT_EQ(layout_faults(c.items, c.options, result), "");
    } else {
      EXPECT_TRUE(result.places.empty());
      EXPECT_TRUE(result.sheets.empty());
    }
  }
}

TEST(PackFrames, NoItemsNoSheets) {
  const PackResult result = place_pack({}, PackOptions{});
  EXPECT_EQ(result.too_large, -1);
  EXPECT_TRUE(result.places.empty());
  EXPECT_TRUE(result.sheets.empty());
}

}  // namespace
