// The bin against a bitmap of the same small bin: its free rectangles are exactly the maximal
// empty ones, and it finds a place exactly when some place is empty.
#include "pack/place/max_rects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "support/seeded_random.h"

namespace {

constexpr int kW = 23, kH = 17;

struct Bitmap {
  bool used[kH][kW] = {};

  void take(const BinRect& r) {
    for (int y = std::max(r.y, 0); y < std::min(r.y + r.h, kH); ++y)
      for (int x = std::max(r.x, 0); x < std::min(r.x + r.w, kW); ++x) used[y][x] = true;
  }
  bool empty(int x, int y, int w, int h) const {
    if (x < 0 || y < 0 || x + w > kW || y + h > kH) return false;
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i)
        if (used[j][i]) return false;
    return true;
  }
  bool fits_somewhere(int w, int h) const {
    for (int y = 0; y + h <= kH; ++y)
      for (int x = 0; x + w <= kW; ++x)
        if (empty(x, y, w, h)) return true;
    return false;
  }
  // Every empty rectangle that cannot grow by a pixel on any side, at least `least` on each
  // side. For each top-left corner and height only the widest empty one can be.
  std::vector<std::tuple<int, int, int, int>> maximal(int least) const {
    int right[kH + 1][kW + 1] = {}, down[kH + 1][kW + 1] = {};  // empty run lengths
    for (int y = kH - 1; y >= 0; --y)
      for (int x = kW - 1; x >= 0; --x) {
        right[y][x] = used[y][x] ? 0 : right[y][x + 1] + 1;
        down[y][x] = used[y][x] ? 0 : down[y + 1][x] + 1;
      }
    std::vector<std::tuple<int, int, int, int>> out;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        int w = kW;
        for (int h = 1; y + h <= kH && right[y + h - 1][x] > 0; ++h) {
          w = std::min(w, right[y + h - 1][x]);
          const bool grows = (x > 0 && down[y][x - 1] >= h) || (y > 0 && right[y - 1][x] >= w) ||
                             right[y + h][x] >= w;
          if (!grows && w >= least && h >= least) out.emplace_back(x, y, w, h);
        }
      }
    std::sort(out.begin(), out.end());
    return out;
  }
};

std::vector<std::tuple<int, int, int, int>> free_of(const MaxRectsBin& bin) {
  std::vector<std::tuple<int, int, int, int>> out;
  for (const BinRect& r : bin.free_rects()) out.emplace_back(r.x, r.y, r.w, r.h);
  std::sort(out.begin(), out.end());
  return out;
}

const PlaceRule kAllRules[] = {PlaceRule::kShortSide, PlaceRule::kLongSide, PlaceRule::kArea,
                               PlaceRule::kBottomLeft, PlaceRule::kContact};

// Obstacles anywhere (some past the edges), then boxes placed by each rule until none fits.
TEST(MaxRectsBin, FreeRectanglesAreTheMaximalEmptyOnesAndFindAgreesWithTheBitmap) {
  for (int least : {1, 3}) {
    for (PlaceRule rule : kAllRules) {
      for (uint64_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(testing::Message()
                     << "least " << least << " rule " << int(rule) << " seed " << seed);
        SeededRandom random(seed);
        MaxRectsBin bin;
        bin.reset(kW, kH, least, rule == PlaceRule::kContact);
        Bitmap bitmap;
        for (int i = 0; i < 3; ++i) {
          const BinRect obstacle{random.below(kW + 4) - 2, random.below(kH + 4) - 2,
                                 1 + random.below(8), 1 + random.below(6)};
          bin.block(obstacle);
          bitmap.take(obstacle);
          ASSERT_EQ(free_of(bin), bitmap.maximal(least));
        }
        for (int i = 0; i < 60; ++i) {
          const int w = least + random.below(7), h = least + random.below(7);
          const bool rotate = random.below(2) == 1;
          BinPlace at;
          const bool found = bin.find(w, h, rotate, rule, &at);
          ASSERT_EQ(found, bitmap.fits_somewhere(w, h) || (rotate && bitmap.fits_somewhere(h, w)))
              << w << " x " << h << (rotate ? " or turned" : "");
          if (!found) continue;
          ASSERT_TRUE(rotate || !at.rotated);
          const BinRect box{at.x, at.y, at.rotated ? h : w, at.rotated ? w : h};
          ASSERT_TRUE(bitmap.empty(box.x, box.y, box.w, box.h));
          bin.occupy(box);
          bitmap.take(box);
          ASSERT_EQ(free_of(bin), bitmap.maximal(least));
        }
      }
    }
  }
}

// Each rule on a bin where its choice differs from the others': a 10 x 10 bin with the
// top-left 4 x 6 taken leaves two free rectangles, 6 x 10 on the right and 10 x 4 below.
TEST(MaxRectsBin, EachRuleChoosesByItsMeasure) {
  struct Case {
    PlaceRule rule;
    int w, h;
    int x, y;
  };
  const Case cases[] = {
      {PlaceRule::kShortSide, 6, 3, 4, 0},   // the right leaves 0 across, below leaves 1
      {PlaceRule::kLongSide, 6, 3, 0, 6},    // below leaves at most 4, the right 7
      {PlaceRule::kArea, 3, 3, 0, 6},        // below is 40, the right 60
      {PlaceRule::kBottomLeft, 3, 3, 4, 0},  // bottom edge at 3 on the right, 9 below
      {PlaceRule::kContact, 4, 4, 0, 6},     // 12 touching below (the bin's edges, the taken
                                             // box's bottom), 8 on the right
      {PlaceRule::kContact, 6, 4, 4, 0},     // 14 either way: the higher
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rule " << int(c.rule) << " " << c.w << " x " << c.h);
    MaxRectsBin bin;
    bin.reset(10, 10, 1, c.rule == PlaceRule::kContact);
    bin.occupy({0, 0, 4, 6});
    BinPlace at;
    ASSERT_TRUE(bin.find(c.w, c.h, false, c.rule, &at));
    EXPECT_EQ(at.x, c.x);
    EXPECT_EQ(at.y, c.y);
  }
}

}  // namespace
