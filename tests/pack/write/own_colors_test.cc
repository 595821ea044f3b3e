/*
 * Turns small pictures into a palette plus one index per pixel with write_own_colors, then checks
 * the palette's order, the PNG written from it and the limit of 256 colours. A picture with too
 * many colours still gives an ok status, so a test has to look at `fits` before it uses the sheet.
 */
#include "pack/write/own_colors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/png_support.h"
#include "support/test_support.h"

namespace {

// `colours` of a picture as entries of its own colours, which must be made.
struct Indexed {
  OwnColorSheet sheet;
  bool fits = false;
};

// ASSERT_TRUE returns from this helper alone, so after a failure the calling test runs on.
void index_picture(Rgba& picture, Indexed* out) {
  const Image image{picture.pixels.data(), picture.width, picture.height};
  ASSERT_TRUE(write_own_colors(image, "s.png", &out->sheet, &out->fits).ok());
}

TEST(OwnColors, EachColourAnEntryInTheOrderItFirstAppears) {
  // a and b differ only in alpha, and c and d are both fully transparent, yet each gets its own
  // entry: all four channels tell colours apart.
  const uint32_t a = pack(1, 2, 3, 255), b = pack(1, 2, 3, 254), c = pack(0, 0, 0, 0),
                 d = pack(9, 9, 9, 0);
  Rgba picture(3, 2);
  const uint32_t pixels[] = {b, b, a, c, d, a};
  for (int i = 0; i < 6; ++i) picture.set(i % 3, i / 3, pixels[i]);
  Indexed out;
  index_picture(picture, &out);
  ASSERT_TRUE(out.fits);
  ASSERT_EQ(out.sheet.palette.count, 4);
  EXPECT_EQ(std::vector<uint32_t>(out.sheet.palette.entries, out.sheet.palette.entries + 4),
            (std::vector<uint32_t>{b, a, c, d}));
  EXPECT_EQ(
      std::vector<uint8_t>(out.sheet.indexed.indexes.get(), out.sheet.indexed.indexes.get() + 6),
      (std::vector<uint8_t>{0, 0, 1, 2, 3, 1}));
}

// `count` colours, each once, then the first again.
Rgba of_colours(int count) {
  // The extra pixel repeats a colour, so 256 colours make 257 pixels and still fit.
  Rgba picture(count + 1, 1);
  for (int i = 0; i < count; ++i)
    picture.set(i, 0, pack(uint32_t(i % 256), uint32_t(i / 256), 7, 255));
  picture.set(count, 0, picture.at(0, 0));
  return picture;
}

TEST(OwnColors, UpTo256ColoursFitAndTheFileHoldsThemExactly) {
  // The depth is the smallest of 1, 2, 4 and 8 bits that can number the colours: 16 fit in 4 bits,
  // 17 need 8.
  const struct {
    int colours, bit_depth;
  } cases[] = {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 4}, {16, 4}, {17, 8}, {256, 8}};
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colours);
    Rgba picture = of_colours(c.colours);
    Indexed out;
    index_picture(picture, &out);
    ASSERT_TRUE(out.fits);
    EXPECT_EQ(out.sheet.palette.count, c.colours);
    std::string bytes;
    ASSERT_TRUE(
        write_own_colors_png(out.sheet, SheetEncoding{}, "made here", "s.png", &bytes).ok());
    const PngRead file = read_png(dir.write("s.png", bytes));
    EXPECT_EQ(file.color_type, 3);
    EXPECT_EQ(file.bit_depth, c.bit_depth);
    EXPECT_EQ(file.rgba, picture);
    EXPECT_NE(file.chunk_order().find("zTXt"), std::string::npos);
  }
}

TEST(OwnColors, MoreThan256DoNotFit) {
  for (int count : {257, 1000}) {
    Rgba picture = of_colours(count);
    Indexed out;
    index_picture(picture, &out);
    EXPECT_FALSE(out.fits) << count;
  }
}

}  // namespace
