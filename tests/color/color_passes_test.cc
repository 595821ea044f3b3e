#include "color/color_passes.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/png_support.h"

namespace {

// An output image over a test's pixel vector.
struct Output {
  Rgba pixels;
  Image image{};
  explicit Output(const Rgba& start) : pixels(start) {
    image = Image{pixels.pixels.data(), pixels.width, pixels.height};
  }
  uint32_t at(int x, int y) const { return pixels.at(x, y); }
};

Image image_of(Rgba& rgba) {
  return Image{rgba.pixels.data(), rgba.width, rgba.height};
}

// The examples hold for both ways of making the passes: the walk, and the rules as they read.
using PassFunction = void (*)(Image*, const ColorPasses*);

class ColorPassesTest : public ::testing::TestWithParam<PassFunction> {
 protected:
  void run(Output& out, const ColorPasses& passes) { GetParam()(&out.image, &passes); }
};

INSTANTIATE_TEST_SUITE_P(WalkAndRule, ColorPassesTest,
                         ::testing::Values(pal_passes, pal_passes_plain),
                         [](const auto& info) { return info.index == 0 ? "Walk" : "Rule"; });

Palette palette_of(const std::vector<uint32_t>& colors) {
  Palette p{};
  for (uint32_t c : colors) p.colors[p.count++] = c;
  return p;
}

TEST_P(ColorPassesTest, ForceTakesTheNearestEntryAlphaStays) {
  Palette p = palette_of({pack(255, 0, 0, 9), pack(0, 0, 255, 9), pack(40, 40, 40, 9)});
  Rgba start(4, 1);
  start.set(0, 0, pack(200, 0, 100, 77));
  start.set(1, 0, pack(255, 0, 255, 255));  // as far from red as from blue: the lower index
  start.set(2, 0, pack(0, 0, 0, 0));        // transparent black goes to the nearest entry too
  start.set(3, 0, pack(0, 0, 250, 1));
  Output out(start);
  run(out, {&p, nullptr, nullptr});
  EXPECT_EQ(out.at(0, 0), pack(255, 0, 0, 77));
  EXPECT_EQ(out.at(1, 0), pack(255, 0, 0, 255));
  EXPECT_EQ(out.at(2, 0), pack(40, 40, 40, 0));
  EXPECT_EQ(out.at(3, 0), pack(0, 0, 255, 1));
}

TEST_P(ColorPassesTest, ReplaceTakesTheFirstMatchByRowThenColumnWithoutChaining) {
  // Column 0 maps A to B, column 1 maps B to C; row 2 maps A elsewhere (never reached).
  const uint32_t A = pack(10, 0, 0, 255), B = pack(20, 0, 0, 255), C = pack(30, 0, 0, 255),
                 D = pack(40, 0, 0, 255), black = pack(0, 0, 0, 255);
  Rgba rows(3, 3);
  rows.set(0, 0, B);
  rows.set(1, 0, C);
  rows.set(2, 0, pack(99, 99, 99, 254));  // "to" not opaque: the column takes no part
  rows.set(0, 1, A);
  rows.set(1, 1, B);
  rows.set(2, 1, D);
  rows.set(0, 2, black);
  rows.set(1, 2, A);
  rows.set(2, 2, pack(50, 0, 0, 200));
  Image replacement = image_of(rows);
  Rgba start(5, 1);
  start.set(0, 0, pack(10, 0, 0, 128));  // A at any alpha
  start.set(1, 0, B);
  start.set(2, 0, D);
  start.set(3, 0, 0);  // transparent black matches opaque black "from"
  start.set(4, 0, pack(50, 0, 0, 255));
  Output out(start);
  run(out, {nullptr, &replacement, nullptr});
  EXPECT_EQ(out.at(0, 0), pack(20, 0, 0, 128));
  EXPECT_EQ(out.at(1, 0), C);
  EXPECT_EQ(out.at(2, 0), D);
  EXPECT_EQ(out.at(3, 0), pack(20, 0, 0, 0));
  EXPECT_EQ(out.at(4, 0), pack(50, 0, 0, 255));
}

Rgba variant_image() {
  Rgba v(8, 16, pack(1, 2, 3, 255));
  for (int i = 0; i < 8; ++i) v.set(i, 0, pack(uint32_t(100 + i), 0, 0, 255));
  v.set(3, 0, pack(100, 0, 0, 255));  // colour 0 again: the lower index wins
  v.set(5, 0, pack(105, 0, 0, 128));  // not opaque: greys nothing, still stamped
  return v;
}

TEST_P(ColorPassesTest, VariantGreysAndStampsTheCorner) {
  Rgba vrgba = variant_image();
  Image variant = image_of(vrgba);
  Rgba start(9, 17, pack(100, 0, 0, 40));
  start.set(0, 1, pack(107, 0, 0, 255));
  start.set(0, 2, pack(105, 0, 0, 255));
  Output out(start);
  run(out, {nullptr, nullptr, &variant});
  EXPECT_EQ(out.at(0, 0), pack(240, 240, 240, 40));
  EXPECT_EQ(out.at(0, 1), pack(16, 16, 16, 255));
  EXPECT_EQ(out.at(0, 2), pack(105, 0, 0, 255));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(out.at(1 + x, 1 + y), vrgba.at(x, y));
  EXPECT_EQ(out.at(8, 0), pack(240, 240, 240, 40));  // above the stamp
}

}  // namespace
