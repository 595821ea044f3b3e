/*
 * Pins down how colours are mapped to palette indexes. Hand-worked cases first fix the answers of
 * the one-pixel rule, pal_exact_index_plain; that rule then judges whole images mapped by
 * pal_map_exact and by an ExactMapper kept over several images. The pictures come from fixed
 * seeds, so a failing pixel turns up again on the next run. Some runs make an allocation fail
 * through mem_fail_after, a setting that outlives the call, so it is set just before the mapping
 * and put back to -1 straight after. The last tests cover strict mapping and the pixel at which a
 * mapping stops.
 */
#include "color/exact_mapping.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/memory.h"
#include "support/png_support.h"
#include "support/seeded_random.h"

namespace {

// Entries keep their order and their repeats, so an index expected in a test is the position in
// the list given here. The list must fit the palette's array; the longest one used has 256
// entries.
ExactPalette palette_of(const std::vector<uint32_t>& entries) {
  ExactPalette palette{};
  for (uint32_t entry : entries) palette.entries[palette.count++] = entry;
  return palette;
}

const ExactPalette kSheet = palette_of({
    pack(0, 0, 0, 255),        // 0
    pack(0, 0, 0, 0),          // 1: the first transparent entry
    pack(255, 0, 0, 255),      // 2
    pack(255, 255, 255, 255),  // 3
    pack(255, 0, 0, 255),      // 4: 2 again
    pack(128, 128, 128, 128),  // 5
    pack(10, 0, 0, 255),       // 6
    pack(20, 0, 0, 255),       // 7
    pack(9, 9, 9, 0),          // 8: transparent too
});

TEST(ExactMapping, TransparentEntry) {
  // -1 asks for a search, which finds entry 1 before entry 8. An index of 0 or more comes back as
  // it is, even for an opaque entry such as 3.
  EXPECT_EQ(pal_exact_transparent(&kSheet, -1), 1);
  EXPECT_EQ(pal_exact_transparent(&kSheet, 3), 3);
  EXPECT_EQ(pal_exact_transparent(&kSheet, 0), 0);
  const ExactPalette opaque = palette_of({pack(1, 2, 3, 255), pack(4, 5, 6, 1)});
  // Alpha 1 is not transparent: the search takes alpha 0 alone and answers -1 when there is none.
  EXPECT_EQ(pal_exact_transparent(&opaque, -1), -1);
}

TEST(ExactMapping, Rule) {
  struct MappingCase {
    const char* name;
    int transparent;
    uint32_t rgba;
    int index;
  };
  // The order of the rule shows in these cases: alpha 0 is settled first, then the other entries
  // compete with the transparent one left out. For example, (0, 0, 0, 1) is 1 away from entry 1,
  // but with 1 left out entry 8, off by 9, 9, 9 and 1, beats entry 0, off by 254 in alpha. (15, 0,
  // 0, 255) lies 5 from both 6 and 7, so 6 answers.
  const std::vector<MappingCase> cases = {
      {"alpha 0 takes the transparent entry", 1, pack(255, 0, 0, 0), 1},
      {"alpha 0 takes a requested entry", 3, pack(0, 0, 0, 0), 3},
      {"an exact colour", 1, pack(255, 255, 255, 255), 3},
      {"duplicates: the lowest index", 1, pack(255, 0, 0, 255), 2},
      {"the transparent entry is never the nearest", 1, pack(0, 0, 0, 1), 8},
      {"nor a requested one", 3, pack(255, 255, 255, 255), 5},
      {"alpha counts like a colour channel", 1, pack(128, 128, 128, 200), 5},
      {"a tie: the lowest index", 1, pack(15, 0, 0, 255), 6},
      {"an alpha-0 entry other than the transparent one is a colour", 3, pack(0, 0, 0, 1), 1},
      {"without a transparent entry alpha 0 is a colour", -1, pack(10, 10, 10, 0), 8},
      {"without one every entry is a candidate", -1, pack(0, 0, 0, 1), 1},
  };
  for (const MappingCase& c : cases) {
    EXPECT_EQ(pal_exact_index_plain(&kSheet, c.transparent, c.rgba), c.index) << c.name;
  }
}

TEST(ExactMapping, PaletteOfOnlyTheTransparentEntry) {
  const ExactPalette alone = palette_of({pack(0, 0, 0, 0)});
  // With its only entry left out of the search, the plain rule still falls back to that entry
  // instead of reporting a failure.
  EXPECT_EQ(pal_exact_index_plain(&alone, 0, pack(200, 100, 50, 255)), 0);
  EXPECT_EQ(pal_exact_index_plain(&alone, 0, pack(200, 100, 50, 0)), 0);
}

// A picture of runs and noise over the palette's own colours, colours near them and any
// colours, at the alphas that sheets hold (0, edges of partial alpha, opaque).
std::vector<uint8_t> picture(SeededRandom& random, const ExactPalette& palette, size_t pixels) {
  std::vector<uint8_t> bytes;
  uint32_t color = 0;
  while (bytes.size() < pixels * 4) {
    const int kind = random.below(4);
    if (kind == 0) color = palette.entries[random.below(palette.count)];
    // The mask keeps the two lowest bits of each channel, so a channel moves by at most 3: close
    // to an entry, and sometimes exactly on it.
    if (kind == 1)
      color = palette.entries[random.below(palette.count)] ^ (random.next() & 0x03030303u);
    if (kind == 2) color = random.next();
    if (kind == 3)
      color = (random.next() & 0x00ffffffu) | uint32_t(random.below(2) ? 255 : 0) << 24;
    // Runs are 1 to 4 pixels long. The size is tested here too, so the last run is cut off at the
    // exact picture size.
    for (int run = 1 + random.below(4); run > 0 && bytes.size() < pixels * 4; --run)
      for (int shift = 0; shift < 32; shift += 8) bytes.push_back(uint8_t(color >> shift));
  }
  return bytes;
}

// The palettes that images are mapped onto: the sheet's above, 256 entries with repeats, one
// opaque entry, and the transparent entry with one other.
std::vector<ExactPalette> test_palettes(SeededRandom& random) {
  std::vector<uint32_t> wide;
  // A repeat copies an entry already made, since i / 2 is below i: entry 3 repeats 1, entry 10
  // repeats 5. This exercises the lowest-index rule on a full palette.
  for (int i = 0; i < 256; ++i) wide.push_back(i % 7 == 3 ? wide[size_t(i / 2)] : random.next());
  return {kSheet, palette_of(wide), palette_of({pack(1, 2, 3, 255)}),
          palette_of({pack(0, 0, 0, 0), pack(255, 255, 255, 255)})};
}

// The palette's transparent entry, or 0 where it has none.
int transparent_of(const ExactPalette& palette) {
  // Falling back to 0 matters because the pictures hold alpha-0 pixels, and a mapping given -1
  // would stop at the first of them.
  const int transparent = pal_exact_transparent(&palette, -1);
  return transparent >= 0 ? transparent : 0;
}

// A palette whose one entry is the transparent one cannot map the pictures' visible pixels.
bool only_transparent(const ExactPalette& palette, int transparent) {
  // The one-entry test palette is opaque, yet it counts here, because transparent_of hands out its
  // entry 0 as the transparent one.
  return palette.count == 1 && transparent == 0;
}

void expect_plain_answers(const ExactPalette& palette, int transparent,
                          const std::vector<uint8_t>& pixels, const std::vector<uint8_t>& indexes) {
  for (size_t i = 0; i < indexes.size(); ++i) {
    // Each index stands for four bytes of pixels. A failed ASSERT leaves only this helper, so the
    // calling test goes on with its next round.
    ASSERT_EQ(indexes[i], pal_exact_index_plain(&palette, transparent, pixel_at(&pixels[4 * i])))
        << "pixel " << i;
  }
}

TEST(ExactMapping, AnImageMapsAsItsPixelsDoOneByOne) {
  SeededRandom random(16);
  for (const ExactPalette& palette : test_palettes(random)) {
    SCOPED_TRACE(palette.count);
    const int transparent = transparent_of(palette);
    std::vector<uint8_t> pixels = picture(random, palette, 64 * 64);
    const Image image{pixels.data(), 64, 64};
    // Also when the cells' first, second or third allocation fails: the plain rule answers.
    for (long fail_after : {-1, 0, 1, 2}) {
      SCOPED_TRACE(fail_after);
      std::vector<uint8_t> indexes(64 * 64);
      // The counter keeps running over the rounds, so only its growth during this call tells
      // whether the planned failure took place.
      const long failures = mem_failure_count();
      mem_fail_after(fail_after);
      const ExactMapOutcome outcome =
          pal_map_exact(&image, &palette, transparent, false, indexes.data());
      // Put back before the checks, as a failed ASSERT below returns from the test and would
      // otherwise leave the setting on for later ones.
      mem_fail_after(-1);
      if (only_transparent(palette, transparent)) {
        EXPECT_EQ(outcome.problem, ExactMapProblem::kNoVisibleEntry);
        continue;
      }
      ASSERT_EQ(outcome.problem, ExactMapProblem::kNone);
      // One counted failure proves that the round really reached the allocation it meant to break.
      // The two-entry palette is excused: leaving out its transparent entry leaves a single
      // candidate.
      if (palette.count > 2) {
        EXPECT_EQ(mem_failure_count() - failures, fail_after < 0 ? 0 : 1) << "no failure made";
      }
      expect_plain_answers(palette, transparent, pixels, indexes);
    }
  }
}

TEST(ExactMapping, ImagesThroughOneMapperMapAsAlone) {
  // The cells that one image made answer in the next, also where the next cannot make more.
  SeededRandom random(17);
  for (const ExactPalette& palette : test_palettes(random)) {
    SCOPED_TRACE(palette.count);
    const int transparent = transparent_of(palette);
    ExactMapper mapper;
    pal_exact_mapper_init(&mapper, &palette, transparent);
    // Two images fill the mapper with memory available; the third is a new picture whose first
    // further allocation fails. Its answers must still be those of the plain rule.
    for (long fail_after : {-1, -1, 0}) {
      SCOPED_TRACE(fail_after);
      std::vector<uint8_t> pixels = picture(random, palette, 64 * 64);
      const Image image{pixels.data(), 64, 64};
      std::vector<uint8_t> indexes(64 * 64);
      mem_fail_after(fail_after);
      const ExactMapOutcome outcome = pal_exact_map(&mapper, &image, false, indexes.data());
      mem_fail_after(-1);
      if (only_transparent(palette, transparent)) {
        EXPECT_EQ(outcome.problem, ExactMapProblem::kNoVisibleEntry);
        continue;
      }
      ASSERT_EQ(outcome.problem, ExactMapProblem::kNone);
      expect_plain_answers(palette, transparent, pixels, indexes);
    }
    pal_exact_mapper_free(&mapper);
  }
}

TEST(ExactMapping, AnImageMapsFromItsFirstPixelAndPassesTransparentOnesStrictly) {
  struct ImageCase {
    const char* name;
    bool strict;
    std::vector<uint32_t> colors;
    std::vector<uint8_t> indexes;
  };
  // Transparent black packs to 0, so a remembered colour and index that both started at 0 would
  // wrongly answer 0 instead of 1. White does the same for a start with all bits set. In the
  // strict case (9, 9, 9, 0) equals entry 8 exactly but still goes to 1.
  const std::vector<ImageCase> cases = {
      {"the first pixel transparent black",
       false,
       {pack(0, 0, 0, 0), pack(0, 0, 0, 0), pack(255, 0, 0, 255)},
       {1, 1, 2}},
      {"the first pixel opaque white", false, {pack(255, 255, 255, 255), pack(0, 0, 0, 0)}, {3, 1}},
      {"strict: alpha 0 of any colour takes the transparent entry",
       true,
       {pack(9, 9, 9, 0), pack(255, 0, 0, 255), pack(200, 100, 50, 0)},
       {1, 2, 1}},
  };
  for (const ImageCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> pixels;
    for (uint32_t color : c.colors)
      for (int shift = 0; shift < 32; shift += 8) pixels.push_back(uint8_t(color >> shift));
    const Image image{pixels.data(), int32_t(c.colors.size()), 1};
    std::vector<uint8_t> indexes(c.colors.size());
    EXPECT_EQ(pal_map_exact(&image, &kSheet, 1, c.strict, indexes.data()).problem,
              ExactMapProblem::kNone);
    EXPECT_EQ(indexes, c.indexes);
  }
}

TEST(ExactMapping, AnImageStopsAtItsFirstUnmappablePixel) {
  const ExactPalette opaque =
      palette_of({pack(0, 0, 0, 255), pack(255, 0, 0, 255), pack(7, 7, 7, 255)});
  // Laid out 3 x 2, the second row starts with (254, 0, 0, 255), one step from entry 1, followed
  // by two alpha-0 pixels.
  const uint32_t colors[] = {pack(0, 0, 0, 255),   pack(0, 0, 0, 255), pack(255, 0, 0, 255),
                             pack(254, 0, 0, 255), pack(9, 9, 9, 0),   pack(0, 0, 0, 0)};
  std::vector<uint8_t> pixels;
  for (uint32_t c : colors)
    for (int shift = 0; shift < 32; shift += 8) pixels.push_back(uint8_t(c >> shift));
  const Image image{pixels.data(), 3, 2};
  uint8_t indexes[6];
  ExactMapOutcome strict = pal_map_exact(&image, &opaque, 2, true, indexes);
  EXPECT_EQ(strict.problem, ExactMapProblem::kNotAnEntry);
  EXPECT_EQ(strict.x, 0);
  EXPECT_EQ(strict.y, 1);
  EXPECT_EQ(strict.color, pack(254, 0, 0, 255));
  // Without strict the near-red pixel passes, so the mapping gets one pixel further, to the first
  // alpha-0 one at (1, 1), which has no entry to go to.
  ExactMapOutcome clear = pal_map_exact(&image, &opaque, -1, false, indexes);
  EXPECT_EQ(clear.problem, ExactMapProblem::kNoTransparentEntry);
  EXPECT_EQ(clear.x, 1);
  EXPECT_EQ(clear.y, 1);
  // Alpha-0 pixels go to the transparent entry, strict or not.
  EXPECT_EQ(pal_map_exact(&image, &opaque, 2, false, indexes).problem, ExactMapProblem::kNone);
  EXPECT_EQ(indexes[4], 2);
  // The pixel that stopped the strict mapping now takes its nearest entry, the red one.
  EXPECT_EQ(indexes[3], 1);
  // A palette of the transparent entry alone has nothing to show a visible pixel with: the
  // first one stops the mapping, though the plain rule gives it that entry.
  const ExactPalette alone = palette_of({pack(0, 0, 0, 0)});
  ExactMapOutcome hidden = pal_map_exact(&image, &alone, 0, false, indexes);
  EXPECT_EQ(hidden.problem, ExactMapProblem::kNoVisibleEntry);
  EXPECT_EQ(hidden.x, 0);
  EXPECT_EQ(hidden.y, 0);
  // With no visible pixel in the image, the same one-entry palette is enough and nothing stops the
  // mapping.
  const uint32_t clear_only[] = {pack(0, 0, 0, 0), pack(9, 9, 9, 0)};
  const Image invisible{reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(clear_only)), 2, 1};
  EXPECT_EQ(pal_map_exact(&invisible, &alone, 0, false, indexes).problem, ExactMapProblem::kNone);
}

}  // namespace
