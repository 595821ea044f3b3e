#include "color/exact_mapping.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/png_support.h"

namespace {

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
  EXPECT_EQ(pal_exact_transparent(&kSheet, -1), 1);
  EXPECT_EQ(pal_exact_transparent(&kSheet, 3), 3);
  EXPECT_EQ(pal_exact_transparent(&kSheet, 0), 0);
  const ExactPalette opaque = palette_of({pack(1, 2, 3, 255), pack(4, 5, 6, 1)});
  EXPECT_EQ(pal_exact_transparent(&opaque, -1), -1);
}

TEST(ExactMapping, Rule) {
  struct MappingCase {
    const char* name;
    int transparent;
    uint32_t rgba;
    int index;
  };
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
  EXPECT_EQ(pal_exact_index_plain(&alone, 0, pack(200, 100, 50, 255)), 0);
  EXPECT_EQ(pal_exact_index_plain(&alone, 0, pack(200, 100, 50, 0)), 0);
}

}  // namespace
