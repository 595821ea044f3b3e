// tavrolin-pack with an exact palette: the sheet's PLTE and tRNS are the palette file's
// entries, its pixels those entries' indexes at the least bit depth, and the images of a
// palette swap beside it; and the refusals, which write nothing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/image_fixtures.h"
#include "support/palette_fixtures.h"
#include "support/png_support.h"
#include "support/test_support.h"

namespace {

constexpr uint32_t kClear = 0;
const uint32_t kDark = pack(15, 56, 15, 255), kMid = pack(48, 98, 48, 255),
               kLight = pack(139, 172, 15, 255);

// PLTE's bytes of packed colours, and tRNS's of their alphas.
std::string plte_of(const std::vector<uint32_t>& colors) {
  // PLTE has no room for alpha, so the top byte is dropped: kDark gives the bytes 15, 56, 15, and
  // kClear gives three zeros. Each byte is appended as a char of its own, which keeps zero bytes
  // in the string.
  std::string bytes;
  for (uint32_t c : colors) bytes += {char(c & 255), char(c >> 8 & 255), char(c >> 16 & 255)};
  return bytes;
}

// tRNS may be shorter than PLTE, and the entries past its end count as opaque. The expected lists
// therefore stop at the last alpha below 255.
std::string trns_of(const std::vector<uint8_t>& alphas) {
  return std::string(alphas.begin(), alphas.end());
}

class PackExactTest : public ::testing::Test {
 protected:
  // Each test gets a folder of its own with these two files. In gb.hex the clear colour is entry
  // 0, kDark 1, kMid 2 and kLight 3, the numbers that the expected indexes below use.
  void SetUp() override {
    // 5 x 3: a row of 2-bit indexes that does not fill its last byte. Its middle row is a
    // little off the palette's colours, which the nearest entries take.
    Rgba hero(5, 3, kClear);
    for (int x = 0; x < 5; ++x) {
      // Row 0 holds exact palette colours, so a strict run passes it and first stops in row 1.
      hero.set(x, 0, x % 2 ? kDark : kLight);
      hero.set(x, 1, x < 2 ? pack(20, 60, 20, 255) : pack(130, 170, 20, 250));
    }
    // The rest of row 2 stays clear, which gives the sheet transparent pixels that need an entry
    // of alpha 0.
    hero.set(4, 2, kMid);
    dir.write("hero.png", png_file(hero));
    dir.write("gb.hex", "#00000000\n0f380f\n306230\n8bac0f\n");
  }
  ToolRun packer(std::vector<std::string> args) {
    // `--exact-palette` comes last here, so the first element of `args` must be the palette file;
    // options and inputs follow it.
    args.insert(args.begin(), {"-q", "--sheet", "s.png", "--exact-palette"});
    return run_pack(args, dir.root().string());
  }
  PngRead sheet() { return read_png(dir.path("s.png")); }
  TempDir dir;
};

TEST_F(PackExactTest, TheSheetHoldsThePaletteEntryForEntry) {
  const ToolRun r = packer({"gb.hex", "--data", "s.json", "hero.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  const PngRead png = sheet();
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.bit_depth, 2);
  EXPECT_EQ(png.color_type, 3);
  EXPECT_EQ(png.chunk("PLTE"), plte_of({kClear, kDark, kMid, kLight}));
  // One alpha is enough: the clear entry comes first and the other three are opaque.
  EXPECT_EQ(png.chunk("tRNS"), trns_of({0}));
  // Row by row, five indexes each: 3 1 3 1 3 for the exact colours, 1 1 3 3 3 for the mapped ones,
  // and 0 0 0 0 2.
  EXPECT_EQ(png.indexes, (std::vector<uint8_t>{3, 1, 3, 1, 3, 1, 1, 3, 3, 3, 0, 0, 0, 0, 2}));
  EXPECT_EQ(png.rgba.at(0, 1), kDark);
  const nlohmann::json data = nlohmann::json::parse(read_file(dir.path("s.json")));
  EXPECT_EQ(data["meta"]["palette"], "gb.hex");
  EXPECT_EQ(data["meta"]["bitDepth"], 2);
}

// The list's command rebuilds the colours before the mapping: in the palette's own colours,
// the sheet's pixels.
TEST_F(PackExactTest, TheAreaListRebuildsTheColoursTheSheetMaps) {
  Rgba exact(3, 2, kDark);
  exact.set(1, 0, kLight);
  exact.set(2, 1, kClear);
  dir.write("exact.png", png_file(exact));
  // Under `--strict-palette` the run succeeds only if every pixel is already an entry, so mapping
  // changes no colour and the rebuilt picture can be compared with the sheet.
  ASSERT_EQ(packer({"gb.hex", "--strict-palette", "--list", "s.csv", "exact.png"}).status, 0);
  const std::string list = read_file(dir.path("s.csv"));
  EXPECT_NE(list.find("\n# tavrolin -e -t s.csv s.png\n# input 0: exact.png\n"), std::string::npos)
      << list;
  // The same command as in the list, but writing t.png, so that s.png is still there to compare
  // with.
  const ToolRun rebuilt =
      run_tool({"-e", "-t", "s.csv", "t.png", "exact.png"}, dir.root().string());
  ASSERT_EQ(rebuilt.status, 0) << rebuilt.err;
  EXPECT_EQ(read_png(dir.path("t.png")).rgba, sheet().rgba);
}

// The depth follows the number of entries, duplicates included: the five of jasc.pal need 4 bits,
// though its three distinct colours would fit in 2.
TEST_F(PackExactTest, PalettesOfEachFormatKeepTheirOrderAndDuplicates) {
  struct Case {
    std::string name, text;
    std::vector<uint32_t> entries;
    int bit_depth;
  };
  const Case cases[] = {
      {"two.hex", "ffffff\n000000\n", {0xffffffffu, pack(0, 0, 0, 255)}, 1},
      {"twice.gpl",
       "GIMP Palette\nName: x\n#\n0\t0\t0\tblack\n255 0 0 red\n0 0 0 black again\n",
       {pack(0, 0, 0, 255), pack(255, 0, 0, 255), pack(0, 0, 0, 255)},
       2},
      {"jasc.pal",
       "JASC-PAL\r\n0100\r\n5\r\n1 2 3\r\n1 2 3\r\n4 5 6\r\n7 8 9\r\n1 2 3\r\n",
       {pack(1, 2, 3, 255), pack(1, 2, 3, 255), pack(4, 5, 6, 255), pack(7, 8, 9, 255),
        pack(1, 2, 3, 255)},
       4},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // Binary formats: ACO (RGB in 16 bits a channel), ASE (floats), a GIF's colour table.
  all.push_back({"twice.aco",
                 aco_file(1, {{0, 0xffff, 0, 0, 0}, {0, 0, 0, 0xffff, 0}, {0, 0xffff, 0, 0, 0}}),
                 {pack(255, 0, 0, 255), pack(0, 0, 255, 255), pack(255, 0, 0, 255)},
                 2});
  // The group between the two swatches is not a colour and adds no entry, so two remain and 1 bit
  // holds them.
  all.push_back(
      {"swatch.ase",
       ase_file({ase_color("RGB ", {0, 1, 0}), ase_group(), ase_color("RGB ", {0, 1, 0})}),
       {pack(0, 255, 0, 255), pack(0, 255, 0, 255)},
       1});
  std::vector<uint32_t> table(256, pack(0, 0, 0, 255));  // the fixture's table is all 256
  table[0] = table[1] = pack(9, 8, 7, 255);
  // All 256 entries are kept, though the picture is a single pixel, hence the depth of 8.
  all.push_back({"table.gif", gif_file(1, 1, {table[0], table[1]}, {{0, 0, 1, 1, {0}}}), table, 8});
  for (const auto& c : all) {
    SCOPED_TRACE(c.name);
    dir.write(c.name, c.text);
    // hero.png has clear pixels and these palettes hold only opaque colours, so entry 0 is named
    // for them. Its colour stays in PLTE and only its alpha becomes 0.
    const ToolRun r = packer({c.name, "--transparent-index", "0", "hero.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    const PngRead png = sheet();
    EXPECT_EQ(png.bit_depth, c.bit_depth);
    EXPECT_EQ(png.chunk("PLTE"), plte_of(c.entries));
    EXPECT_EQ(png.chunk("tRNS"), trns_of({0}));
  }
}

TEST_F(PackExactTest, TheTransparentEntryAndTheBitDepthAsAsked) {
  dir.write("opaque.hex", "0f380f\n306230\n8bac0f\n000000\n");
  // Four entries would fit in 2 bits; the 8 asked for is kept.
  ASSERT_EQ(
      packer({"opaque.hex", "--transparent-index", "3", "--bit-depth", "8", "hero.png"}).status, 0);
  const PngRead png = sheet();
  EXPECT_EQ(png.bit_depth, 8);
  // The transparent entry is the last, so the three opaque alphas before it have to be written
  // out.
  EXPECT_EQ(png.chunk("tRNS"), trns_of({255, 255, 255, 0}));
  // Index 10 is pixel (0, 2), the first of the clear row, as rows are five wide; index 0 is
  // kLight, which is entry 2 in this palette.
  EXPECT_EQ(png.indexes[10], 3);
  EXPECT_EQ(png.indexes[0], 2);
  // No entry below 255 once the transparent pixels are gone: no tRNS at all.
  Rgba opaque(2, 1, kDark);
  dir.write("opaque.png", png_file(opaque));
  ASSERT_EQ(packer({"opaque.hex", "opaque.png"}).status, 0);
  EXPECT_EQ(sheet().chunk_order(), "IHDR PLTE IDAT IEND");
}

TEST_F(PackExactTest, APaletteSwapGetsItsIndexAndLookupImages) {
  dir.write("night.hex", "#00000000\n000030\n101060\n6060c0\n");
  const ToolRun r = packer({"gb.hex", "--swap-index", "i.png", "--swap-lut", "lut.png",
                            "--swap-palette", "night.hex", "hero.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  const PngRead index = read_png(dir.path("i.png"));
  ASSERT_TRUE(index.ok);
  // Colour type 4 is grey with alpha: the grey level is the entry's number itself, not scaled to
  // 0..255, and the alpha is that of the entry.
  EXPECT_EQ(index.color_type, 4);
  EXPECT_EQ(index.rgba.at(0, 0), pack(3, 3, 3, 255));
  EXPECT_EQ(index.rgba.at(4, 2), pack(2, 2, 2, 255));
  EXPECT_EQ(index.rgba.at(0, 2), pack(0, 0, 0, 0));
  const PngRead lut = read_png(dir.path("lut.png"));
  // The lookup image has a column per entry and a row per palette, the exact one first. A level
  // read from the index image is thus a column number, which is why both palettes need the same
  // number of entries.
  ASSERT_EQ(lut.width, 4);
  ASSERT_EQ(lut.height, 2);
  const std::vector<uint32_t> rows[] = {
      {kClear, kDark, kMid, kLight},
      {kClear, pack(0, 0, 0x30, 255), pack(0x10, 0x10, 0x60, 255), pack(0x60, 0x60, 0xc0, 255)}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(lut.rgba.at(x, y), rows[y][size_t(x)]) << x << "," << y;
}

TEST_F(PackExactTest, RefusalsWriteNothing) {
  dir.write("opaque.hex", "0f380f\n306230\n");
  dir.write("three.hex", "#00000000\n000030\n101060\n");
  dir.write("clear.hex", "#00000000\n");
  dir.write("dark.hex", "0f380f\n");
  std::string many;
  // One more than the 256 that an index of 8 bits can reach; the colours are all alike, so
  // duplicates count towards the limit.
  for (int i = 0; i < 257; ++i) many += "000000\n";
  dir.write("many.hex", many);
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"opaque.hex", "hero.png"},
       "tavrolin-pack: s.png: pixel (0, 2) is transparent, and opaque.hex has no entry of alpha "
       "0 for it (name one with --transparent-index)\n"},
      {{"gb.hex", "--strict-palette", "hero.png"},
       "tavrolin-pack: s.png: pixel (0, 1) of frame hero is #143C14FF, which is not an entry of "
       "gb.hex\n"},
      {{"clear.hex", "hero.png"},
       "tavrolin-pack: s.png: pixel (0, 0) of frame hero is visible, and clear.hex has no entry "
       "but the transparent one for it\n"},
      {{"dark.hex", "--transparent-index", "0", "hero.png"},
       "tavrolin-pack: s.png: pixel (0, 0) of frame hero is visible, and dark.hex has no entry "
       "but the transparent one for it\n"},
      {{"gb.hex", "--transparent-index", "4", "hero.png"},
       "tavrolin-pack: gb.hex: --transparent-index 4 is past its 4 entries\n"},
      {{"gb.hex", "--bit-depth", "1", "hero.png"},
       "tavrolin-pack: --bit-depth 1: gb.hex has 4 entries, which need 2 bits\n"},
      {{"gb.hex", "--swap-lut", "lut.png", "--swap-palette", "three.hex", "hero.png"},
       "tavrolin-pack: three.hex: 3 entries, where the exact palette gb.hex has 4\n"},
      {{"hero.png", "hero.png"},
       "tavrolin-pack: hero.png: not a palette file (ACO, ASE, GIF, JASC-PAL, GIMP or hex "
       "colours)\n"},
      {{"many.hex", "hero.png"},
       "tavrolin-pack: many.hex: more than the 256 entries that an indexed sheet holds\n"},
  };
  // The cases share one folder, so a file left behind by one of them would also fail those after
  // it. The pixel named in an error is the first offender in row order: (0, 1) is the 20, 60, 20
  // of hero.png, printed as #143C14FF.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const ToolRun r = packer(c.args);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(file_exists(dir.path("s.png")));
    EXPECT_FALSE(file_exists(dir.path("lut.png")));
  }
}

}  // namespace
