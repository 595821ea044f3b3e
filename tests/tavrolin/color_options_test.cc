// -f, -r and -p through the program: the palette files it reads (its own fixtures and real
// files that other programs made), the colour passes on the written sheet, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "color/palette_file.h"
#include "support/image_fixtures.h"
#include "support/png_support.h"
#include "support/test_support.h"
#include "tavrolin/run_adapters.h"

namespace {

class ColorOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override { dir.write("list.csv", "16,2,0,0,0,0\n"); }
  // Runs a truecolor copy of `input` through the given options; returns the written pixels.
  Rgba run_with(const std::vector<std::string>& options, const Rgba& input,
                ToolRun* run = nullptr) {
    dir.write("in.png", png_file(input));
    std::vector<std::string> args = options;
    args.insert(args.begin(), "-t");
    for (const char* a : {"-", "out.png", "in.png"}) args.push_back(a);
    ToolRun r = run_tool(args, dir.root().string());
    if (run) *run = r;
    EXPECT_EQ(r.status, 0) << r.err;
    return read_png(dir.path("out.png")).rgba;
  }
  TempDir dir;
};

TEST_F(ColorOptionsTest, ForcedPaletteOfEachFormatFamily) {
  // Each file holds red and blue; the input's near-red and near-blue pixels snap to them.
  const std::string red_blue_aco =
      std::string("\0\1\0\2\0\0\xff\0\0\0\0\0\0\0\0\0\0\0\0\0\xff\0\0\0", 24);
  struct FormatCase {
    const char* name;
    std::string file;
  };
  for (const FormatCase& c : std::vector<FormatCase>{
           {"swatch.aco", red_blue_aco},
           {"list.gpl", "GIMP Palette\nName: rb\n#\n255   0   0 red\n  0   0 255 blue\n"},
           {"list.pal", "JASC-PAL\r\n0100\r\n2\r\n255 0 0\r\n0 0 255\r\n"},
           {"list.hex", "ff0000\n0000ff\n"},
           {"table.gif",
            gif_file(1, 1, {pack(255, 0, 0, 0), pack(0, 0, 255, 0)}, {}).replace(10, 1, "\x80")},
           {"colours.png", png_file([] {
              Rgba two(2, 1);
              two.set(0, 0, pack(255, 0, 0, 255));
              two.set(1, 0, pack(0, 0, 255, 40));
              return two;
            }())},
       }) {
    SCOPED_TRACE(c.name);
    dir.write(c.name, c.file);
    Rgba input(2, 1);
    input.set(0, 0, pack(200, 30, 40, 255));
    input.set(1, 0, pack(20, 0, 150, 99));
    Rgba out = run_with({"-f", c.name}, input);
    EXPECT_EQ(out.at(0, 0), pack(255, 0, 0, 255));
    EXPECT_EQ(out.at(1, 0), pack(0, 0, 255, 99));
  }
}

TEST_F(ColorOptionsTest, WarningsGoToStandardOutputBeforeTheRun) {
  std::string ase = "ASEF" + std::string("\0\1\0\0\0\0\0\1", 8) +
                    std::string("\0\1\0\0\0\x0e\0\0", 8) + "LAB " + std::string(6, '\0');
  dir.write("lab.ase", ase);
  ToolRun r = run_tool({"-f", "lab.ase", "-", "out.png", "in.png"}, dir.root().string());
  EXPECT_EQ(r.out, "pal_load: unsupported color space 'LAB '\r\n");
  EXPECT_EQ(r.err, "Unable to load forced palette lab.ase\r\n");
  EXPECT_EQ(r.status, 2);
}

TEST_F(ColorOptionsTest, LaterOptionFilesReplaceEarlierOnes) {
  dir.write("red.hex", "ff0000\n");
  dir.write("green.hex", "00ff00\n");
  Rgba out = run_with({"-f", "red.hex", "-f", "green.hex"}, Rgba(1, 1, pack(9, 9, 9, 255)));
  EXPECT_EQ(out.at(0, 0), pack(0, 255, 0, 255));
}

Rgba replacement_rows() {
  Rgba rows(2, 2);
  rows.set(0, 0, pack(0, 255, 0, 255));  // "to": green
  rows.set(1, 0, pack(9, 9, 9, 255));
  rows.set(0, 1, pack(255, 0, 0, 255));  // "from": red
  rows.set(1, 1, pack(0, 0, 255, 255));  // "from": blue
  return rows;
}

TEST_F(ColorOptionsTest, ReplacementAndVariantPasses) {
  dir.write("rows.png", png_file(replacement_rows()));
  Rgba variant(8, 16, pack(7, 7, 7, 255));
  variant.set(0, 0, pack(0, 255, 0, 255));  // green is variant colour 0: grey 240
  dir.write("variant.png", png_file(variant));
  Rgba input(16, 20, pack(50, 50, 50, 255));
  input.set(0, 0, pack(255, 0, 0, 128));  // red, replaced by green, then greyed
  input.set(1, 0, pack(0, 0, 255, 255));  // blue, replaced by (9, 9, 9)
  input.set(2, 0, pack(250, 0, 0, 255));  // forced to red first, then replaced
  dir.write("red-blue.hex", "ff0000\n0000ff\n323232\n");
  dir.write("big.csv", "16,20,0,0,0,0\n");
  dir.write("in.png", png_file(input));
  ToolRun r = run_tool({"-t", "-f", "red-blue.hex", "-r", "rows.png", "-p", "variant.png",
                        "big.csv", "out.png", "in.png"},
                       dir.root().string());
  ASSERT_EQ(r.status, 0) << r.err;
  Rgba out = read_png(dir.path("out.png")).rgba;
  EXPECT_EQ(out.at(0, 0), pack(240, 240, 240, 128));
  EXPECT_EQ(out.at(1, 0), pack(9, 9, 9, 255));
  EXPECT_EQ(out.at(2, 0), pack(240, 240, 240, 255));
  EXPECT_EQ(out.at(15, 19), pack(7, 7, 7, 255));  // the stamped variant image
  EXPECT_EQ(out.at(8, 4), pack(0, 255, 0, 255));
}

TEST_F(ColorOptionsTest, VariantNeedsRoomForItsStamp) {
  Rgba variant(8, 16, pack(7, 7, 7, 255));
  dir.write("variant.png", png_file(variant));
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{8, 17}, {9, 16}}) {
    Rgba input(w, h, pack(7, 7, 7, 255));
    dir.write("list.csv", std::to_string(w) + "," + std::to_string(h) + ",0,0,0,0\n");
    Rgba out = run_with({"-p", "variant.png"}, input);
    EXPECT_EQ(out, input) << w << " x " << h;
  }
}

TEST_F(ColorOptionsTest, OptionImagesOfTheWrongSizeAreRefused) {
  dir.write("r4x1.png", png_file(Rgba(4, 1, pack(1, 1, 1, 255))));
  dir.write("r4x2.png", png_file(Rgba(4, 2, pack(1, 1, 1, 255))));
  dir.write("p8x8.png", png_file(Rgba(8, 8, pack(1, 1, 1, 255))));
  dir.write("p8x16.png", png_file(Rgba(8, 16, pack(1, 1, 1, 255))));
  dir.write("in.png", png_file(Rgba(16, 2, pack(1, 1, 1, 255))));
  struct Refusal {
    std::vector<std::string> args;
    std::string err;
    int status;
  };
  for (const Refusal& c : std::vector<Refusal>{
           {{"-r", "r4x1.png"}, "Unable to load replacement palette r4x1.png\r\n", 2},
           {{"-r", "r4x2.png"}, "", 0},
           {{"-p", "p8x8.png"}, "Unable to load variant palette p8x8.png\r\n", 2},
           {{"-p", "p8x16.png"}, "", 0},
       }) {
    std::vector<std::string> args = c.args;
    for (const char* a : {"list.csv", "out.png", "in.png"}) args.push_back(a);
    ToolRun r = run_tool(args, dir.root().string());
    EXPECT_EQ(r.err, c.err) << c.args[1];
    EXPECT_EQ(r.status, c.status) << c.args[1];
  }
}

// Real palette files from other programs: what each must yield, worked out from the file.
struct RealPalette {
  const char* file;
  int count;                    // 0: the file gives no colour and -f refuses it
  std::vector<uint32_t> first;  // its first entries, as packed colours
};

const std::vector<RealPalette> kRealPalettes = {
    {"aco/arne-v20-16.aco", 16, {0xff000000, 0xff9d9d9d, 0xffffffff}},
    {"aco/Zeldman-v1.aco", 6, {0xff553300, 0xffaabb88, 0xffcccc99}},
    {"ase/Big-Red-Barn.ase", 5, {0xff5b2b29, 0xff96332f, 0xff9f896d}},
    {"ase/ADG3-CMYK.ase", 61, {0xffbc0727, 0xffea1400, 0xffff3226}},
    {"ase/palette_simple.ase", 2, {0xff00ff22, 0xff7ccc26}},
    {"gimp/Default.gpl", 23, {0xffff0000, 0xffff00ff, 0xff0000ff}},
    // Tab-separated: the second number is read again as the third.
    {"gimp/pear36-sep-rn.gpl", 35, {0xff5e3131, 0xff8c3f3f, 0xffba6161}},
    {"hex/pear36.hex", 36, {0xff5e315b, 0xff8c3f5d, 0xffba6156}},
    // Eight digits are alpha first: 5e315bBB is alpha 0x5e with the colour 315bBB.
    {"hex/pear36-transparency.hex", 36, {0x5e315bbb, 0x8c3f5dbb, 0xba6156bb}},
    {"paintshoppro/DB16.pal", 16, {0xffd04648, 0xff442434, 0xffc7c2ca}},
    {"paintshoppro/jasc256.pal", 255, {0xff000000, 0xff800000, 0xff008000}},
    {"image/sweetie-16-32x.png", 16, {0xff1a1c2c, 0xff5d275d, 0xffb13e53}},
    {"gimp/atari-800xl-palette.gpl", 0, {}},  // begins with a byte order mark
    {"hex/behr.hex", 0, {}},                  // begins with '#'
    {"paintshoppro/empty.pal", 0, {}},
    {"act/arne-v20-16.act", 0, {}},  // raw colour tables are no format read here
};

// 0xAARRGGBB as written above, to the packed R | G << 8 | B << 16 | A << 24.
uint32_t from_argb(uint32_t argb) {
  return pack(argb >> 16 & 255, argb >> 8 & 255, argb & 255, argb >> 24);
}

TEST_F(ColorOptionsTest, RealPaletteFiles) {
  std::string root = testdata_dir();
  if (root.empty()) GTEST_SKIP() << "the real test files (../shared/testdata) are absent";
  for (const RealPalette& c : kRealPalettes) {
    SCOPED_TRACE(c.file);
    std::string path = root + "/palettes/" + c.file;
    Palette p{};
    InputComment comment;
    testing::internal::CaptureStdout();
    pal_load(path.c_str(), &p, &comment);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(p.count, c.count);
    for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(p.colors[i], from_argb(c.first[i])) << i;
    if (c.count == 0) {
      ToolRun r = run_tool({"-f", path, "-", "out.png", "in.png"}, dir.root().string());
      EXPECT_EQ(r.err, "Unable to load forced palette " + path + "\r\n");
      EXPECT_EQ(r.status, 2);
      continue;
    }
    // Through the program: the palette's own colours are kept, at any alpha.
    Rgba input(int(c.first.size()), 1);
    for (size_t i = 0; i < c.first.size(); ++i)
      input.set(int(i), 0, from_argb(c.first[i]) | 0xff000000);
    Rgba out = run_with({"-f", path}, input);
    EXPECT_EQ(out, input);
  }
}

}  // namespace
