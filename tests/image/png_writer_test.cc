#include "image/png_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/memory.h"
#include "support/png_support.h"
#include "tavrolin/run_state.h"
#include "support/test_support.h"

namespace {

class PngWriterTest : public RunStateTest {
 protected:
  SaveResult save(const Rgba& image, const std::string& name = "out.png") {
    return img_save(image.pixels.data(), image.width, image.height, dir.path(name).c_str());
  }
  PngRead saved(const std::string& name = "out.png") { return read_png(dir.path(name)); }
  void set_comment(const char* text) { run_set_comment(strdup(text)); }
  TempDir dir;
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
  ASSERT_EQ(save(image), kSaveWritten);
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
  ASSERT_EQ(save(image), kSaveWritten);
  PngRead png = saved();
  EXPECT_EQ(png.chunk("PLTE"), "\x0a\x0a\x0a");
  EXPECT_EQ(png.chunk("tRNS"), "\xfe");
  EXPECT_EQ(png.raw, std::string("\0\0\0", 3));
}

TEST_F(PngWriterTest, TruecolorWritesThePixelBytesUnchanged) {
  g_run.opt_indexed = 0;
  Rgba image = five_colours();
  image.set(4, 1, pack(9, 8, 7, 0));  // transparent, colour bytes kept
  ASSERT_EQ(save(image), kSaveWritten);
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
  set_comment("abc");
  ASSERT_EQ(save(five_colours()), kSaveWritten);
  PngRead indexed = saved();
  EXPECT_EQ(indexed.chunk_order(), "IHDR PLTE tRNS zTXt IDAT IEND");
  std::string ztxt = indexed.chunk("zTXt");
  ASSERT_GT(ztxt.size(), 9u);
  EXPECT_EQ(ztxt.substr(0, 9), std::string("Comment\0\0", 9));
  EXPECT_EQ(zlib_inflate(ztxt.substr(9)), "abc");
  g_run.opt_indexed = 0;
  ASSERT_EQ(save(five_colours(), "true.png"), kSaveWritten);
  EXPECT_EQ(saved("true.png").chunk_order(), "IHDR zTXt IDAT IEND");
  set_comment("");
  ASSERT_EQ(save(five_colours(), "empty-comment.png"), kSaveWritten);
  EXPECT_EQ(saved("empty-comment.png").chunk_order(), "IHDR IDAT IEND");
}

TEST_F(PngWriterTest, InvisibleImagesAreNotWritten) {
  Rgba faint(4, 4, pack(255, 255, 255, 2));
  dir.write("out.png", "left alone");
  EXPECT_EQ(save(faint), kSaveEmpty);
  EXPECT_EQ(read_file(dir.path("out.png")), "left alone");
  EXPECT_EQ(save(faint, "new.png"), kSaveEmpty);
  EXPECT_FALSE(file_exists(dir.path("new.png")));
  faint.set(3, 3, pack(0, 0, 0, 3));
  EXPECT_EQ(save(faint, "one-visible.png"), kSaveWritten);
  g_run.opt_empty = 1;
  EXPECT_EQ(save(Rgba(2, 2), "forced.png"), kSaveWritten);
  EXPECT_TRUE(saved("forced.png").ok);
}

TEST_F(PngWriterTest, UnwritablePathEndsTheRun) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  std::string path = dir.path("no/such/dir/out.png");
  int status = -1;
  try {
    img_save(five_colours().pixels.data(), 5, 2, path.c_str());
  } catch (const ProcessEnded& end) {
    status = end.status;
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\r\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to write " + path + "\r\n");
  EXPECT_EQ(status, 2);
}

TEST_F(PngWriterTest, LibpngFailureRemovesTheFile) {
  Rgba wide(1000001, 1, pack(1, 2, 3, 255));
  testing::internal::CaptureStderr();
  EXPECT_EQ(save(wide), kSaveFailed);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("libpng warning: ", 0), 0u) << err;
  EXPECT_NE(err.find("\nlibpng error: "), std::string::npos) << err;
  EXPECT_FALSE(file_exists(dir.path("out.png")));
}

TEST_F(PngWriterTest, WriteErrorOnAFullDeviceFails) {
  if (!file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  EXPECT_EQ(img_save(five_colours().pixels.data(), 5, 2, "/dev/full"), kSaveFailed);
  EXPECT_TRUE(file_exists("/dev/full"));
}

TEST_F(PngWriterTest, OutOfMemoryEndsTheRun) {
  for (long fail_at : {0L, 1L}) {  // the row table, then the index buffer
    SCOPED_TRACE(fail_at);
    mem_fail_after(fail_at);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = -1;
    try {
      save(five_colours());
    } catch (const ProcessEnded& end) {
      status = end.status;
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\r\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Not enough memory\r\n");
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(file_exists(dir.path("out.png")));
  }
}

}  // namespace
