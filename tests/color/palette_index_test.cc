// The palette index must give exactly pal_color's answers, on long streams of colours of
// many kinds.
#include "color/palette_index.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/seeded_random.h"

namespace {

using Rng = SeededRandom;

using Stream = std::function<uint32_t(Rng&, int)>;

// The stream gets the call's position as well as the generator, so a stream can follow a pattern
// across calls instead of being purely random.
struct StreamCase {
  const char* name;
  Stream color;
};

// Needed because noise is added after scaling: a gradient value of 255 plus 7 is 262, which would
// not fit a channel.
int clamp255(int v) {
  return v < 0 ? 0 : v > 255 ? 255 : v;
}

const std::vector<StreamCase> kStreams = {
    {"uniform", [](Rng& r, int) { return r.next() | r.next() << 16; }},
    {"few colours",
     [](Rng& r, int) { return pack_rgba(r.below(4) * 80, r.below(3) * 100, 7, 255); }},
    {"gradient and noise",
     [](Rng& r, int i) {
       // Laid out like an image 64 pixels wide: green climbs by 4 per call and restarts every 64,
       // while red climbs by one per row and wraps after 16384 calls.
       return pack_rgba(clamp255((i >> 6) % 256 + r.below(8)), clamp255(i % 64 * 4 + r.below(8)),
                        clamp255(128 + r.below(16)), 255);
     }},
    {"near colours and alphas",
     [](Rng& r, int) {
       // 6 values in each of four channels make 1296 colours, far more than 256 entries, all
       // within 5 of each other per channel.
       return pack_rgba(100 + r.below(6), 50 + r.below(6), 200 + r.below(6), 250 + r.below(6));
     }},
    {"mostly transparent art",
     [](Rng& r, int) {
       // The explicit type matters, because the returns of one lambda must all deduce the same
       // type.
       if (r.below(10) < 7) return uint32_t{0};
       int c = r.below(300);
       return pack_rgba(c * 37 % 256, c * 91 % 256, c * 13 % 256, r.below(4) ? 255 : r.below(256));
     }},
    {"every alpha",
     [](Rng& r, int) { return pack_rgba(r.below(2) * 255, 0, r.below(3), r.below(256)); }},
};

TEST(PaletteIndex, SameAnswersAsPalColor) {
  for (const StreamCase& c : kStreams) {
    SCOPED_TRACE(c.name);
    for (uint64_t seed = 1; seed <= 2; ++seed) {
      // Each call may change its palette, so the two sides need their own, both starting empty and
      // given the same calls in the same order.
      Palette fast{}, reference{};
      PaletteIndex* index = pal_index_create(&fast);
      ASSERT_NE(index, nullptr);
      Rng rng(seed * 7919);
      for (int i = 0; i < 60000; ++i) {
        const uint32_t v = c.color(rng, i);
        const int r = int(v & 255), g = int(v >> 8 & 255), b = int(v >> 16 & 255), a = int(v >> 24);
        ASSERT_EQ(pal_color_indexed(&fast, index, r, g, b, a), pal_color(&reference, r, g, b, a))
            << "call " << i;
      }
      pal_index_free(index);
      // Equal counts come first, so that the loop bound below holds for both palettes.
      ASSERT_EQ(fast.count, reference.count);
      for (int j = 0; j < reference.count; ++j) {
        ASSERT_EQ(fast.colors[j], reference.colors[j]) << "entry " << j;
      }
    }
  }
}

// The same streams as whole images, through the loop that the PNG writer runs: runs of equal
// pixels are common there, and answers are carried from pixel to pixel.
TEST(PaletteIndex, WholeImagesGiveTheRulesIndexes) {
  for (const StreamCase& c : kStreams) {
    SCOPED_TRACE(c.name);
    Rng rng(11);
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 40000; ++i) {
      const uint32_t v = c.color(rng, i);
      const int repeat = 1 + rng.below(3);  // runs of one to three equal pixels
      for (int k = 0; k < repeat; ++k)
        for (int b = 0; b < 4; ++b) pixels.push_back(uint8_t(v >> (8 * b)));
    }
    const size_t count = pixels.size() / 4;
    Palette fast{}, reference{};
    std::vector<uint8_t> indexes(count);
    PaletteIndex* index = pal_index_create(&fast);
    pal_index_pixels(&fast, index, pixels.data(), count, indexes.data());
    pal_index_free(index);
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* p = &pixels[i * 4];
      // Repeated pixels are asked again here too: a merge moves the entry towards the colour, so a
      // second identical call can change the palette further.
      ASSERT_EQ(indexes[i], pal_color(&reference, p[0], p[1], p[2], p[3])) << "pixel " << i;
    }
    ASSERT_EQ(fast.count, reference.count);
    for (int j = 0; j < reference.count; ++j) ASSERT_EQ(fast.colors[j], reference.colors[j]);
  }
}

TEST(PaletteIndex, IndexOverAFilledPalette) {
  Palette fast{}, reference{};
  Rng fill(3);
  for (int j = 0; j < 256; ++j) {
    fast.colors[j] = reference.colors[j] = fill.next() | fill.next() << 16;
  }
  fast.count = reference.count = 256;
  // Created only once the palette is full, so the index has to take in entries it did not see
  // being added. With 256 entries there is no room to append, and a colour without an exact match
  // must merge.
  PaletteIndex* index = pal_index_create(&fast);
  Rng rng(9);
  for (int i = 0; i < 20000; ++i) {
    const uint32_t v = rng.next() | rng.next() << 16;
    const int r = int(v & 255), g = int(v >> 8 & 255), b = int(v >> 16 & 255), a = int(v >> 24);
    ASSERT_EQ(pal_color_indexed(&fast, index, r, g, b, a), pal_color(&reference, r, g, b, a));
  }
  pal_index_free(index);
}

}  // namespace
