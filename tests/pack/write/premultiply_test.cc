/*
 * Runs write_premultiply in place on hand-picked pixels and on all 65536 pairs of a channel value
 * and an alpha, and compares each result with the channel times alpha over 255, rounded to the
 * nearest whole number. The Image only points at the picture's pixels, so results are read from
 * the picture.
 */
#include "pack/write/premultiply.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

#include "support/png_support.h"

namespace {

TEST(Premultiply, EachChannelTimesAlphaRounded) {
  const struct {
    uint32_t before, after;
  } cases[] = {
      {pack(255, 255, 255, 255), pack(255, 255, 255, 255)},
      {pack(200, 100, 50, 128), pack(100, 50, 25, 128)},  // 100.39, 50.2, 25.1
      {pack(255, 1, 3, 1), pack(1, 0, 0, 1)},             // 1, 0.004, 0.012
      {pack(128, 255, 0, 127), pack(64, 127, 0, 127)},    // 63.75, 127
      {pack(1, 255, 3, 128), pack(1, 128, 2, 128)},       // 0.502, 128.0, 1.506
      {pack(9, 9, 9, 0), pack(0, 0, 0, 0)},
  };
  Rgba picture(int(std::size(cases)), 1);
  for (size_t i = 0; i < std::size(cases); ++i) picture.set(int(i), 0, cases[i].before);
  Image image{picture.pixels.data(), picture.width, picture.height};
  write_premultiply(&image);
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(picture.at(int(i), 0), cases[i].after) << i;
}

// Every channel and alpha against the rule in floating point.
TEST(Premultiply, RoundsAsTheRuleReads) {
  Rgba picture(256, 256);
  for (int a = 0; a < 256; ++a)
    for (int c = 0; c < 256; ++c) picture.set(c, a, pack(uint32_t(c), 0, 0, uint32_t(a)));
  Image image{picture.pixels.data(), 256, 256};
  write_premultiply(&image);
  for (int a = 0; a < 256; ++a) {
    for (int c = 0; c < 256; ++c) {
      // Adding 0.5 before the floor rounds to nearest: 3 * 128 / 255 is 1.506 and gives 2. Exact
      // halves cannot occur, as 255 is odd.
      const uint32_t want = uint32_t(std::floor(c * a / 255.0 + 0.5));
      ASSERT_EQ(picture.at(c, a) & 0xff, want) << c << " " << a;
    }
  }
}

}  // namespace
