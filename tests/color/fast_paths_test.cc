// The colour passes' walk (the forced palette's cells, the nearest search in red order, the
// replacement map and its filter, runs of one colour and noise between two, four pixels at a
// time) must leave every pixel as the rules make it: pal_passes against pal_passes_plain, on
// pictures made to reach each shortcut, and with the cells or the map missing for want of
// memory.
#include <gtest/gtest.h>

#include <vector>

#include "base/memory.h"
#include "color/color_passes.h"
#include "support/png_support.h"
#include "support/seeded_random.h"

namespace {

// Pictures that reach the walk's shortcuts: runs of one colour, noise that goes back and forth
// between two colours (windows of four with a third colour at every place), a gradient, random
// colours, and a colour of its own at every pixel, all over the cube (so in many cells).
// Each is at least 9 x 17, so that the variant image can be stamped.
std::vector<Rgba> pictures(const std::vector<uint32_t>& special) {
  SeededRandom random(5);
  auto pick = [&] { return special[size_t(random.below(int(special.size())))]; };
  Rgba runs(61, 17), noise(67, 18), gradient(96, 20), scattered(50, 40), distinct(128, 100);
  for (int i = 0; i < 61 * 17; ++i)
    runs.set(i % 61, i / 61, special[size_t(i / 9) % special.size()]);
  for (int i = 0; i < 67 * 18; ++i) {
    const uint32_t x = special[0], y = special[1];
    // Mostly x and y, with another colour at any lane of a window now and then.
    uint32_t c = random.below(2) ? x : y;
    if (random.below(7) == 0) c = pick();
    noise.set(i % 67, i / 67, (c & 0xffffff) | uint32_t(random.below(256)) << 24);
  }
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 96; ++x)
      gradient.set(x, y, pack(uint32_t(x * 2), uint32_t(y * 12), 200, 255));
  for (int i = 0; i < 50 * 40; ++i) {
    scattered.set(i % 50, i / 50, random.below(3) ? random.next() : pick());
  }
  for (uint32_t i = 0; i < 128 * 100; ++i) {
    // An odd multiplier takes distinct numbers below 2^24 to distinct colours.
    distinct.set(int(i % 128), int(i / 128), (i * 0x9e3779b1u & 0xffffff) | random.next() << 24);
  }
  return {runs, noise, gradient, scattered, distinct};
}

struct PassInputs {
  Palette palette{};
  Palette grid{};  // 8 x 8 x 4 levels, which colours halfway between two are as near to
  Rgba rows, variant;
  Image replacement{}, variant_image{};
};

// A palette, replacement rows and variant colours that overlap, so that a forced colour can be
// replaced and a replaced one greyed.
PassInputs pass_inputs() {
  PassInputs in;
  SeededRandom random(8);
  for (int i = 0; i < 200; ++i) in.palette.colors[in.palette.count++] = random.next() | 0xff000000;
  in.rows = Rgba(16, 4);
  for (int i = 0; i < 16; ++i) {
    in.rows.set(i, 0, random.next() | 0xff000000);
    in.rows.set(i, 1, in.palette.colors[i * 3]);
    in.rows.set(i, 2, random.next() | (i % 5 ? 0xff000000 : 0x7f000000));
    // Another column's "from" again, with its own "to": the upper one wins.
    in.rows.set(i, 3, in.palette.colors[(i + 5) % 16 * 3]);
  }
  in.rows.set(3, 0, in.rows.at(3, 0) & 0xfeffffff);  // a "to" not opaque: its column is out
  in.variant = Rgba(8, 16, pack(9, 9, 9, 255));
  for (int i = 0; i < 8; ++i) {
    in.variant.set(i, 0, i % 2 ? in.rows.at(i, 0) : in.palette.colors[i * 5 + 1]);
  }
  for (int i = 0; i < 256; ++i) {
    in.grid.colors[in.grid.count++] =
        pack(uint32_t(i / 32 * 36), uint32_t(i / 4 % 8 * 36), uint32_t(i % 4 * 85), 255);
  }
  in.replacement = Image{in.rows.pixels.data(), in.rows.width, in.rows.height};
  in.variant_image = Image{in.variant.pixels.data(), 8, 16};
  return in;
}

// `picture` after `make` on a copy of it; with `fail_after` >= 0 the allocation after that
// many more fails, which the test sees happen.
Rgba after(const Rgba& picture, void (*make)(Image*, const ColorPasses*), const ColorPasses& passes,
           long fail_after = -1) {
  Rgba copy = picture;
  Image image{copy.pixels.data(), copy.width, copy.height};
  const long failures = mem_failure_count();
  mem_fail_after(fail_after);
  make(&image, &passes);
  mem_fail_after(-1);
  EXPECT_EQ(mem_failure_count() - failures, fail_after < 0 ? 0 : 1) << "the failure did not happen";
  return copy;
}

TEST(ColorPassesFastPaths, TheWalkGivesTheRulesPixels) {
  const PassInputs in = pass_inputs();
  const std::vector<uint32_t> special = {in.palette.colors[0], in.palette.colors[3],
                                         in.rows.at(2, 1), in.variant.at(0, 0),
                                         in.variant.at(1, 0)};
  const struct {
    const char* name;
    ColorPasses passes;
  } cases[] = {
      {"force", {&in.palette, nullptr, nullptr}},
      {"force to a grid", {&in.grid, nullptr, nullptr}},
      {"replace", {nullptr, &in.replacement, nullptr}},
      {"variant", {nullptr, nullptr, &in.variant_image}},
      {"force, replace", {&in.palette, &in.replacement, nullptr}},
      {"force, variant", {&in.palette, nullptr, &in.variant_image}},
      {"replace, variant", {nullptr, &in.replacement, &in.variant_image}},
      {"all three", {&in.palette, &in.replacement, &in.variant_image}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool changed = false;  // the passes had something to do
    for (const Rgba& picture : pictures(special)) {
      const Rgba rule = after(picture, pal_passes_plain, c.passes);
      changed = changed || !(rule == picture);
      EXPECT_EQ(after(picture, pal_passes, c.passes), rule);
    }
    EXPECT_TRUE(changed);
  }
}

TEST(ColorPassesFastPaths, WithoutMemoryForTheCellsOrTheMap) {
  const PassInputs in = pass_inputs();
  const std::vector<uint32_t> special = {in.palette.colors[0], in.rows.at(2, 1)};
  // A pass allocates its replacement map first (when it replaces), then its cells (when it
  // forces: their blocks, their table, and the pool with the first list); the variant pass
  // allocates nothing.
  const struct {
    const char* name;
    ColorPasses passes;
    long fail_after;
  } cases[] = {
      {"force without its cells", {&in.palette, nullptr, nullptr}, 0},
      {"force without its cells' table", {&in.palette, nullptr, nullptr}, 1},
      {"force without a pool for the first list", {&in.palette, nullptr, nullptr}, 2},
      {"replace without its map", {nullptr, &in.replacement, nullptr}, 0},
      {"all without the map", {&in.palette, &in.replacement, &in.variant_image}, 0},
      {"all without the cells", {&in.palette, &in.replacement, &in.variant_image}, 1},
  };
  for (const Rgba& picture : pictures(special)) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(after(picture, pal_passes, c.passes, c.fail_after),
                after(picture, pal_passes_plain, c.passes));
    }
  }
}

TEST(ColorPassesFastPaths, TheSinglePassesAreTheirRules) {
  const PassInputs in = pass_inputs();
  const Rgba picture = pictures({in.palette.colors[7], in.rows.at(1, 1)})[3];
  Rgba forced = picture, replaced = picture, greyed = picture;
  Image f{forced.pixels.data(), forced.width, forced.height};
  Image r{replaced.pixels.data(), replaced.width, replaced.height};
  Image g{greyed.pixels.data(), greyed.width, greyed.height};
  pal_force(&f, &in.palette);
  pal_replace(&r, &in.replacement);
  pal_variant(&g, &in.variant_image);
  EXPECT_EQ(forced, after(picture, pal_passes_plain, {&in.palette, nullptr, nullptr}));
  EXPECT_EQ(replaced, after(picture, pal_passes_plain, {nullptr, &in.replacement, nullptr}));
  EXPECT_EQ(greyed, after(picture, pal_passes_plain, {nullptr, nullptr, &in.variant_image}));
}

}  // namespace
