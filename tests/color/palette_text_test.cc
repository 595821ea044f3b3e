// The text palette formats through pal_load: JASC-PAL, GIMP palettes and hex lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "color/palette_file.h"
#include "support/png_support.h"
#include "support/test_support.h"

namespace {

// The lines joined, each ended by CR LF unless `end` says otherwise.
std::string lines(const std::vector<std::string>& text, const std::string& end = "\r\n") {
  std::string joined;
  for (const std::string& line : text) joined += line + end;
  return joined;
}

// One text file and the palette it must give.
struct TextCase {
  const char* name;
  // Held as a std::string because one case has a zero byte in the middle, which a C string would
  // cut off.
  std::string file;
  // In order of first appearance, a repeated colour once: the first case has three colour lines
  // but two entries.
  std::vector<uint32_t> colors;
};

std::string numbered_lines(const std::string& header, int count) {
  std::string text = header;
  for (int i = 0; i < count; ++i)
    text += std::to_string(i % 256) + " " + std::to_string(i / 256) + " 9\r\n";
  return text;
}

// Must follow the same formula as numbered_lines.
std::vector<uint32_t> first_numbered(int count) {
  std::vector<uint32_t> colors;
  for (int i = 0; i < count; ++i)
    colors.push_back(pack(uint32_t(i % 256), uint32_t(i / 256), 9, 255));
  return colors;
}

TEST(PaletteText, Cases) {
  // The token after this starts at offset 16380, so its three pairs would reach offset 16385.
  // After the next comment it starts at 16378 and they end at 16383.
  const std::string comment_to_16380 = ";" + std::string(16378, 'x') + "\n";
  const std::string comment_to_16378 = ";" + std::string(16376, 'x') + "\n";
  // Numbers keep their low 8 bits: 300 gives 44, -2 gives 254. Hex is read in pairs from the
  // token's start, on past its end if it is short: "F00", LF, "FF" gives F0, 0 and FF. Only a
  // token of exactly 8 characters has alpha, in its first pair, so "0x80FF00" has alpha 0.
  const std::vector<TextCase> cases = {
      {"jasc",
       lines({"JASC-PAL", "0100", "3", "255 0 0", "0 255 0", "255 0 0"}),
       {pack(255, 0, 0, 255), pack(0, 255, 0, 255)}},
      {"jasc beyond 256", numbered_lines(lines({"JASC-PAL", "0100", "16"}), 300),
       first_numbered(256)},
      {"jasc without colours", lines({"JASC-PAL", "0100", "0"}), {}},
      {"jasc ending in its header", "JASC-PAL\r\n0100", {}},
      {"jasc with blank header lines and LF",
       "JASC-PAL\n\n0100\n\n3\n1 2 3\n",
       {pack(1, 2, 3, 255)}},
      {"gimp",
       lines({"GIMP Palette", "Name: test", "#", "  0   0 255\tBlue", "255 255 255 White"}),
       {pack(0, 0, 255, 255), pack(255, 255, 255, 255)}},
      {"gimp line starting with a tab", lines({"GIMP Palette", "\t255 0 0"}), {}},
      {"gimp low 8 bits", lines({"GIMP Palette", "300 256 5"}), {pack(44, 0, 5, 255)}},
      {"gimp third number from the next line",
       lines({"GIMP Palette", "10 20", "30 40 50"}),
       {pack(10, 20, 30, 255), pack(30, 40, 50, 255)}},
      {"gimp negative number", lines({"GIMP Palette", "1 -2 3"}), {pack(1, 254, 254, 255)}},
      {"hex",
       lines({"FF0000", "00ff00", "80000000FF"}),
       {pack(255, 0, 0, 255), pack(0, 255, 0, 255), pack(128, 0, 0, 255)}},
      {"hex with alpha after a comment",
       lines({"; palette", "80FF0000 red"}),
       {pack(255, 0, 0, 128)}},
      {"hex second token ignored", lines({"FF0000 00FF00"}), {pack(255, 0, 0, 255)}},
      {"hex comment ends the text", "FF0000\r\n; end", {pack(255, 0, 0, 255)}},
      {"hex short token reads on",
       lines({"F00", "FFFFFF"}, "\n"),
       {pack(240, 0, 255, 255), pack(255, 255, 255, 255)}},
      {"hex hash sign is no prefix",
       lines({"FF0000", "#00FF00"}),
       {pack(255, 0, 0, 255), pack(0, 15, 240, 255)}},
      {"hex 0x prefix in an 8-character token", lines({"0x80FF00"}), {pack(128, 255, 0, 0)}},
      {"hex zero byte ends only the line",
       std::string("FF0000\0\n00FF00", 14),
       {pack(255, 0, 0, 255), pack(0, 255, 0, 255)}},
      {"hex token whose pairs run past the buffer", comment_to_16380 + "ABC", {}},
      {"hex token just inside the buffer",
       comment_to_16378 + "ABCDE",
       {pack(0xab, 0xcd, 0x0e, 255)}},
      {"hash first is not a hex list", lines({"#FF0000"}), {}},
      {"space first is not a hex list", lines({" FF0000"}), {}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Zeroed for each case, so no colours carry over from the case before.
    Palette p{};
    pal_parse(reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size(), "palette.txt", &p,
              nullptr);
    // Compares number, order and alpha together; the parser's return value is not checked.
    EXPECT_EQ(std::vector<uint32_t>(p.colors, p.colors + p.count), c.colors);
  }
}

}  // namespace
