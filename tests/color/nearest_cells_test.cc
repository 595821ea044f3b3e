// The cells must give exactly the plain walk's answers, under both distances, for palettes of
// every shape: one entry, full, repeated entries, entries on the cells' edges, clustered far
// from the colours asked, and pixels at every extreme; and say so when memory runs out.
#include "color/nearest_cells.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/memory.h"
#include "color/palette.h"
#include "support/seeded_random.h"

namespace {

using Rng = SeededRandom;

// A channel value on a cell's edge (or one inside it), 0 and 255 among them.
int edge_value(Rng& r) {
  const int cell = r.below(64) * 4;
  const int at[] = {0, 3, 1, 2};
  return cell + at[r.below(r.below(4) ? 2 : 4)];
}

uint32_t random_color(Rng& r) {
  return r.next() | r.next() << 16;
}

uint32_t edge_color(Rng& r) {
  return pack_rgba(edge_value(r), edge_value(r), edge_value(r), edge_value(r));
}

struct PaletteCase {
  const char* name;
  int count;
  std::function<uint32_t(Rng&, const std::vector<uint32_t>&)> entry;
};

const PaletteCase kPalettes[] = {
    {"one entry", 1, [](Rng& r, const auto&) { return random_color(r); }},
    {"two entries", 2, [](Rng& r, const auto&) { return random_color(r); }},
    {"full, random", 256, [](Rng& r, const auto&) { return random_color(r); }},
    {"full, on the cells' edges", 256, [](Rng& r, const auto&) { return edge_color(r); }},
    {"repeats, and repeats of R, G, B at another alpha", 200,
     [](Rng& r, const std::vector<uint32_t>& so_far) {
       if (so_far.empty() || r.below(3) == 0) return edge_color(r);
       const uint32_t earlier = so_far[size_t(r.below(int(so_far.size())))];
       return r.below(2) ? earlier : (earlier & 0xffffff) | uint32_t(r.below(256)) << 24;
     }},
    {"all one colour", 256, [](Rng&, const auto&) { return pack_rgba(4, 7, 252, 3); }},
    {"a cluster in a corner", 64,
     [](Rng& r, const auto&) {
       return pack_rgba(r.below(12), r.below(12), r.below(12), 255 - r.below(12));
     }},
    {"a grid of equal spacing", 216,
     [](Rng&, const std::vector<uint32_t>& so_far) {
       const uint32_t i = uint32_t(so_far.size());
       return pack_rgba(i % 6 * 51, i / 6 % 6 * 51, i / 36 * 51, i % 2 * 255);
     }},
    // Entries 8 apart tie at the corners of cells between them, where each is as far as an
    // entry's nearest point in the cell can be: the lowest index must stay in the cell's list.
    {"a grid of spacing 8", 256,
     [](Rng&, const std::vector<uint32_t>& so_far) {
       const uint32_t i = uint32_t(so_far.size());
       return pack_rgba(i % 4 * 8, i / 4 % 4 * 8, i / 16 % 4 * 8, i / 64 * 8);
     }},
};

std::vector<uint32_t> palette_of(const PaletteCase& c, uint64_t seed) {
  Rng r(seed);
  std::vector<uint32_t> colors;
  while (int(colors.size()) < c.count) colors.push_back(c.entry(r, colors));
  return colors;
}

// Pixels of every extreme (each channel at 0, 255, or a cell's edge), of random colours, and
// the entries themselves and their neighbours.
std::vector<uint32_t> pixels_for(const std::vector<uint32_t>& colors, uint64_t seed) {
  const int extremes[] = {0, 1, 3, 4, 127, 128, 252, 255};
  std::vector<uint32_t> pixels;
  for (int r : extremes)
    for (int g : extremes)
      for (int b : extremes)
        for (int a : {0, 3, 128, 255}) pixels.push_back(pack_rgba(r, g, b, a));
  Rng rng(seed);
  for (int i = 0; i < 6000; ++i) pixels.push_back(i % 2 ? random_color(rng) : edge_color(rng));
  for (uint32_t c : colors) pixels.insert(pixels.end(), {c, c ^ 0x01010101, c ^ 0x04040404});
  return pixels;
}

int nearest_by_cells(PalCells* cells, uint32_t pixel) {
  return cells->distance == PalDistance::kRgba ? pal_cells_nearest_rgba(cells, pixel)
                                               : pal_cells_nearest_rgb(cells, pixel);
}

// Every pixel's answer through the cells against the plain walk's; the number that differ.
int differences(const std::vector<uint32_t>& colors, PalDistance distance, int excluded,
                const std::vector<uint32_t>& pixels) {
  PalCells cells;
  EXPECT_TRUE(pal_cells_init(&cells, colors.data(), int(colors.size()), distance, excluded));
  int wrong = 0;
  for (uint32_t pixel : pixels) {
    const int plain =
        pal_nearest_plain(colors.data(), int(colors.size()), distance, excluded, pixel);
    const int fast = nearest_by_cells(&cells, pixel);
    if (fast != plain && wrong++ < 3)
      ADD_FAILURE() << std::hex << "pixel " << pixel << ": the cells give " << std::dec << fast
                    << ", the walk " << plain;
  }
  pal_cells_free(&cells);
  return wrong;
}

TEST(NearestCells, RgbGivesThePlainWalksAnswers) {
  for (const PaletteCase& c : kPalettes) {
    SCOPED_TRACE(c.name);
    for (uint64_t seed = 1; seed <= 2; ++seed) {
      const std::vector<uint32_t> colors = palette_of(c, seed);
      EXPECT_EQ(differences(colors, PalDistance::kRgb, kPalNoExclusion, pixels_for(colors, seed)),
                0);
    }
  }
}

TEST(NearestCells, RgbaWithAnEntryLeftOutGivesThePlainWalksAnswers) {
  for (const PaletteCase& c : kPalettes) {
    SCOPED_TRACE(c.name);
    const std::vector<uint32_t> colors = palette_of(c, 3);
    const int last = int(colors.size()) - 1;
    for (int excluded : {kPalNoExclusion, 0, last / 2, last}) {
      if (excluded == 0 && last == 0) continue;  // no entry would take part
      SCOPED_TRACE(excluded);
      EXPECT_EQ(differences(colors, PalDistance::kRgba, excluded, pixels_for(colors, 4)), 0);
    }
  }
}

TEST(NearestCells, PlainWalkIsTheRuleAsItReads) {
  const uint32_t colors[] = {pack_rgba(10, 0, 0, 255), pack_rgba(0, 0, 0, 0),
                             pack_rgba(10, 0, 0, 0), pack_rgba(0, 0, 0, 0)};
  const uint32_t pixel = pack_rgba(5, 0, 0, 0);
  // R, G, B: entries 0 and 1 tie at 25, the lower index answers; alpha counts for nothing.
  EXPECT_EQ(pal_nearest_plain(colors, 4, PalDistance::kRgb, kPalNoExclusion, pixel), 0);
  EXPECT_EQ(pal_nearest_plain(colors, 4, PalDistance::kRgb, 0, pixel), 1);
  // With alpha entry 0 is 255 away in it; 1 and 2 tie, and 3 repeats 1.
  EXPECT_EQ(pal_nearest_plain(colors, 4, PalDistance::kRgba, kPalNoExclusion, pixel), 1);
  EXPECT_EQ(pal_nearest_plain(colors, 4, PalDistance::kRgba, 1, pixel), 2);
  EXPECT_EQ(pal_nearest_plain(colors, 4, PalDistance::kRgba, 2, pack_rgba(0, 0, 0, 0)), 1);
}

TEST(NearestCells, SaysWhenMemoryRunsOut) {
  // Two entries that can both answer in the cell of black, which then needs a list.
  const uint32_t colors[] = {pack_rgba(0, 0, 0, 0), pack_rgba(1, 0, 0, 0)};
  const uint32_t transparent_black = 0;
  PalCells cells;
  mem_fail_after(0);  // kRgb's table
  EXPECT_FALSE(pal_cells_init(&cells, colors, 2, PalDistance::kRgb, kPalNoExclusion));
  mem_fail_after(-1);
  // The pool, at the first list: that cell cannot be made, and is made when asked again.
  ASSERT_TRUE(pal_cells_init(&cells, colors, 2, PalDistance::kRgb, kPalNoExclusion));
  mem_fail_after(0);
  EXPECT_EQ(pal_cells_nearest_rgb(&cells, transparent_black), kPalCellsNoMemory);
  mem_fail_after(-1);
  EXPECT_EQ(pal_cells_nearest_rgb(&cells, transparent_black), 0);
  EXPECT_EQ(pal_cells_nearest_rgb(&cells, pack_rgba(3, 0, 0, 0)), 1);
  pal_cells_free(&cells);
  // kRgba's table of the 4 alpha values of a colour, and then its pool.
  ASSERT_TRUE(pal_cells_init(&cells, colors, 2, PalDistance::kRgba, kPalNoExclusion));
  for (long fail_after : {0L, 1L}) {
    mem_fail_after(fail_after);
    EXPECT_EQ(pal_cells_nearest_rgba(&cells, transparent_black), kPalCellsNoMemory);
    mem_fail_after(-1);
  }
  EXPECT_EQ(pal_cells_nearest_rgba(&cells, transparent_black), 0);
  pal_cells_free(&cells);
}

}  // namespace
