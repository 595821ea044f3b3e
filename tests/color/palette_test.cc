/*
 * Pins down pal_color, which returns the entry for a colour and may append or change an entry
 * while doing so. The table gives a palette, one call and the whole palette expected afterwards,
 * so the index and the side effect are both checked. The other tests start from 256 entries, or
 * fill an empty palette call by call, and let the changes build up between calls.
 */
#include "color/palette.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/seeded_random.h"

namespace {

// Channels are ints so that the colour asked for can carry kIgnoreAlpha. Colours that go into a
// palette are packed and need a real alpha.
struct Color {
  int r, g, b, a;
};

uint32_t pack(const Color& c) {
  return pack_rgba(c.r, c.g, c.b, c.a);
}

Palette palette_of(const std::vector<Color>& colors) {
  Palette p{};
  for (const Color& c : colors) p.colors[p.count++] = pack(c);
  return p;
}

struct ColorCase {
  const char* name;
  std::vector<Color> before;
  Color color;
  int result;
  std::vector<Color> after;
};

// At shift 1, red 11 and red 10 both become 5 and merge, but 12 becomes 6 and is appended. A merge
// stores the mean rounded down: 200 and 201 give 200, 255 and 254 give 254.
const std::vector<ColorCase> kCases = {
    {"empty palette", {}, {10, 20, 30, 40}, 0, {{10, 20, 30, 40}}},
    {"empty palette, alpha ignored", {}, {10, 20, 30, kIgnoreAlpha}, 0, {{10, 20, 30, 255}}},
    {"exact match",
     {{1, 2, 3, 4}, {10, 20, 30, 40}},
     {10, 20, 30, 40},
     1,
     {{1, 2, 3, 4}, {10, 20, 30, 40}}},
    {"alpha ignored matches another alpha",
     {{10, 20, 30, 40}},
     {10, 20, 30, kIgnoreAlpha},
     0,
     {{10, 20, 30, 40}}},
    {"near colour merges", {{10, 10, 10, 255}}, {11, 10, 10, 255}, 0, {{10, 10, 10, 255}}},
    {"no candidate at shift 1 appends",
     {{10, 10, 10, 255}},
     {12, 10, 10, 255},
     1,
     {{10, 10, 10, 255}, {12, 10, 10, 255}}},
    {"alpha term cancels to zero", {{10, 10, 10, 255}}, {11, 10, 10, 254}, 0, {{10, 10, 10, 254}}},
    {"zero distance stops before an exact entry",
     {{10, 10, 10, 201}, {11, 10, 10, 200}},
     {11, 10, 10, 200},
     0,
     {{10, 10, 10, 200}, {11, 10, 10, 200}}},
    {"negative distance beats a positive one",
     {{10, 10, 10, 203}, {11, 10, 10, 202}},
     {10, 10, 10, 202},
     0,
     {{10, 10, 10, 202}, {11, 10, 10, 202}}},
    {"tie goes to the lower index",
     {{10, 11, 10, 255}, {11, 10, 10, 255}},
     {10, 10, 10, 255},
     0,
     {{10, 10, 10, 255}, {11, 10, 10, 255}}},
    {"alpha ignored appends a near colour",
     {{10, 10, 10, 255}},
     {11, 10, 10, kIgnoreAlpha},
     1,
     {{10, 10, 10, 255}, {11, 10, 10, 255}}},
    {"merge takes the floor of the mean",
     {{200, 100, 50, 255}},
     {201, 101, 51, 254},
     0,
     {{200, 100, 50, 254}}},
};

TEST(PalColor, Cases) {
  for (const ColorCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Palette p = palette_of(c.before);
    EXPECT_EQ(pal_color(&p, c.color.r, c.color.g, c.color.b, c.color.a), c.result);
    Palette expected = palette_of(c.after);
    ASSERT_EQ(p.count, expected.count);
    for (int i = 0; i < p.count; ++i) EXPECT_EQ(p.colors[i], expected.colors[i]) << "entry " << i;
  }
}

// A full palette of 256 well-spread colours.
Palette full_palette() {
  Palette p{};
  // Eight reds, eight greens and four blues give 256 distinct colours. Entry 5 is (180, 0, 0) and
  // entry 255 is (252, 252, 240).
  for (int i = 0; i < 256; ++i) {
    p.colors[p.count++] = pack_rgba((i & 7) * 36, (i >> 3 & 7) * 36, (i >> 6) * 80, 255);
  }
  return p;
}

TEST(PalColor, FullPaletteNeverGrows) {
  Palette p = full_palette();
  SeededRandom random(12345);
  for (int n = 0; n < 5000; ++n) {
    const uint32_t seed = random.next();
    int r = seed >> 8 & 255, g = seed >> 16 & 255, b = seed >> 24 & 255;
    // Every third call ignores alpha, so both kinds of search run against the same, steadily
    // changing palette.
    int a = (n % 3 == 0) ? kIgnoreAlpha : int(seed & 255);
    int index = pal_color(&p, r, g, b, a);
    ASSERT_GE(index, 0);
    ASSERT_LT(index, 256);
    ASSERT_EQ(p.count, 256);
  }
}

TEST(PalColor, FullPaletteMergesAtTheSmallestShiftWithACandidate) {
  Palette p = full_palette();
  // (0, 0, 0) is entry 0 and (36, 0, 0) entry 1. (20, 0, 0) first shares its high bits with
  // an entry at shift 5 (20 >> 5 = 0 = 0 >> 5 while 36 >> 5 = 1), so entry 0 takes it even
  // though entry 1 is not much farther.
  EXPECT_EQ(pal_color(&p, 20, 0, 0, 255), 0);
  EXPECT_EQ(p.colors[0], pack_rgba(10, 0, 0, 255));
  // With alpha ignored a full palette merges too, and the entry keeps its alpha.
  p.colors[5] = pack_rgba(180, 0, 0, 7);
  // 182 and 180 differ at shift 1 (91 and 90) and agree at shift 2 (45). Alpha 7 was set above so
  // that a kept alpha cannot be mistaken for 255.
  EXPECT_EQ(pal_color(&p, 182, 0, 0, kIgnoreAlpha), 5);
  EXPECT_EQ(p.colors[5], pack_rgba(181, 0, 0, 7));
}

TEST(PalColor, DistinctColoursFillInOrderOfFirstUse) {
  Palette p{};
  for (int i = 0; i < 300; ++i) {
    int expected = i < 256 ? i : -1;
    // As 7 is odd, the first 256 reds are all different. Ignoring alpha keeps near colours from
    // merging while there is room, so call i gets entry i. The last 44 calls bring new colours to
    // a full palette, and only the final count is checked for them.
    int got = pal_color(&p, (i * 7) & 255, i < 256 ? 0 : 255, i / 256 * 100, kIgnoreAlpha);
    if (expected >= 0) {
      EXPECT_EQ(got, expected);
    }
  }
  EXPECT_EQ(p.count, 256);
}

}  // namespace
