// Every shortcut (the palette's index in the PNG writer, the memos of the colour passes) must
// leave the output byte for byte as the plain rule makes it. Without memory for a shortcut the
// code takes the plain way, so running out of memory on purpose gives the reference.
#include <gtest/gtest.h>

#include <string>

#include "color/color_passes.h"
#include "base/memory.h"
#include "support/png_support.h"
#include "image/png_writer.h"
#include "tavrolin/run_state.h"
#include "support/test_support.h"

namespace {

// Sprite-like pixels: mostly transparent, a few hundred colours, partial alpha at the edges,
// and a gradient band, so that the palette fills, merges and meets exact colours again.
Rgba busy_picture() {
  Rgba image(96, 80);
  uint32_t seed = 5;
  auto next = [&seed] { return seed = seed * 1664525 + 1013904223; };
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 96; ++x) {
      uint32_t v = next();
      uint32_t c = 0;
      if (y < 20) {
        c = pack(uint32_t(x * 2 + (v & 3)), uint32_t(y * 12), 200, 255);
      } else if (v % 3 == 0) {
        const uint32_t shade = v >> 24 & 31;
        c = pack(shade * 8, 255 - shade * 8, shade * 3, (v >> 8) % 4 ? 255 : (v >> 12) & 255);
      }
      image.set(x, y, c);
    }
  }
  return image;
}

// `image` after `pass` on a copy of it, with the allocation after `fail_after` successful
// ones failing (none for -1).
template <class Pass>
Rgba after(const Rgba& image, long fail_after, Pass pass) {
  Rgba copy = image;
  OutputImage out{};
  out.width = copy.width;
  out.height = copy.height;
  out.pixels = copy.pixels.data();
  mem_fail_after(fail_after);
  pass(&out);
  mem_fail_after(-1);
  return copy;
}

class FastPathsTest : public RunStateTest {
 protected:
  std::string saved(const Rgba& image, long fail_after, const std::string& name) {
    const std::string path = dir.path(name);
    mem_fail_after(fail_after);
    EXPECT_EQ(img_save(image.pixels.data(), image.width, image.height, path.c_str()), kSaveWritten);
    mem_fail_after(-1);
    return read_file(path);
  }
  TempDir dir;
};

TEST_F(FastPathsTest, IndexedOutputIsTheSameWithoutThePaletteIndex) {
  const Rgba image = busy_picture();
  // The row table and the index buffer come first; the third allocation is the palette index.
  const std::string fast = saved(image, -1, "fast.png");
  const std::string plain = saved(image, 2, "plain.png");
  ASSERT_FALSE(fast.empty());
  EXPECT_EQ(fast, plain);
}

TEST_F(FastPathsTest, ColourPassesAreTheSameWithoutTheirMemos) {
  const Rgba image = busy_picture();
  Palette palette{};
  for (int i = 0; i < 200; ++i) palette.colors[palette.count++] = pack(uint32_t(i * 37 % 256), uint32_t(i * 11), uint32_t(255 - i), 255);
  Rgba rows(32, 6);
  for (int i = 0; i < 32 * 6; ++i) rows.set(i % 32, i / 32, image.at(i * 7 % 96, 20 + i % 60) | 0xff000000);
  Image replacement{rows.pixels.data(), rows.width, rows.height};
  Rgba variant_rgba(8, 16, pack(9, 9, 9, 255));
  for (int i = 0; i < 8; ++i) variant_rgba.set(i, 0, image.at(i * 11, 30 + i) | 0xff000000);
  Image variant{variant_rgba.pixels.data(), 8, 16};

  auto run = [&](auto pass, long fail_after) { return after(image, fail_after, pass); };
  auto force = [&](OutputImage* o) { pal_force(o, &palette); };
  auto replace = [&](OutputImage* o) { pal_replace(o, &replacement); };
  auto variants = [&](OutputImage* o) { pal_variant(o, &variant); };
  // The first allocation of a pass is its replacement map (when it has one), the next its memo.
  for (long fail_after : {0L, 1L}) {
    EXPECT_EQ(run(force, -1), run(force, fail_after));
    EXPECT_EQ(run(replace, -1), run(replace, fail_after));
    EXPECT_EQ(run(variants, -1), run(variants, fail_after));
  }
  EXPECT_FALSE(run(force, -1) == image);  // the passes did change something
}

TEST_F(FastPathsTest, PassesInOneWalkAreThePassesOneAfterTheOther) {
  const Rgba image = busy_picture();
  Palette palette{};
  for (int i = 0; i < 64; ++i) palette.colors[palette.count++] = pack(uint32_t(i * 4), uint32_t(255 - i * 3), uint32_t(i * 29 % 256), 255);
  // Forced colours are replaced, and replacement and forced colours turn grey.
  Rgba rows(16, 3);
  for (int i = 0; i < 16; ++i) {
    rows.set(i, 0, pack(uint32_t(i), 100, 200, 255));
    rows.set(i, 1, palette.colors[i * 3]);
    rows.set(i, 2, palette.colors[i * 3 + 1]);
  }
  Image replacement{rows.pixels.data(), rows.width, rows.height};
  Rgba variant_rgba(8, 16, pack(9, 9, 9, 255));
  for (int i = 0; i < 4; ++i) variant_rgba.set(i, 0, rows.at(i * 3, 0));
  for (int i = 4; i < 8; ++i) variant_rgba.set(i, 0, palette.colors[i * 7 + 2]);
  Image variant{variant_rgba.pixels.data(), 8, 16};

  auto run = [&](const ColorPasses& passes, bool together, long fail_after) {
    return after(image, fail_after, [&](OutputImage* out) {
      if (together) {
        pal_passes(out, &passes);
        return;
      }
      if (passes.forced) pal_force(out, passes.forced);
      if (passes.replacement) pal_replace(out, passes.replacement);
      if (passes.variant) pal_variant(out, passes.variant);
    });
  };
  const ColorPasses cases[] = {{&palette, &replacement, &variant},
                               {&palette, nullptr, &variant},
                               {nullptr, &replacement, &variant},
                               {&palette, &replacement, nullptr}};
  for (const ColorPasses& passes : cases) {
    const Rgba one_by_one = run(passes, false, -1);
    for (long fail_after : {-1L, 0L, 1L}) EXPECT_EQ(run(passes, true, fail_after), one_by_one);
  }
  // Every pass had something to do.
  const Rgba forced = run({&palette, nullptr, nullptr}, true, -1);
  EXPECT_FALSE(run({&palette, &replacement, nullptr}, true, -1) == forced);
  EXPECT_FALSE(run({&palette, nullptr, &variant}, true, -1) == forced);
}

}  // namespace
