#include "image/png_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/memory.h"
#include "support/png_support.h"
#include "support/seeded_random.h"
#include "support/test_support.h"

namespace {

class PngWriterTest : public ::testing::Test {
 protected:
  // Writes `image` with the fixture's options to a new file `name`.
  StatusKind save(const Rgba& image, const std::string& name = "out.png") {
    std::FILE* file = std::fopen(dir.path(name).c_str(), "wb");
    EXPECT_NE(file, nullptr);
    const Image view{const_cast<uint8_t*>(image.pixels.data()), image.width, image.height};
    const Status status = img_write_png(file, &view, &options);
    std::fclose(file);
    error = status.detail;
    return status.kind;
  }
  PngRead saved(const std::string& name = "out.png") { return read_png(dir.path(name)); }
  TempDir dir;
  PngOptions options;
  std::string error;
};

// Five clearly different opaque colours in a 5 x 2 image, each used twice.
Rgba five_colours() {
  const uint32_t colors[5] = {pack(255, 0, 0, 255), pack(0, 255, 0, 255), pack(0, 0, 255, 255),
                              pack(255, 255, 255, 255), pack(0, 0, 0, 255)};
  Rgba image(5, 2);
  for (int i = 0; i < 10; ++i) image.set(i % 5, i / 5, colors[i % 5]);
  return image;
}

// True when every row of the image data starts with filter type 0.
bool every_row_unfiltered(const PngRead& png, int bytes_per_pixel) {
  size_t stride = size_t(png.width) * bytes_per_pixel + 1;
  if (png.raw.size() != stride * png.height) return false;
  for (int y = 0; y < png.height; ++y)
    if (png.raw[y * stride] != 0) return false;
  return true;
}

TEST_F(PngWriterTest, IndexedFileHoldsPaletteAndAlphaForEveryEntry) {
  Rgba image = five_colours();
  ASSERT_EQ(save(image), StatusKind::kOk);
  PngRead png = saved();
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.chunk_order(), "IHDR PLTE tRNS IDAT IEND");
  EXPECT_EQ(png.color_type, 3);
  EXPECT_EQ(png.bit_depth, 8);
  EXPECT_EQ(png.interlace, 0);
  EXPECT_EQ(png.chunk("PLTE"), std::string("\xff\0\0\0\xff\0\0\0\xff\xff\xff\xff\0\0\0", 15));
  EXPECT_EQ(png.chunk("tRNS"), std::string(5, '\xff'));
  EXPECT_TRUE(every_row_unfiltered(png, 1));
  EXPECT_EQ(png.raw, std::string("\0\0\1\2\3\4\0\0\1\2\3\4", 12));
  EXPECT_EQ(png.rgba, image);
}

TEST_F(PngWriterTest, MergedColoursShareTheirEntryWithItsFinalColour) {
  Rgba image(2, 1);
  image.set(0, 0, pack(11, 11, 11, 255));
  image.set(1, 0, pack(10, 10, 10, 254));  // near the first: merged into (10, 10, 10, 254)
  ASSERT_EQ(save(image), StatusKind::kOk);
  PngRead png = saved();
  EXPECT_EQ(png.chunk("PLTE"), "\x0a\x0a\x0a");
  EXPECT_EQ(png.chunk("tRNS"), "\xfe");
  EXPECT_EQ(png.raw, std::string("\0\0\0", 3));
}

TEST_F(PngWriterTest, TruecolorWritesThePixelBytesUnchanged) {
  options.indexed = false;
  Rgba image = five_colours();
  image.set(4, 1, pack(9, 8, 7, 0));  // transparent, colour bytes kept
  ASSERT_EQ(save(image), StatusKind::kOk);
  PngRead png = saved();
  EXPECT_EQ(png.chunk_order(), "IHDR IDAT IEND");
  EXPECT_EQ(png.color_type, 6);
  EXPECT_TRUE(every_row_unfiltered(png, 4));
  std::string rows;
  for (int y = 0; y < 2; ++y)
    rows += '\0' + std::string(image.pixels.begin() + y * 20, image.pixels.begin() + y * 20 + 20);
  EXPECT_EQ(png.raw, rows);
}

TEST_F(PngWriterTest, CommentGoesBeforeTheImageData) {
  options.comment = "abc";
  ASSERT_EQ(save(five_colours()), StatusKind::kOk);
  PngRead indexed = saved();
  EXPECT_EQ(indexed.chunk_order(), "IHDR PLTE tRNS zTXt IDAT IEND");
  std::string ztxt = indexed.chunk("zTXt");
  ASSERT_GT(ztxt.size(), 9u);
  EXPECT_EQ(ztxt.substr(0, 9), std::string("Comment\0\0", 9));
  EXPECT_EQ(zlib_inflate(ztxt.substr(9)), "abc");
  options.indexed = false;
  ASSERT_EQ(save(five_colours(), "true.png"), StatusKind::kOk);
  EXPECT_EQ(saved("true.png").chunk_order(), "IHDR zTXt IDAT IEND");
  options.comment = "";
  ASSERT_EQ(save(five_colours(), "empty-comment.png"), StatusKind::kOk);
  EXPECT_EQ(saved("empty-comment.png").chunk_order(), "IHDR IDAT IEND");
}

TEST_F(PngWriterTest, InvisibleImagesAreNotWritten) {
  Rgba faint(4, 4, pack(255, 255, 255, 2));
  EXPECT_EQ(save(faint), StatusKind::kOk);
  EXPECT_EQ(read_file(dir.path("out.png")), "");  // nothing written to the file
  faint.set(3, 3, pack(0, 0, 0, 3));
  EXPECT_EQ(save(faint, "one-visible.png"), StatusKind::kOk);
  options.write_empty = true;
  EXPECT_EQ(save(Rgba(2, 2), "forced.png"), StatusKind::kOk);
  EXPECT_TRUE(saved("forced.png").ok);
}

TEST_F(PngWriterTest, LibpngErrorsComeBackWithTheirText) {
  Rgba wide(1000001, 1, pack(1, 2, 3, 255));
  testing::internal::CaptureStderr();  // libpng's warning before the error
  EXPECT_EQ(save(wide), StatusKind::kBadInput);
  testing::internal::GetCapturedStderr();
  EXPECT_NE(error, "");
}

TEST_F(PngWriterTest, RunningOutOfMemoryIsAFailureOfItsOwn) {
  // The row table, the index buffer, libpng's structures.
  for (long fail_at : {0L, 1L, 3L}) {
    SCOPED_TRACE(fail_at);
    testing::internal::CaptureStderr();  // libpng warns when its structures cannot be had
    mem_fail_after(fail_at);
    EXPECT_EQ(save(five_colours()), StatusKind::kNoMemory);
    mem_fail_after(-1);
    testing::internal::GetCapturedStderr();
  }
}

// Sprite-like pixels: mostly transparent, a few hundred colours, partial alpha at the edges,
// and a gradient band, so that the palette fills, merges and meets exact colours again.
Rgba busy_picture() {
  Rgba image(96, 80);
  SeededRandom random(5);
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 96; ++x) {
      const uint32_t v = random.next();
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

// The palette index gives pal_color's answers: without memory for it (the third allocation,
// after the row table and the index buffer) the writer calls pal_color itself.
TEST_F(PngWriterTest, IndexedOutputIsTheSameWithoutThePaletteIndex) {
  const Rgba image = busy_picture();
  ASSERT_EQ(save(image, "fast.png"), StatusKind::kOk);
  const long failures = mem_failure_count();
  mem_fail_after(2);
  ASSERT_EQ(save(image, "plain.png"), StatusKind::kOk);
  mem_fail_after(-1);
  ASSERT_EQ(mem_failure_count(), failures + 1);
  EXPECT_EQ(read_file(dir.path("fast.png")), read_file(dir.path("plain.png")));
}

}  // namespace
