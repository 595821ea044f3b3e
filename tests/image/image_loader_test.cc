#include "image/image_loader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/image_fixtures.h"
#include "support/png_support.h"
#include "tavrolin/run_state.h"
#include "support/test_support.h"

namespace {

class ImageLoaderTest : public RunStateTest {
 protected:
  // Loads `bytes` written to a file; the result is empty (0 x 0) on failure.
  Rgba load(const std::string& bytes, const std::string& name = "image") {
    std::string path = dir.write(name, bytes);
    return load_path(path);
  }
  Rgba load_path(const std::string& path) {
    int32_t w = -1, h = -1;
    uint8_t* pixels = img_load(path.c_str(), &w, &h);
    Rgba image;
    if (!pixels) {
      EXPECT_EQ(w, 0);
      EXPECT_EQ(h, 0);
      return image;
    }
    image = Rgba(w, h);
    std::copy(pixels, pixels + size_t(w) * h * 4, image.pixels.begin());
    std::free(pixels);
    return image;
  }
  TempDir dir;
};

// A 3 x 2 picture with distinct opaque colours (and one transparent pixel where asked).
Rgba sample(bool with_transparency = false) {
  Rgba image(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) image.set(x, y, pack(uint32_t(x * 80), uint32_t(y * 200), 30, 255));
  if (with_transparency) image.set(2, 1, 0x00000000);
  return image;
}

TEST_F(ImageLoaderTest, EveryFormatLoadsAsRgba) {
  Rgba opaque = sample(), transparent = sample(true);
  Rgba grey(3, 2);
  for (int i = 0; i < 6; ++i) grey.set(i % 3, i / 3, pack(i * 40, i * 40, i * 40, 255));
  struct FormatCase {
    const char* name;
    std::string file;
    Rgba expected;
  };
  for (const FormatCase& c : std::vector<FormatCase>{
           {"png", png_file(transparent), transparent},
           {"bmp", bmp_file(opaque), opaque},
           {"tga", tga_file(transparent), transparent},
           {"ppm", pnm_file(opaque, true), opaque},
           {"pgm", pnm_file(grey, false), grey},
           {"psd", psd_file(transparent), transparent},
           {"pic", pic_file(transparent), transparent},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(load(c.file), c.expected);
  }
}

TEST_F(ImageLoaderTest, PngColourTypesAndDepths) {
  // Grey 8-bit, grey with alpha, 16-bit RGBA (high bytes kept), palette with tRNS.
  Rgba g = load(png_file(2, 1, 8, 0, "\x10\xf0"));
  EXPECT_EQ(g.at(0, 0), pack(0x10, 0x10, 0x10, 255));
  EXPECT_EQ(g.at(1, 0), pack(0xf0, 0xf0, 0xf0, 255));
  Rgba ga = load(png_file(1, 1, 8, 4, "\x20\x40"));
  EXPECT_EQ(ga.at(0, 0), pack(0x20, 0x20, 0x20, 0x40));
  Rgba deep = load(png_file(1, 1, 16, 6, "\x12\xab\x34\xcd\x56\xef\x78\x01"));
  EXPECT_EQ(deep.at(0, 0), pack(0x12, 0x34, 0x56, 0x78));
  std::string plte("\xff\0\0\0\0\xff", 6);
  Rgba indexed = load(png_file(2, 1, 8, 3, std::string("\0\1", 2), {{"tRNS", "\x80"}}, plte));
  EXPECT_EQ(indexed.at(0, 0), pack(255, 0, 0, 0x80));
  EXPECT_EQ(indexed.at(1, 0), pack(0, 0, 255, 255));
}

TEST_F(ImageLoaderTest, FilesTheDecoderWouldMishandle) {
  // A Huffman table of 300 codes, which the decoder would write past its tables for.
  std::string jpeg = jpeg_grey_133();
  size_t dht = jpeg.find("\xff\xc4");
  std::string big_table = std::string("\xff\xc4\x01\x3f\x00", 5) + std::string(14, '\0') +
                          "\xc8\x64" + std::string(300, '\x03');
  EXPECT_EQ(load(jpeg.substr(0, dht) + big_table + jpeg.substr(dht)).width, 0);
  // Header numbers beyond the decoder's int arithmetic.
  EXPECT_EQ(load("P5\n99999999999 1\n255\n\x01").width, 0);
  EXPECT_EQ(load("P6 1 1 2147483648 \x01\x02\x03").width, 0);
  // An empty IDAT before the image data carries nothing: the image loads as without it.
  Rgba image = sample();
  std::string png = png_file(image);
  size_t idat = png.find("IDAT") - 4;
  EXPECT_EQ(load(png.substr(0, idat) + png_chunk("IDAT", "") + png.substr(idat)), image);
  // A TGA shorter than its header says loads (the decoder's choice) with the missing pixels
  // zero, never with whatever the heap held.
  Rgba four(2, 2, pack(10, 20, 30, 255));
  std::string tga = tga_file(four);
  Rgba short_tga = load(tga.substr(0, tga.size() - 8));
  ASSERT_EQ(short_tga.width, 2);
  EXPECT_EQ(short_tga.at(0, 0), pack(10, 20, 30, 255));
  EXPECT_EQ(short_tga.at(1, 1), 0u);
  // A header that asks for more than 2^31 bytes of pixels is refused before decoding.
  std::string huge = png_file(1, 1, 8, 6, std::string(4, '\0'));
  huge.replace(16, 8, std::string("\x00\x00\x80\x00\x00\x00\x40\x00", 8));
  EXPECT_EQ(load(huge).width, 0);
}

TEST_F(ImageLoaderTest, GreyJpeg) {
  Rgba jpeg = load(jpeg_grey_133());
  ASSERT_EQ(jpeg.width, 8);
  ASSERT_EQ(jpeg.height, 8);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(jpeg.at(i % 8, i / 8), pack(133, 133, 133, 255));
}

TEST_F(ImageLoaderTest, JpegDcValuesAbove15) {
  // The decoder refuses a DC code for a value above 15 when a block uses it (both for
  // baseline and progressive files); a table that merely lists such a value decodes as any.
  struct DcCase {
    const char* name;
    bool progressive;
    uint8_t spare;
    bool used;
    int width;  // 0: refused
  };
  for (const DcCase& c : std::vector<DcCase>{
           {"baseline, 16 listed", false, 16, false, 8},
           {"baseline, 255 listed", false, 255, false, 8},
           {"progressive, 16 listed", true, 16, false, 8},
           {"baseline, 15 used", false, 15, true, 8},
           {"baseline, 16 used", false, 16, true, 0},
           {"progressive, 15 used", true, 15, true, 8},
           {"progressive, 255 used", true, 255, true, 0},
       }) {
    SCOPED_TRACE(c.name);
    Rgba jpeg = load(jpeg_grey_two_dc_codes(c.progressive, c.spare, c.used));
    EXPECT_EQ(jpeg.width, c.width);
    if (!c.used) {
      EXPECT_EQ(jpeg, Rgba(8, 8, pack(133, 133, 133, 255)));
    }
  }
}

TEST_F(ImageLoaderTest, RefusedFiles) {
  Rgba opaque = sample();
  std::string png = png_file(opaque);
  for (const auto& [name, file] : std::vector<std::pair<std::string, std::string>>{
           {"empty", ""},
           {"not an image", "hello, world\n"},
           {"truncated png", png.substr(0, png.size() - 20)},
           {"16-bit pgm", pnm_file(opaque, false, 65535)},
           {"16-bit ppm", pnm_file(opaque, true, 1000)},
           {"radiance hdr", hdr_file()},
           {"gif without frames", "GIF89a" + std::string("\x01\0\x01\0\0\0\0\x3b", 8)},
       }) {
    SCOPED_TRACE(name);
    EXPECT_EQ(load(file).width, 0);
  }
  EXPECT_EQ(load_path(dir.path("missing.png")).width, 0);
  EXPECT_EQ(load_path(dir.root().string()).width, 0);
}

// Colours of the GIF tests' global table.
const std::vector<uint32_t> kGifColors = {pack(255, 0, 0, 0), pack(0, 255, 0, 0),
                                          pack(0, 0, 255, 0), pack(255, 255, 255, 0)};
constexpr uint32_t kRed = 0xff0000ff, kGreen = 0xff00ff00, kBlue = 0xffff0000,
                   kWhite = 0xffffffff;

GifFrame full_frame(int size, uint8_t index, int disposal = 0) {
  return GifFrame{0, 0, size, size, std::vector<uint8_t>(size_t(size) * size, index), disposal};
}

TEST_F(ImageLoaderTest, GifFramesAreStacked) {
  GifFrame square{4, 4, 8, 8, std::vector<uint8_t>(64, 2)};
  Rgba gif = load(gif_file(16, 16, kGifColors, {full_frame(16, 0), square, full_frame(16, 1)}));
  ASSERT_EQ(gif.width, 16);
  ASSERT_EQ(gif.height, 48);
  EXPECT_EQ(gif.at(0, 0), kRed);
  EXPECT_EQ(gif.at(5, 16 + 5), kBlue);   // the second frame drawn over the first
  EXPECT_EQ(gif.at(0, 16), kRed);        // what it did not cover stays
  EXPECT_EQ(gif.at(5, 32 + 5), kGreen);  // the third frame's canvas
  Rgba single = load(gif_file(16, 16, kGifColors, {full_frame(16, 3)}));
  EXPECT_EQ(single.height, 16);
  EXPECT_EQ(single.at(15, 15), kWhite);
  Rgba local = load(gif_file_local_table(2, 2, kGifColors, {0, 1, 2, 3}));
  EXPECT_EQ(local.at(1, 1), kWhite);
}

TEST_F(ImageLoaderTest, GifRestoreToPreviousUsesTheFrameBeforeThePreviousOne) {
  // Frame 1 draws white, frame 2 (restore to previous) draws blue in the middle, frame 3
  // draws nothing visible: after frame 2 is disposed of, its square shows frame 1 again.
  GifFrame blue{4, 4, 8, 8, std::vector<uint8_t>(64, 2), 3};
  GifFrame corner{0, 0, 1, 1, {1}};
  Rgba gif = load(gif_file(16, 16, kGifColors,
                           {full_frame(16, 0), full_frame(16, 3), blue, corner}));
  ASSERT_EQ(gif.height, 64);
  EXPECT_EQ(gif.at(5, 32 + 5), kBlue);
  EXPECT_EQ(gif.at(5, 48 + 5), kWhite);
  EXPECT_EQ(gif.at(0, 48), kGreen);
}

TEST_F(ImageLoaderTest, FirstCapturedCommentIsKept) {
  Rgba image = sample();
  std::string a = dir.write("a.png", png_file(image, {ztxt_chunk("Comment", "A")}));
  std::string b = dir.write("b.png", png_file(image, {ztxt_chunk("Comment", "B")}));
  std::string none = dir.write("none.png", png_file(image));
  load_path(none);
  EXPECT_EQ(g_run.input_comment, nullptr);
  load_path(a);
  load_path(b);
  ASSERT_NE(g_run.input_comment, nullptr);
  EXPECT_STREQ(g_run.input_comment, "A");
}

TEST_F(ImageLoaderTest, AnEmptyCommentCountsAndAFailedLoadKeepsNothing) {
  Rgba image = sample();
  std::string broken = png_file(image, {ztxt_chunk("Comment", "lost")});
  load(broken.substr(0, broken.size() - 20), "broken.png");
  EXPECT_EQ(g_run.input_comment, nullptr);
  load(png_file(image, {{"zTXt", std::string("Comment\0\0not zlib", 17)}}), "bad.png");
  ASSERT_NE(g_run.input_comment, nullptr);
  EXPECT_STREQ(g_run.input_comment, "");
  load(png_file(image, {ztxt_chunk("Comment", "later")}), "later.png");
  EXPECT_STREQ(g_run.input_comment, "");
}

}  // namespace
