#include "color/color_passes.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/png_support.h"

namespace {

// An output image over a test's pixel vector.
struct Output {
  Rgba pixels;
  OutputImage image{};
  explicit Output(const Rgba& start) : pixels(start) {
    image.width = pixels.width;
    image.height = pixels.height;
    image.pixels = pixels.pixels.data();
  }
  uint32_t at(int x, int y) const { return pixels.at(x, y); }
};

Image image_of(Rgba& rgba) { return Image{rgba.pixels.data(), rgba.width, rgba.height}; }

Palette palette_of(const std::vector<uint32_t>& colors) {
  Palette p{};
  for (uint32_t c : colors) p.colors[p.count++] = c;
  return p;
}

TEST(PalForce, NearestEntryTakesTheColourAlphaStays) {
  Palette p = palette_of({pack(255, 0, 0, 9), pack(0, 0, 255, 9), pack(40, 40, 40, 9)});
  Rgba start(4, 1);
  start.set(0, 0, pack(200, 0, 100, 77));
  start.set(1, 0, pack(255, 0, 255, 255));  // as far from red as from blue: the lower index
  start.set(2, 0, pack(0, 0, 0, 0));        // transparent black goes to the nearest entry too
  start.set(3, 0, pack(0, 0, 250, 1));
  Output out(start);
  pal_force(&out.image, &p);
  EXPECT_EQ(out.at(0, 0), pack(255, 0, 0, 77));
  EXPECT_EQ(out.at(1, 0), pack(255, 0, 0, 255));
  EXPECT_EQ(out.at(2, 0), pack(40, 40, 40, 0));
  EXPECT_EQ(out.at(3, 0), pack(0, 0, 255, 1));
}

// The forced-palette rule as it reads: the first entry of the smallest distance, in order.
uint32_t nearest_by_rule(const Palette& p, uint32_t pixel) {
  int best_distance = 50331649, best = 0;
  for (int i = 0; i < p.count; ++i) {
    int d = 0;
    for (int c = 0; c < 3; ++c) {
      int diff = int(pixel >> (8 * c) & 255) - int(p.colors[i] >> (8 * c) & 255);
      d += diff * diff;
    }
    if (d < best_distance) {
      best_distance = d;
      best = i;
      if (d == 0) break;
    }
  }
  return (p.colors[best] & 0xffffff) | (pixel & 0xff000000);
}

TEST(PalForce, SameAsTheRuleOnRandomPalettes) {
  uint32_t seed = 17;
  auto next = [&seed] { return seed = seed * 1664525 + 1013904223; };
  for (int count : {1, 2, 7, 64, 255, 256}) {
    SCOPED_TRACE(count);
    Palette p{};
    for (int i = 0; i < count; ++i) {
      // Some duplicates and near twins, so that ties and equal reds occur.
      p.colors[i] = i > 2 && next() % 5 == 0 ? p.colors[next() % uint32_t(i)] ^ (next() % 3) : next() >> 8;
      p.count++;
    }
    Rgba start(64, 64);
    for (int i = 0; i < 64 * 64; ++i) {
      uint32_t v = next();
      start.set(i % 64, i / 64, i % 3 ? v : p.colors[v % uint32_t(count)] + (v >> 30));
    }
    Output out(start);
    pal_force(&out.image, &p);
    for (int i = 0; i < 64 * 64; ++i) {
      ASSERT_EQ(out.at(i % 64, i / 64), nearest_by_rule(p, start.at(i % 64, i / 64))) << i;
    }
  }
}

TEST(PalReplace, FirstMatchByRowThenColumnWithoutChaining) {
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
  start.set(3, 0, 0);                    // transparent black matches opaque black "from"
  start.set(4, 0, pack(50, 0, 0, 255));
  Output out(start);
  pal_replace(&out.image, &replacement);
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

TEST(PalVariant, SameAsTheRuleOnRandomPictures) {
  uint32_t seed = 23;
  auto next = [&seed] { return seed = seed * 1664525 + 1013904223; };
  Rgba vrgba(8, 16, pack(1, 1, 1, 255));
  for (int i = 0; i < 8; ++i) vrgba.set(i, 0, (next() >> 8) | (i == 6 ? 0x80000000u : 0xff000000u));
  vrgba.set(4, 0, vrgba.at(1, 0));  // a colour twice: the lower index wins
  Image variant = image_of(vrgba);
  Rgba start(37, 29);
  for (int i = 0; i < 37 * 29; ++i) {
    uint32_t v = next();
    start.set(i % 37, i / 37, i % 4 ? (v >> 8) | (v << 24) : (vrgba.at(int(v % 8), 0) & 0xffffff) | (v << 24));
  }
  Output out(start);
  pal_variant(&out.image, &variant);
  for (int i = 0; i < 37 * 29; ++i) {
    const int x = i % 37, y = i / 37;
    if (x >= 29 && y >= 13) continue;  // the stamped corner
    uint32_t want = start.at(x, y);
    for (int j = 0; j < 8; ++j) {
      const uint32_t c = vrgba.at(j, 0);
      if (c >> 24 == 255 && (c & 0xffffff) == (want & 0xffffff)) {
        want = (want & 0xff000000) | uint32_t(240 - 32 * j) * 0x010101u;
        break;
      }
    }
    ASSERT_EQ(out.at(x, y), want) << x << "," << y;
  }
}

TEST(PalVariant, GreysAndStampsTheCorner) {
  Rgba vrgba = variant_image();
  Image variant = image_of(vrgba);
  Rgba start(9, 17, pack(100, 0, 0, 40));
  start.set(0, 1, pack(107, 0, 0, 255));
  start.set(0, 2, pack(105, 0, 0, 255));
  Output out(start);
  pal_variant(&out.image, &variant);
  EXPECT_EQ(out.at(0, 0), pack(240, 240, 240, 40));
  EXPECT_EQ(out.at(0, 1), pack(16, 16, 16, 255));
  EXPECT_EQ(out.at(0, 2), pack(105, 0, 0, 255));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(out.at(1 + x, 1 + y), vrgba.at(x, y));
  EXPECT_EQ(out.at(8, 0), pack(240, 240, 240, 40));  // above the stamp
}

}  // namespace
