#include "color/palette_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/memory.h"
#include "color/palette_swatches.h"
#include "image/image_loader.h"
#include "support/image_fixtures.h"
#include "support/palette_fixtures.h"
#include "support/png_support.h"

namespace {

class PalLoadTest : public ::testing::Test {
 protected:
  // Reads `bytes` as the palette file `name`, and keeps the warnings, a line each.
  Palette load(const std::string& bytes, const std::string& name = "palette") {
    Palette p{};
    printed.clear();
    const PalWarnings warnings{keep_warning, &printed};
    // As the programs read it: its own formats, else the colours of an image.
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (pal_parse(data, bytes.size(), name.c_str(), &p, &warnings) == PalSource::kImage) {
      EXPECT_NE(img_decode_palette(data, bytes.size(), &p).kind, StatusKind::kNoMemory);
    }
    return p;
  }
  static void keep_warning(void* printed, const char* message) {
    *static_cast<std::string*>(printed) += std::string(message) + "\n";
  }
  std::string printed;
};

std::vector<uint32_t> colors(const Palette& p) {
  return std::vector<uint32_t>(p.colors, p.colors + p.count);
}

constexpr uint32_t kRed = pack(255, 0, 0, 255), kBlue = pack(0, 0, 255, 255),
                   kBlack = pack(0, 0, 0, 255), kWhite = pack(255, 255, 255, 255);

TEST(Hsv2Rgb, Examples) {
  EXPECT_EQ(hsv2rgb(255, 0, 255, 255), pack(255, 1, 0, 255));
  EXPECT_EQ(hsv2rgb(255, 20, 128, 200), pack(200, 147, 99, 255));
  EXPECT_EQ(hsv2rgb(255, 77, 0, 200), pack(200, 200, 200, 255));
  EXPECT_EQ(hsv2rgb(7, 255, 255, 255), pack(255, 0, 16, 7));  // region 5, alpha from a
}

TEST_F(PalLoadTest, AcoColourSpaces) {
  struct AcoCase {
    const char* name;
    AcoRecord record;
    uint32_t color;
  };
  for (const AcoCase& c : std::vector<AcoCase>{
           {"rgb high bytes", {0, 0xffaa, 0x80ff, 0x0011, 0}, pack(255, 128, 0, 255)},
           {"hsb", {1, 0x0000, 0xff00, 0xff00, 0}, pack(255, 1, 0, 255)},
           {"hsb grey", {1, 0x4d00, 0, 0xc8ff, 0}, pack(200, 200, 200, 255)},
           {"cmyk all 65535 is white", {2, 65535, 65535, 65535, 65535}, kWhite},
           {"cmyk full cyan ink", {2, 0, 65535, 65535, 65535}, pack(0, 255, 255, 255)},
           {"grey 10000", {8, 10000, 0, 0, 0}, kWhite},
           {"grey 5000", {8, 5000, 0, 0, 0}, pack(127, 127, 127, 255)},
           {"grey above the scale keeps the low bits",
            {8, 65535, 0, 0, 0},
            pack(135, 135, 135, 255)},
           {"wide cmyk without ink", {9, 0, 0, 0, 0}, kWhite},
           {"wide cmyk", {9, 10000, 5000, 0, 2000}, pack(0, 102, 204, 255)},
           {"wide cmyk beyond full ink wraps", {9, 12000, 0, 0, 0}, pack(205, 255, 255, 255)},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(colors(load(aco_file(1, {c.record}), "swatch.aco")), std::vector<uint32_t>{c.color});
    EXPECT_EQ(printed, "");
  }
}

TEST_F(PalLoadTest, AcoRecords) {
  AcoRecord red{0, 0xff00, 0, 0, 0}, blue{0, 0, 0, 0xff00, 0}, odd{7, 0, 0, 0, 0};
  EXPECT_EQ(colors(load(aco_file(1, {red, red, blue}), "s.aco")),
            (std::vector<uint32_t>{kRed, kBlue}));
  EXPECT_EQ(colors(load(aco_file(1, {odd, blue}), "s.aco")), std::vector<uint32_t>{kBlue});
  EXPECT_EQ(printed, "unsupported color space 07\n");
  AcoRecord named_red = red, named_blue = blue;
  named_red.name_length = 5;
  named_blue.name_length = 255;
  EXPECT_EQ(colors(load(aco_file(2, {named_red, named_blue}), "v2.aco")),
            (std::vector<uint32_t>{kRed, kBlue}));
  EXPECT_EQ(load(aco_file(1, {red}, 0), "none.aco").count, 0);
  // Records beyond the file read as zeros: RGB black, added once.
  EXPECT_EQ(colors(load(aco_file(1, {red}, 5), "short.aco")),
            (std::vector<uint32_t>{kRed, kBlack}));
  std::vector<AcoRecord> many;
  for (uint32_t i = 0; i < 300; ++i) many.push_back({0, (i & 255) << 8, (i >> 8) << 8, 0, 0});
  Palette p = load(aco_file(1, many), "many.aco");
  EXPECT_EQ(p.count, 256);
  EXPECT_EQ(p.colors[255], pack(255, 0, 0, 255));
}

TEST_F(PalLoadTest, AcoReadingEndsAtTheBufferEnd) {
  // Version-2 records of 524 bytes: record 31 starts at 16248, so its values are inside the
  // 16384-byte buffer but its name is not; it is added and the next record would start
  // outside. With a 132-byte record 31, record 32 starts at 16380 and its values run out.
  std::vector<AcoRecord> records;
  for (uint32_t i = 0; i < 40; ++i) records.push_back({0, i << 8, 0, 0, 0, 255});
  EXPECT_EQ(load(aco_file(2, records), "long.aco").count, 32);
  records[31].name_length = 59;
  Palette p = load(aco_file(2, records), "cut.aco");
  EXPECT_EQ(p.count, 32);
}

TEST_F(PalLoadTest, AcoIsChosenByTheExactExtension) {
  // Text in a .aco file is read as swatches: 'e' is no version 2, "ll" a huge count, and
  // the first record's colour space is the line feed.
  EXPECT_EQ(colors(load("hello\n", "text.aco")), std::vector<uint32_t>{kBlack});
  EXPECT_EQ(printed, "unsupported color space 0a\n");
  std::string swatches = aco_file(1, {{0, 0xff00, 0, 0, 0}});
  EXPECT_EQ(load(swatches, "upper.ACO").count, 0);  // an image to the fallback, which fails
  EXPECT_EQ(load(swatches, "dir.aco/list").count, 0);
}

TEST_F(PalLoadTest, AseBlocks) {
  Palette p =
      load(ase_file({ase_group(), ase_color("RGB ", {1, 0, 0}), ase_color("LAB ", {50, 0, 0})}));
  EXPECT_EQ(colors(p), std::vector<uint32_t>{kRed});
  EXPECT_EQ(printed, "unsupported color space 'LAB '\n");
  EXPECT_EQ(colors(load(ase_file({ase_color("Gray", {0.5f})}))),
            std::vector<uint32_t>{pack(127, 127, 127, 255)});
  EXPECT_EQ(colors(load(ase_file({ase_color("CMYK", {0, 1, 0.5f, 0.2f})}))),
            std::vector<uint32_t>{pack(204, 0, 102, 255)});
  EXPECT_EQ(colors(load(ase_file(
                {ase_color("RGB ", {0.5f, 2.0f, -0.1f}), ase_color("RGB ", {0.5f, 2.0f, -0.1f})}))),
            std::vector<uint32_t>{pack(127, 254, 231, 255)});
}

TEST_F(PalLoadTest, AseReadingEndsAtTheBufferEnd) {
  // A red entry (30 bytes at offset 12), then a block that brings the next one to 16376:
  // that entry's name length lies inside the 16384-byte buffer, its model does not.
  std::string red = ase_color("RGB ", {1, 0, 0});
  const uint32_t pad = 16376 - 12 - uint32_t(red.size()) - 6;
  std::string padding = be16(0xc002) + be32(pad) + std::string(pad, 'x');
  Palette p = load(ase_file({red, padding, ase_color("RGB ", {0, 0, 1})}));
  EXPECT_EQ(colors(p), std::vector<uint32_t>{kRed});
  // A block count larger than the blocks present ends where the next block would start.
  std::string counted = ase_file({red}).replace(8, 4, be32(1000));
  EXPECT_EQ(colors(load(counted)), std::vector<uint32_t>{kRed});
}

TEST_F(PalLoadTest, GifColourTable) {
  std::vector<uint32_t> table;
  for (int i = 0; i < 256; ++i) table.push_back(pack(200, 100, uint32_t(i % 3), 0));
  Palette p = load(gif_file(1, 1, table, {}));
  ASSERT_EQ(p.count, 256);
  EXPECT_EQ(p.colors[0], pack(200, 100, 0, 255));
  EXPECT_EQ(p.colors[3], pack(200, 100, 0, 255));  // duplicates are kept
  std::string two = "GIF89a" + std::string("\1\0\1\0\x80\0\0", 7) + "\xc8\x64\x32\1\2\3";
  EXPECT_EQ(colors(load(two)),
            (std::vector<uint32_t>{pack(200, 100, 50, 255), pack(1, 2, 3, 255)}));
  // Without a global table the GIF's pixels give the colours.
  EXPECT_EQ(colors(load(gif_file_local_table(2, 1, {pack(9, 8, 7, 0), pack(6, 5, 4, 0)}, {1, 0}))),
            (std::vector<uint32_t>{pack(6, 5, 4, 255), pack(9, 8, 7, 255)}));
}

TEST_F(PalLoadTest, ImageFallback) {
  Rgba many(32, 32);
  for (int i = 0; i < 1024; ++i)
    many.set(i % 32, i / 32, pack(uint32_t(i % 300), uint32_t(i % 300 / 256), 7, 255));
  Palette p = load(png_file(many));
  ASSERT_EQ(p.count, 256);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(p.colors[i], pack(uint32_t(i), 0, 7, 255));
  Rgba alphas(4, 1);
  for (int i = 0; i < 4; ++i) alphas.set(i, 0, pack(10, 20, 30, uint32_t(i * 80)));
  EXPECT_EQ(colors(load(png_file(alphas))), std::vector<uint32_t>{pack(10, 20, 30, 255)});
}

TEST_F(PalLoadTest, NothingToRead) {
  EXPECT_EQ(load(std::string(4, '\0') + "GIMP").count, 0);
  EXPECT_EQ(load("").count, 0);
  EXPECT_EQ(load("not an image at all").count, 0);
}

TEST_F(PalLoadTest, RunningOutOfMemoryDecodingAnImage) {
  const std::string image = png_file(Rgba(2, 2, pack(1, 2, 3, 255)));
  int exhausted = 0;
  for (long fail_after = 0; fail_after < 8; ++fail_after) {
    Palette p{};
    mem_fail_after(fail_after);
    const Status status =
        img_decode_palette(reinterpret_cast<const uint8_t*>(image.data()), image.size(), &p);
    mem_fail_after(-1);
    if (status.kind == StatusKind::kNoMemory) {
      ++exhausted;
      EXPECT_EQ(p.count, 0);
    } else {
      EXPECT_EQ(p.count, 1);
    }
  }
  EXPECT_GT(exhausted, 0);
}

}  // namespace
