// Every format the loader reads, cut short at many lengths: each cut file either is refused or
// decodes to the same pixels whatever the heap held before. The heap's old contents are set
// by glibc's MALLOC_PERTURB_, in a fresh process of the built program for each decode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/image_fixtures.h"
#include "support/png_support.h"
#include "support/test_support.h"

namespace {

// A 5 x 3 picture with distinct colours, some of them not opaque.
Rgba picture() {
  Rgba image(5, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      image.set(
          x, y,
          pack(uint32_t(x * 50), uint32_t(y * 90), uint32_t(20 + x * y * 9), x == 4 ? 128u : 255u));
    }
  }
  return image;
}

std::vector<uint8_t> indexes(size_t count) {
  std::vector<uint8_t> result(count);
  for (size_t i = 0; i < count; ++i) result[i] = uint8_t(i % 4);
  return result;
}

struct Fixture {
  const char* name;
  std::string file;
};

std::vector<Fixture> fixtures() {
  const Rgba image = picture();
  const std::vector<uint32_t> colors = {pack(255, 0, 0, 0), pack(0, 255, 0, 0), pack(0, 0, 255, 0),
                                        pack(255, 255, 255, 0)};
  GifFrame whole{0, 0, 5, 3, indexes(15), 0, -1};
  GifFrame patch{1, 1, 3, 2, indexes(6), 1, 2};
  GifFrame back{0, 0, 2, 2, indexes(4), 3, -1};
  const std::vector<uint8_t> palette_bytes = indexes(15);
  const std::string palette_indexes(palette_bytes.begin(), palette_bytes.end());
  const std::string plte("\xff\0\0\0\xff\0\0\0\xff\xff\xff\xff", 12);
  return {
      {"png", png_file(image)},
      {"jpeg", jpeg_grey_133()},
      {"progressive jpeg", jpeg_grey_two_dc_codes(true, 16, false)},
      {"colour jpeg, a scan per component", jpeg_three_components(false, 3)},
      {"progressive colour jpeg", jpeg_three_components(true, 3)},
      {"jpeg with restart markers", jpeg_with_restarts(true)},
      {"gif", gif_file(5, 3, colors, {whole})},
      {"gif with a local table", gif_file_local_table(5, 3, colors, indexes(15))},
      {"animated gif", gif_file(5, 3, colors, {whole, patch, back, patch})},
      {"png with a palette", png_file(5, 3, 8, 3, palette_indexes, {}, plte)},
      {"tga", tga_file(image)},
      {"run-length tga", tga_rle_file(image)},
      {"bmp", bmp_file(image)},
      {"top-down bmp", bmp_file(image, true)},
      {"8-bit bmp", bmp_indexed_file(image)},
      {"pgm", pnm_file(image, false)},
      {"ppm", pnm_file(image, true)},
      {"psd", psd_file(image)},
      {"PackBits psd", psd_rle_file(image)},
      {"pic", pic_file(image)},
      {"run-length pic", pic_rle_file(image)},
  };
}

// Every length up to 64 bytes, then about 64 more spread over the rest of the file.
std::vector<size_t> cuts(size_t size) {
  std::vector<size_t> lengths;
  const size_t step = size > 128 ? (size - 64) / 64 : 1;
  for (size_t length = 1; length < size; length += length < 64 ? 1 : step) {
    lengths.push_back(length);
  }
  return lengths;
}

// What the built program makes of `input` copied whole into a truecolor sheet, with the heap
// perturbed by `perturb`: its status and the sheet's pixels (none when it wrote none).
struct Decoded {
  int status = -1;
  bool written = false;
  Rgba pixels;
  bool operator==(const Decoded& o) const {
    return status == o.status && written == o.written && pixels == o.pixels;
  }
};

Decoded decode(const TempDir& dir, int perturb) {
  RunAs as;
  as.env = {"MALLOC_PERTURB_=" + std::to_string(perturb)};
  std::filesystem::remove(dir.path("out.png"));
  Decoded result;
  result.status =
      run_program_as(TAVROLIN_BIN, {"-t", "-", "out.png", "in"}, dir.root().string(), as).status;
  const PngRead sheet = read_png(dir.path("out.png"));
  result.written = sheet.ok;
  result.pixels = sheet.rgba;
  return result;
}

TEST(TruncatedFiles, DecodeTheSameWhateverTheHeapHeld) {
  TempDir dir;
  for (const Fixture& fixture : fixtures()) {
    SCOPED_TRACE(fixture.name);
    for (size_t length : cuts(fixture.file.size())) {
      SCOPED_TRACE(length);
      dir.write("in", fixture.file.substr(0, length));
      const Decoded first = decode(dir, 0x55), second = decode(dir, 0xaa);
      ASSERT_NE(first.status, -1) << "the program crashed";
      EXPECT_TRUE(first == second) << "statuses " << first.status << " and " << second.status;
    }
  }
}

// The probe itself: the whole files decode, so that a cut one that is refused is refused for
// being cut.
TEST(TruncatedFiles, WholeFilesDecode) {
  TempDir dir;
  for (const Fixture& fixture : fixtures()) {
    SCOPED_TRACE(fixture.name);
    dir.write("in", fixture.file);
    const Decoded decoded = decode(dir, 0x55);
    EXPECT_EQ(decoded.status, 0);
    EXPECT_TRUE(decoded.written);
  }
}

// A PGM with pixels missing is an input that cannot be read, to both programs.
TEST(TruncatedFiles, APnmWithPixelsMissingIsUnreadable) {
  TempDir dir;
  dir.write("cut.pgm", std::string("P5\n6 5\n255\n") + std::string(10, 'A'));
  dir.write("whole.png", png_file(picture()));
  dir.write("areas.csv", "1,1,0,0,0,0,0\n1,1,0,0,1,0,1\n");
  const ToolRun run =
      run_tool({"-t", "areas.csv", "out.png", "cut.pgm", "whole.png"}, dir.root().string());
  EXPECT_EQ(run.err, "Unable to load cut.pgm\r\n");
  EXPECT_EQ(run.status, 0);
  const ToolRun pack = run_pack({"--sheet", "s.png", "cut.pgm", "whole.png"}, dir.root().string());
  EXPECT_EQ(pack.err, "tavrolin-pack: cut.pgm: not an image this program reads\n");
  EXPECT_EQ(pack.status, 2);
}

}  // namespace
