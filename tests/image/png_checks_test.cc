#include "image/png_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "support/png_support.h"

namespace {

std::string be32(uint32_t v) {
  return {char(v >> 24), char(v >> 16 & 255), char(v >> 8 & 255), char(v & 255)};
}

// A palette PNG of `depth` bits a pixel with `entries` palette entries whose image data
// inflates to `filtered` (each row led by its filter byte, pass after pass when interlaced).
std::string palette_png(uint32_t w, uint32_t h, int depth, int entries, const std::string& filtered,
                        bool interlaced = false) {
  const std::string ihdr =
      be32(w) + be32(h) + char(depth) + '\x03' + '\0' + '\0' + char(interlaced ? 1 : 0);
  std::string plte;
  for (int i = 0; i < entries; ++i) plte += {char(i * 10), char(i * 20), char(i * 30)};
  return "\x89PNG\r\n\x1a\n" + png_chunk("IHDR", ihdr) + png_chunk("PLTE", plte) +
         png_chunk("IDAT", zlib_compress(filtered)) + png_chunk("IEND", "");
}

bool in_palette(const std::string& file) {
  return png_indexes_in_palette(reinterpret_cast<const uint8_t*>(file.data()), file.size());
}

// The rows as the decoder unfilters them, so that an index past the palette may hide
// behind any filter; the last entry is 3.
TEST(PngChecks, IndexesStayInThePalette) {
  // A row without filter, its bytes given after the filter byte.
  const auto s = [](const char* bytes, size_t n) {
    return std::string(1, '\0') + std::string(bytes, n);
  };
  struct PaletteCase {
    const char* name;
    std::string file;
    bool ok;
  };
  const PaletteCase cases[] = {
      {"last entry", palette_png(3, 1, 8, 4, s("\x00\x02\x03", 3)), true},
      {"one past", palette_png(3, 1, 8, 4, s("\x00\x04\x03", 3)), false},
      {"past behind Sub", palette_png(2, 1, 8, 4, std::string("\x01\x03\x01", 3)), false},
      {"in behind Sub", palette_png(2, 1, 8, 4, std::string("\x01\x03\x00", 3)), true},
      {"past behind Up", palette_png(1, 2, 8, 4, s("\x02", 1) + std::string("\x02\x02", 2)), false},
      {"past behind Average", palette_png(1, 2, 8, 4, s("\x02", 1) + std::string("\x03\x03", 2)),
       false},
      {"in behind Average", palette_png(1, 2, 8, 4, s("\x02", 1) + std::string("\x03\x02", 2)),
       true},
      {"past behind Paeth", palette_png(2, 1, 8, 4, std::string("\x04\x02\x02", 3)), false},
      {"4 bits", palette_png(3, 1, 4, 4, s("\x12\x30", 2)), true},
      {"4 bits, low nibble past", palette_png(3, 1, 4, 4, s("\x14\x30", 2)), false},
      {"4 bits, padding past", palette_png(3, 1, 4, 4, s("\x12\x3f", 2)), true},
      {"1 bit, one entry", palette_png(9, 1, 1, 1, s("\x00\x7f", 2)), true},
      {"1 bit, one entry, past", palette_png(9, 1, 1, 1, s("\x00\x80", 2)), false},
      {"a full palette", palette_png(2, 1, 8, 256, s("\xff\xfe", 2)), true},
      {"too few pixels: refused anyway", palette_png(3, 1, 8, 4, s("\x09", 1)), true},
      {"a filter the decoder refuses", palette_png(1, 1, 8, 1, std::string("\x05\x09", 2)), true},
      {"not a palette png", png_file(1, 1, 8, 0, "\x09"), true},
  };
  for (const PaletteCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(in_palette(c.file), c.ok);
  }
}

// A 3 x 3 interlaced image reads in five passes: 1 x 1, 1 x 1, 2 x 1, 1 x 2 and 3 x 1 pixels.
TEST(PngChecks, EveryInterlacedPassIsLookedAt) {
  const std::string passes[] = {std::string("\0\1", 2), std::string("\0\2", 2),
                                std::string("\0\3\1", 3), std::string("\0\2\0\3", 4),
                                std::string("\0\1\2\3", 4)};
  std::string all;
  for (const std::string& p : passes) all += p;
  EXPECT_TRUE(in_palette(palette_png(3, 3, 8, 4, all, true)));
  for (size_t pass = 0; pass < 5; ++pass) {
    SCOPED_TRACE(pass);
    std::string bad = all;
    size_t at = 0;
    for (size_t p = 0; p < pass; ++p) at += passes[p].size();
    bad[at + passes[pass].size() - 1] = '\x04';
    EXPECT_FALSE(in_palette(palette_png(3, 3, 8, 4, bad, true)));
  }
}

}  // namespace
