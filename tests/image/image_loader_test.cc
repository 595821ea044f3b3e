#include "image/image_loader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/memory.h"
#include "support/image_fixtures.h"
#include "support/png_support.h"

namespace {

class ImageLoaderTest : public ::testing::Test {
 protected:
  // Decodes `bytes`; the result is empty (0 x 0) on failure. Keeps the captured comment.
  Rgba load(const std::string& bytes) {
    DecodedImage decoded;
    const Status status =
        img_decode_file(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &decoded);
    comment = decoded.comment ? std::optional<std::string>(decoded.comment) : std::nullopt;
    std::free(decoded.comment);
    Rgba image;
    if (!status.ok()) {
      EXPECT_EQ(decoded.image.pixels, nullptr);
      return image;
    }
    const Image& got = decoded.image;
    image = Rgba(got.width, got.height);
    std::copy(got.pixels, got.pixels + size_t(got.width) * got.height * 4, image.pixels.begin());
    std::free(got.pixels);
    return image;
  }
  std::optional<std::string> comment;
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
  // Runs of equal pixels and bytes, for the run-length encodings.
  Rgba runs(4, 2, pack(9, 9, 200, 255));
  runs.set(3, 0, pack(9, 40, 200, 0));
  runs.set(0, 1, opaque.at(1, 1));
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
           {"8-bit bmp", bmp_indexed_file(opaque), opaque},
           {"run-length tga", tga_rle_file(transparent), transparent},
           {"run-length tga with runs", tga_rle_file(runs), runs},
           {"PackBits psd", psd_rle_file(transparent), transparent},
           {"PackBits psd with runs", psd_rle_file(runs), runs},
           {"run-length pic", pic_rle_file(transparent), transparent},
           {"run-length pic with runs", pic_rle_file(runs), runs},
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

// A component that no scan decodes would come out as whatever the heap held: refused.
TEST_F(ImageLoaderTest, JpegComponentsThatNoScanDecodesAreRefused) {
  for (bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    for (int scanned = 1; scanned <= 3; ++scanned) {
      SCOPED_TRACE(scanned);
      const Rgba jpeg = load(jpeg_three_components(progressive, scanned));
      EXPECT_EQ(jpeg, scanned == 3 ? Rgba(8, 8, pack(128, 128, 128, 255)) : Rgba());
    }
  }
  // Without a restart marker after the first interval the decoder stops there, and the
  // second block is never written.
  EXPECT_EQ(load(jpeg_with_restarts(true)), Rgba(16, 8, pack(128, 128, 128, 255)));
  EXPECT_EQ(load(jpeg_with_restarts(false)), Rgba());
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
  std::string jpeg_undefined_table = jpeg_grey_133();
  jpeg_undefined_table[jpeg_undefined_table.find("\xff\xda") + 6] = '\x33';
  // The palette holds the picture's six colours; the first pixel names a seventh.
  std::string bmp_past_palette = bmp_indexed_file(opaque);
  bmp_past_palette[uint8_t(bmp_past_palette[10])] = 6;
  for (const auto& [name, file] : std::vector<std::pair<std::string, std::string>>{
           {"empty", ""},
           {"not an image", "hello, world\n"},
           {"truncated png", png.substr(0, png.size() - 20)},
           {"16-bit pgm", pnm_file(opaque, false, 65535)},
           {"16-bit ppm", pnm_file(opaque, true, 1000)},
           {"pgm with pixels missing", pnm_file(opaque, false).substr(0, 30)},
           {"ppm with one byte missing", pnm_file(opaque, true).substr(0, 45)},
           {"8-bit bmp with an index past its palette", bmp_past_palette},
           {"palette png with an index past its palette",
            png_file(2, 1, 8, 3, std::string("\x00\x01", 2), {}, std::string(3, '\x40'))},
           {"radiance hdr", hdr_file()},
           {"gif without frames", "GIF89a" + std::string("\x01\0\x01\0\0\0\0\x3b", 8)},
           {"jpeg scan through undefined tables", jpeg_undefined_table},
       }) {
    SCOPED_TRACE(name);
    EXPECT_EQ(load(file).width, 0);
  }
}

// Every pixel of a palette image within its palette, interlaced or not, loads.
TEST_F(ImageLoaderTest, PalettePngsWithinTheirPalette) {
  const std::string plte("\x10\x20\x30\x40\x50\x60", 6);
  Rgba two(2, 1, pack(0x10, 0x20, 0x30, 255));
  two.set(1, 0, pack(0x40, 0x50, 0x60, 255));
  EXPECT_EQ(load(png_file(2, 1, 8, 3, std::string("\x00\x01", 2), {}, plte)), two);
  // 3 x 3, interlaced: indexes 1 in passes 1, 4 and 6 (pixels (0,0), (0,2) and (1,1)).
  std::string ihdr = std::string("\0\0\0\3\0\0\0\3\x08\x03\0\0\x01", 13);
  const std::string data(
      "\0\1"
      "\0\0"
      "\0\1\0"
      "\0\0\0\0"
      "\0\0\1\0",
      16);
  const Rgba image = load("\x89PNG\r\n\x1a\n" + png_chunk("IHDR", ihdr) + png_chunk("PLTE", plte) +
                          png_chunk("IDAT", zlib_compress(data)) + png_chunk("IEND", ""));
  ASSERT_EQ(image.width, 3);
  for (int i = 0; i < 9; ++i) {
    const bool one = i == 0 || i == 6 || i == 4;
    EXPECT_EQ(image.at(i % 3, i / 3), one ? two.at(1, 0) : two.at(0, 0)) << i;
  }
}

TEST_F(ImageLoaderTest, ATopDownBmpLoadsTheRightWayUp) {
  const Rgba image = sample();
  EXPECT_EQ(load(bmp_file(image, true)), image);
  EXPECT_EQ(load(bmp_file(image)), image);
}

// Colours of the GIF tests' global table.
const std::vector<uint32_t> kGifColors = {pack(255, 0, 0, 0), pack(0, 255, 0, 0),
                                          pack(0, 0, 255, 0), pack(255, 255, 255, 0)};
constexpr uint32_t kRed = 0xff0000ff, kGreen = 0xff00ff00, kBlue = 0xffff0000, kWhite = 0xffffffff;

GifFrame full_frame(int size, uint8_t index, int disposal = 0) {
  return GifFrame{0, 0, size, size, std::vector<uint8_t>(size_t(size) * size, index), disposal};
}

TEST_F(ImageLoaderTest, RunningOutOfMemoryIsAFailureOfItsOwn) {
  // Whichever allocation of the decode fails, the file is either decoded all the same or
  // reported as memory exhausted, never as a bad file; the next decode starts afresh.
  const std::string gif = gif_file(16, 16, kGifColors, {full_frame(16, 0), full_frame(16, 1)});
  for (const std::string& file : {png_file(sample()), gif}) {
    int exhausted = 0;
    for (long fail_after = 0; fail_after < 12; ++fail_after) {
      SCOPED_TRACE(fail_after);
      DecodedImage decoded;
      mem_fail_after(fail_after);
      const Status status =
          img_decode_file(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &decoded);
      mem_fail_after(-1);
      std::free(decoded.image.pixels);
      std::free(decoded.comment);
      EXPECT_NE(status.kind, StatusKind::kBadInput);
      exhausted += status.kind == StatusKind::kNoMemory;
      DecodedImage bad;
      EXPECT_EQ(img_decode_file(reinterpret_cast<const uint8_t*>("hello"), 5, &bad).kind,
                StatusKind::kBadInput);
    }
    EXPECT_GT(exhausted, 0);
  }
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
  Rgba gif =
      load(gif_file(16, 16, kGifColors, {full_frame(16, 0), full_frame(16, 3), blue, corner}));
  ASSERT_EQ(gif.height, 64);
  EXPECT_EQ(gif.at(5, 32 + 5), kBlue);
  EXPECT_EQ(gif.at(5, 48 + 5), kWhite);
  EXPECT_EQ(gif.at(0, 48), kGreen);
}

TEST_F(ImageLoaderTest, APngHandsOverItsComment) {
  Rgba image = sample();
  load(png_file(image));
  EXPECT_EQ(comment, std::nullopt);
  load(png_file(image, {ztxt_chunk("Comment", "A")}));
  EXPECT_EQ(comment, "A");
  load(png_file(image, {{"zTXt", std::string("Comment\0\0not zlib", 17)}}));
  EXPECT_EQ(comment, "");  // a comment that does not inflate is an empty one
  std::string broken = png_file(image, {ztxt_chunk("Comment", "lost")});
  EXPECT_EQ(load(broken.substr(0, broken.size() - 20)).width, 0);
  EXPECT_EQ(comment, std::nullopt);  // a file that does not decode hands over nothing
}

}  // namespace
