/*
 * Builds palette files in memory and checks what pal_read_exact makes of them: the result, the
 * entries in file order with duplicates kept, the place of a failure and the warnings. Most tests
 * are tables that expect_cases passes row by row to read_exact, which copies the outcome out of
 * the reader's structures. In the text formats a failure's place is a line number counted from 1,
 * and a refused file yields no entries. The file name matters too, because ACO data is recognised
 * only under a matching name. The last test reads real files and is skipped where they are absent.
 */
#include "color/exact_palette.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/image_fixtures.h"
#include "support/palette_fixtures.h"
#include "support/png_support.h"
#include "support/test_support.h"

namespace {

constexpr uint32_t kRed = pack(255, 0, 0, 255), kGreen = pack(0, 255, 0, 255),
                   kBlue = pack(0, 0, 255, 255), kBlack = pack(0, 0, 0, 255),
                   kWhite = pack(255, 255, 255, 255);

// What pal_read_exact made of a file.
struct Exact {
  ExactPaletteResult result;
  std::vector<uint32_t> entries;
  int32_t failed_at;
  std::string warnings;  ///< one line each
};

void keep_warning(void* kept, const char* message) {
  *static_cast<std::string*>(kept) += std::string(message) + "\n";
}

Exact read_exact(const std::string& bytes, const std::string& name = "palette") {
  // Not initialised here, yet count and failed_at are read below whatever the result, so the
  // reader has to set both on failure as well.
  ExactPalette palette;
  Exact exact{};
  const PalWarnings warnings{keep_warning, &exact.warnings};
  // The size is passed along with the bytes because the binary formats contain zero bytes, where a
  // C string would end.
  exact.result = pal_read_exact(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                name.c_str(), &palette, &warnings);
  exact.entries.assign(palette.entries, palette.entries + palette.count);
  exact.failed_at = palette.failed_at;
  return exact;
}

// The lines joined, each ended by `end`.
std::string lines(const std::vector<std::string>& text, const std::string& end = "\r\n") {
  std::string joined;
  for (const std::string& line : text) joined += line + end;
  return joined;
}

// `count` distinct colours and the lines that list them in each text format.
uint32_t numbered(int i) {
  // Red carries the low part of the index and green the high part, so 256 gives (0, 1, 9) and
  // stays distinct from 0, which gives (0, 0, 9). The two line writers below have to spell out the
  // same values.
  return pack(uint32_t(i % 256), uint32_t(i / 256), 9, 255);
}
std::vector<uint32_t> numbered_colors(int count) {
  std::vector<uint32_t> colors;
  for (int i = 0; i < count; ++i) colors.push_back(numbered(i));
  return colors;
}
std::string decimal_lines(int count, const std::string& after = "") {
  std::string text;
  // The text after the values lets one loop serve JASC, which allows nothing there, and GIMP,
  // which allows a name after a blank.
  for (int i = 0; i < count; ++i)
    text += std::to_string(i % 256) + " " + std::to_string(i / 256) + " 9" + after + "\n";
  return text;
}
std::string hex_lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    // Six digits, the newline and the closing zero take 8 bytes as long as i / 256 fits two hex
    // digits, that is for indexes up to 65535.
    char line[16];
    std::snprintf(line, sizeof line, "%02x%02x09\n", i % 256, i / 256);
    text += line;
  }
  return text;
}

struct ExactCase {
  const char* name;
  std::string file;
  ExactPaletteResult result;
  std::vector<uint32_t> entries;
  // Stays 0 in rows that name no place: files that were read, and those refused as no palette, as
  // too long or as having no entries.
  int32_t failed_at = 0;
};

// Warnings are not compared here, so a case that is about a warning needs its own call to
// read_exact.
void expect_cases(const std::vector<ExactCase>& cases, const std::string& file_name = "palette") {
  for (const ExactCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Exact exact = read_exact(c.file, file_name);
    EXPECT_EQ(exact.result, c.result);
    EXPECT_EQ(exact.entries, c.entries);
    EXPECT_EQ(exact.failed_at, c.failed_at);
  }
}

// The UTF-8 byte-order mark. It comes before the signature or first digit, so it has to be skipped
// before the format is recognised.
const std::string kBom = "\xef\xbb\xbf";
constexpr auto kRead = ExactPaletteResult::kRead, kMalformed = ExactPaletteResult::kMalformed,
               kNoEntries = ExactPaletteResult::kNoEntries,
               kNotPalette = ExactPaletteResult::kNotPalette,
               kTooMany = ExactPaletteResult::kTooMany,
               kUnsupported = ExactPaletteResult::kUnsupportedColor;

TEST(ExactPalette, Jasc) {
  expect_cases({
      {"every entry in order, duplicates kept",
       lines({"JASC-PAL", "0100", "4", "255 0 0", "0 0 255", "255 0 0", "0 255 0"}),
       kRead,
       {kRed, kBlue, kRed, kGreen}},
      {"LF, tabs, blank lines and trailing blanks",
       lines({"JASC-PAL", "0100", "2", "", "\t0\t0 255 \t", "255  255\t255 "}, "\n"),
       kRead,
       {kBlue, kWhite}},
      {"byte-order mark", kBom + lines({"JASC-PAL", "0100", "1", "0 0 0 "}), kRead, {kBlack}},
      {"lone CR line ends", lines({"JASC-PAL", "0100", "1", "255 0 0"}, "\r"), kRead, {kRed}},
      {"no line end after the last entry", "JASC-PAL\r\n0100\r\n1\r\n0 0 255", kRead, {kBlue}},
      {"count 0 and nothing listed", "JASC-PAL\n0100\n0", kNoEntries, {}},
      {"header cut short", lines({"JASC-PAL", "0100"}), kMalformed, {}, 3},
      {"first line other than JASC-PAL",
       lines({"JASC-PALETTE", "0100", "1", "0 0 0"}),
       kMalformed,
       {},
       1},
      {"count line that is no number",
       lines({"JASC-PAL", "0100", "0 0 0", "0 0 0"}),
       kMalformed,
       {},
       3},
      {"a fourth value", lines({"JASC-PAL", "0100", "2", "1 2 3", "1 2 3 255"}), kMalformed, {}, 5},
      {"a value above 255", lines({"JASC-PAL", "0100", "1", "0 256 0"}), kMalformed, {}, 4},
      {"a sign", lines({"JASC-PAL", "0100", "1", "0 -1 0"}), kMalformed, {}, 4},
      {"two values", lines({"JASC-PAL", "0100", "1", "0 0"}), kMalformed, {}, 4},
  });
}

// The count line does not limit what is read: with a count of 1 and two entries listed, both are
// kept and the result is still kRead. The disagreement shows only as a warning, in either
// direction, and a matching count gives none.
TEST(ExactPalette, JascCountLineThatDisagreesIsReported) {
  const Exact more = read_exact(lines({"JASC-PAL", "0100", "1", "255 0 0", "0 0 255"}));
  EXPECT_EQ(more.result, kRead);
  EXPECT_EQ(more.entries, (std::vector<uint32_t>{kRed, kBlue}));
  EXPECT_EQ(more.warnings, "the count line says 1, entries listed 2\n");
  EXPECT_EQ(read_exact(lines({"JASC-PAL", "0100", "16", "0 0 0"})).warnings,
            "the count line says 16, entries listed 1\n");
  EXPECT_EQ(read_exact(lines({"JASC-PAL", "0100", "1", "0 0 0"})).warnings, "");
}

// Header fields such as Name and Columns may be missing, and are accepted before the first entry
// only: "Colours: 2" after one fails. A name has to be set off by a blank, so "0 0 0x" is
// malformed, while the name "ff00 green" is not taken for digits. Comments may stand anywhere,
// also indented.
TEST(ExactPalette, Gimp) {
  expect_cases({
      {"as GIMP writes it",
       lines({"GIMP Palette", "Name: test", "Columns: 4", "#", "255   0   0\tRed",
              "  0   0 255\tBlue", "255   0   0\tRed again"},
             "\n"),
       kRead,
       {kRed, kBlue, kRed}},
      {"CR LF, byte-order mark, tabs and names with spaces",
       kBom + lines({"GIMP Palette", "#Colors: 2", "0\t255\t0\tff00 green", "0 0 0"}),
       kRead,
       {kGreen, kBlack}},
      {"comments and blank lines between entries",
       lines({"GIMP Palette", "1 2 3", "", "  # later", "4 5 6"}),
       kRead,
       {pack(1, 2, 3, 255), pack(4, 5, 6, 255)}},
      {"header only", lines({"GIMP Palette", "Name: none"}), kNoEntries, {}},
      {"a line that is no entry",
       lines({"GIMP Palette", "0 0 0", "Colours: 2"}),
       kMalformed,
       {},
       3},
      {"a name without a blank before it", lines({"GIMP Palette", "0 0 0x"}), kMalformed, {}, 2},
      {"a value above 255", lines({"GIMP Palette", "300 0 0"}), kMalformed, {}, 2},
  });
}

// Eight digits are read in one of two orders. After Paint.NET's opening comment alpha comes first,
// so 80FF0000 is red at alpha 128; otherwise it comes last, so FF000080 is that same colour, and a
// comment after the first entry changes nothing. Six digits are opaque in both. What is wrong on
// the first line makes the file no palette, while the same sort of fault further down makes it
// malformed at that line. An empty file counts as a list without entries.
TEST(ExactPalette, HexLists) {
  expect_cases({
      {"RRGGBB lines with duplicates",
       lines({"ff0000", "0000FF", "FF0000"}),
       kRead,
       {kRed, kBlue, kRed}},
      {"# before the digits, tabs and blank lines",
       lines({"#FF0000", "", "\t#00ff00\t", "0000ff"}, "\n"),
       kRead,
       {kRed, kGreen, kBlue}},
      {"RRGGBBAA keeps its alpha",
       lines({"#ff000080", "0000ff00", "00ff00"}),
       kRead,
       {pack(255, 0, 0, 128), pack(0, 0, 255, 0), kGreen}},
      {"Paint.NET's AARRGGBB after its opening comment",
       lines({"; paint.net Palette File", "; aarrggbb", "80FF0000", "FF0000FF", "00ff00"}),
       kRead,
       {pack(255, 0, 0, 128), kBlue, kGreen}},
      {"a comment after an entry", lines({"FF0000 ; red", "0000FF;blue"}), kRead, {kRed, kBlue}},
      {"a comment later does not change the order",
       lines({"FF000080", "; note", "0000FF00"}),
       kRead,
       {pack(255, 0, 0, 128), pack(0, 0, 255, 0)}},
      {"byte-order mark and lone CR",
       kBom + lines({"FF0000", "0000FF"}, "\r"),
       kRead,
       {kRed, kBlue}},
      {"only comments", lines({"; nothing yet"}), kNoEntries, {}},
      {"empty", "", kNoEntries, {}},
      {"blank lines only", "\n \t\r\n", kNoEntries, {}},
      {"a short entry later", lines({"FF0000", "F00"}), kMalformed, {}, 2},
      {"seven digits", lines({"FF0000", "FF00000"}), kMalformed, {}, 2},
      {"nine digits", lines({"FF0000", "FF0000000"}), kMalformed, {}, 2},
      {"a second token", lines({"FF0000 00FF00"}), kNotPalette, {}},
      {"a non-digit later", lines({"FF0000", "GG0000"}), kMalformed, {}, 2},
      {"a first line of other text", lines({"hello", "FF0000"}), kNotPalette, {}},
  });
}

TEST(ExactPalette, MoreThan256EntriesAreRefused) {
  // The count line says 256 for both sizes, so the refusal of 257 has to come from the entries
  // actually listed.
  const std::string jasc = lines({"JASC-PAL", "0100", "256"});
  const std::string gimp = lines({"GIMP Palette"});
  for (int count : {256, 257}) {
    SCOPED_TRACE(count);
    const bool fits = count <= 256;
    expect_cases({
        {"jasc", jasc + decimal_lines(count), fits ? kRead : kTooMany,
         fits ? numbered_colors(count) : std::vector<uint32_t>{}},
        {"gimp", gimp + decimal_lines(count, " name"), fits ? kRead : kTooMany,
         fits ? numbered_colors(count) : std::vector<uint32_t>{}},
        {"hex", hex_lines(count), fits ? kRead : kTooMany,
         fits ? numbered_colors(count) : std::vector<uint32_t>{}},
    });
  }
}

TEST(ExactPalette, FilesLargerThan16KiBAreReadWhole) {
  // 256 entries with names of 100 characters: the last entries lie far beyond 16383 bytes.
  const std::string gimp = "GIMP Palette\n" + decimal_lines(256, "\t" + std::string(100, 'n'));
  // Guards the test itself: with shorter names the file would fit in 16 KiB and prove nothing.
  ASSERT_GT(gimp.size(), 20000u);
  EXPECT_EQ(read_exact(gimp).entries, numbered_colors(256));
  // One comment of 20000 characters pushes every entry past that size. The entries have six
  // digits, so an opening comment cannot change how they are read.
  const std::string hex = "; " + std::string(20000, 'x') + "\n" + hex_lines(3);
  EXPECT_EQ(read_exact(hex).entries,
            (std::vector<uint32_t>{numbered(0), numbered(1), numbered(2)}));
  // ACO names are UTF-16, so 300 characters take 600 bytes and 40 records come to more than 24000.
  // The index sits in the high byte of the 16-bit red value, which is the part that is kept:
  // record 39 reads as red 39.
  std::vector<AcoRecord> named;
  for (uint32_t i = 0; i < 40; ++i) named.push_back({0, i << 8, 0, 0, 0, 300});
  const Exact aco = read_exact(aco_file(2, named), "long.aco");
  EXPECT_EQ(aco.result, kRead);
  ASSERT_EQ(aco.entries.size(), 40u);
  EXPECT_EQ(aco.entries[39], pack(39, 0, 0, 255));
}

TEST(ExactPalette, Aco) {
  // Colour space 0 is RGB with 16-bit values, where 0xff00 gives 255. Grey runs to 10000, so 5000
  // is half of 255, and 127.5 is cut to 127.
  const AcoRecord red{0, 0xff00, 0, 0, 0}, blue{0, 0, 0, 0xff00, 0}, lab{7, 0, 0, 0, 0},
      grey{8, 5000, 0, 0, 0}, hsb{1, 0x0000, 0xff00, 0xff00, 0};
  // 300 is 0x012c, so a reader that took the low byte alone would skip 44 characters and look for
  // the next record inside the name. The version 2 case puts a red record after the long name to
  // show that the reader lands in the right place.
  AcoRecord named_red = red, long_named_blue = blue;
  named_red.name_length = 5;
  long_named_blue.name_length = 300;  // more than the low byte of its length field says
  std::vector<AcoRecord> full(256, red), beyond(257, red);
  // A version 2 section after version 1 lists the same swatches again with names, so two colours
  // are expected from such a file, not four. With lab as the second record the whole file is
  // refused at 2, and the red before it is not returned.
  expect_cases(
      {
          {"version 1, every record in order",
           aco_file(1, {red, blue, red, grey, hsb}),
           kRead,
           {kRed, kBlue, kRed, pack(127, 127, 127, 255), pack(255, 1, 0, 255)}},
          {"version 1 then version 2, as Photoshop writes them",
           aco_file(1, {red, blue}) + aco_file(2, {named_red, long_named_blue}),
           kRead,
           {kRed, kBlue}},
          {"version 2 alone, names of any length",
           aco_file(2, {named_red, long_named_blue, named_red}),
           kRead,
           {kRed, kBlue, kRed}},
          {"256 records", aco_file(1, full), kRead, std::vector<uint32_t>(256, kRed)},
          {"257 records", aco_file(1, beyond), kTooMany, {}},
          {"no records", aco_file(1, {}), kNoEntries, {}},
          {"an unsupported colour space", aco_file(1, {red, lab, blue}), kUnsupported, {}, 2},
          {"records beyond the file", aco_file(1, {red}, 3), kMalformed, {}, 2},
          {"a name's length beyond the file",
           aco_file(2, {named_red}).substr(0, 16),
           kMalformed,
           {},
           2},
          {"version 3", aco_file(3, {red}), kNotPalette, {}},
          {"too short for a header", std::string("\0\1", 2), kNotPalette, {}},
      },
      "swatches.aco");
  // The same bytes under "swatches.aco" are a palette; ACO has no signature to go by, and the
  // ending is compared with its case.
  EXPECT_EQ(read_exact(aco_file(1, {red}), "swatches.ACO").result, kNotPalette);
}

TEST(ExactPalette, Ase) {
  std::vector<std::string> full(256, ase_color("RGB ", {1, 0, 0}));
  std::vector<std::string> beyond = full;
  // The entry one too many is grey, so the limit has to count colours of every model together.
  beyond.push_back(ase_color("Gray", {0}));
  const std::string red = ase_color("RGB ", {1, 0, 0});
  // The block count is a big-endian number at byte 8, after the signature and version. The low 16
  // bits of 0x10001 are 1, so a reader that kept only those would find its one block and accept
  // the file.
  std::string counted_by_32_bits = ase_file({red});
  counted_by_32_bits.replace(8, 4, be32(0x10001));  // 65537 blocks, one of them present
  // CMYK is converted by scaling with what black leaves: 0.2 black leaves 0.8, so red is 255 * 0.8
  // = 204, full magenta gives green 0, and half yellow gives blue 102. Groups add no entry, and a
  // file of groups alone is still a palette, just one without entries.
  expect_cases({
      {"every colour entry in order, groups passed over",
       ase_file({ase_group(), red, ase_color("Gray", {0.5f}), red,
                 ase_color("CMYK", {0, 1, 0.5f, 0.2f})}),
       kRead,
       {kRed, pack(127, 127, 127, 255), kRed, pack(204, 0, 102, 255)}},
      {"256 entries", ase_file(full), kRead, std::vector<uint32_t>(256, kRed)},
      {"257 entries", ase_file(beyond), kTooMany, {}},
      {"Lab", ase_file({red, ase_color("LAB ", {50, 0, 0})}), kUnsupported, {}, 2},
      {"groups only", ase_file({ase_group()}), kNoEntries, {}},
      {"more blocks counted than present",
       ase_file({red}).replace(8, 4, be32(2)),
       kMalformed,
       {},
       2},
      {"a block count of 32 bits", counted_by_32_bits, kMalformed, {}, 2},
      {"an entry cut short", ase_file({red}).substr(0, 30), kMalformed, {}, 1},
      {"a header cut short", std::string("ASEF\0\1", 6), kMalformed, {}, 1},
  });
}

TEST(ExactPalette, GifColourTable) {
  const std::vector<uint32_t> table = {pack(1, 2, 3, 0), pack(4, 5, 6, 0), pack(1, 2, 3, 0)};
  std::vector<uint32_t> entries = {pack(1, 2, 3, 255), pack(4, 5, 6, 255), pack(1, 2, 3, 255)};
  // The table in the file has 256 places, so the unused ones come back as opaque black. The
  // colours above go in with alpha 0 and return with 255, since a GIF table stores no alpha.
  entries.resize(256, kBlack);
  const std::string gif = gif_file(1, 1, table, {});
  // In the handmade file the flag byte 0x80 announces a global table with size bits 0, which means
  // 2 entries, or 6 bytes. The cut file keeps its 13 header bytes and 100 of the 256 entries, and
  // is refused rather than read in part. A table that belongs to a single frame does not count.
  expect_cases({
      {"every entry of the table", gif, kRead, entries},
      {"two entries",
       "GIF89a" + std::string("\1\0\1\0\x80\0\0", 7) + "\xc8\x64\x32\1\2\3",
       kRead,
       {pack(200, 100, 50, 255), pack(1, 2, 3, 255)}},
      {"a table cut short", gif.substr(0, 13 + 3 * 100), kMalformed, {}, 1},
      {"no global table", gif_file_local_table(2, 1, table, {1, 0}), kNotPalette, {}},
  });
}

TEST(ExactPalette, ImagesAreNoPalettes) {
  const Rgba image(2, 2, pack(255, 0, 0, 255));
  // These have to come back as no palette rather than as malformed ones, so that a caller can tell
  // a picture from a damaged palette.
  expect_cases({
      {"png", png_file(image), kNotPalette, {}},
      {"bmp, whose B is a hex digit", bmp_file(image), kNotPalette, {}},
      {"jpeg", jpeg_grey_133(), kNotPalette, {}},
      {"zeros", std::string(16, '\0'), kNotPalette, {}},
  });
}

TEST(ExactPalette, LeastBitDepth) {
  // Depths go 1, 2, 4, 8, so 5 entries take 4 bits although 3 would number them. The pairs sit on
  // both sides of each step: 2 and 3, 4 and 5, 16 and 17.
  const std::vector<std::pair<int, int>> cases = {{1, 1},  {2, 1},  {3, 2},   {4, 2},  {5, 4},
                                                  {16, 4}, {17, 8}, {255, 8}, {256, 8}};
  for (const auto& [count, depth] : cases) EXPECT_EQ(pal_least_bit_depth(count), depth) << count;
}

// Real files, each read whole: how many entries, the first and the last.
TEST(ExactPalette, RealFiles) {
  const std::string root = testdata_dir();
  if (root.empty()) GTEST_SKIP() << "the real test files (../shared/testdata) are absent";
  struct RealCase {
    const char* path;
    ExactPaletteResult result;
    int count;
    uint32_t first = 0, last = 0;
  };
  const std::vector<RealCase> cases = {
      {"aco/arne-v20-16.aco", kRead, 16, kBlack, pack(0xb2, 0xdc, 0xef, 255)},
      {"aco/Material Palette.aco", kRead, 256, pack(0xf4, 0x43, 0x36, 255), kWhite},
      {"ase/zenit-241.ase", kRead, 241, pack(0x12, 0x0e, 0x14, 255), pack(0x12, 0x1f, 0x17, 255)},
      {"ase/ADG3-CMYK.ase", kRead, 61, pack(0xbc, 0x07, 0x27, 255), kWhite},
      {"ase/color-cubes.ase", kTooMany, 0},
      {"ase/palette_simple.ase", kUnsupported, 0},
      {"gimp/atari-800xl-palette.gpl", kRead, 256, kBlack, pack(0xff, 0xda, 0x96, 255)},
      {"gimp/pear36-sep-rn.gpl", kRead, 36, pack(94, 49, 91, 255), pack(255, 181, 181, 255)},
      {"hex/pear36-transparency.hex", kRead, 36, pack(0x5e, 0x31, 0x5b, 0xbb),
       pack(0xff, 0xb5, 0xb5, 0xbb)},
      {"hex/behr.hex", kTooMany, 0},
      {"paintshoppro/atari-800xl-palette.psppalette", kRead, 256, kBlack,
       pack(0xff, 0xda, 0x96, 255)},
      {"paintshoppro/DB16.pal", kRead, 16, pack(0xd0, 0x46, 0x48, 255),
       pack(0xd2, 0xaa, 0x99, 255)},
      {"paintshoppro/empty.pal", kNoEntries, 0},
      {"image/pastel.png", kNotPalette, 0},
      {"act/arne-v20-16.act", kNotPalette, 0},
  };
  for (const RealCase& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string path = root + "/palettes/" + c.path;
    // The full path is passed as the name, so the .aco ending reaches the reader.
    const Exact exact = read_exact(read_file(path), path);
    EXPECT_EQ(exact.result, c.result);
    // Stops the test on a wrong count, before front() and back() could be called on an empty list.
    ASSERT_EQ(int(exact.entries.size()), c.count);
    EXPECT_EQ(exact.warnings, "");
    // Refused and empty files have no first or last entry to compare.
    if (c.result != kRead) continue;
    EXPECT_EQ(exact.entries.front(), c.first);
    EXPECT_EQ(exact.entries.back(), c.last);
  }
}

}  // namespace
