#include "image/decoder_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/image_fixtures.h"
#include "support/png_support.h"

namespace {

bool pnm_ok(const std::string& file) {
  return pnm_header_ok(reinterpret_cast<const uint8_t*>(file.data()), file.size());
}

const uint8_t* bytes(const std::string& file) {
  return reinterpret_cast<const uint8_t*>(file.data());
}

bool checks_pass(const std::string& file) {
  return decoder_checks_pass(bytes(file), file.size());
}

bool pnm_complete(const std::string& file) {
  return pnm_data_complete(reinterpret_cast<const uint8_t*>(file.data()), file.size());
}

TEST(DecoderChecks, PnmHeaders) {
  EXPECT_TRUE(pnm_ok("P6\n# comment\n3 2\n255\n"));
  EXPECT_TRUE(pnm_ok("P5 2147483647 1 255 "));
  EXPECT_FALSE(pnm_ok("P5 2147483648 1 255 "));
  EXPECT_FALSE(pnm_ok("P6\n1\n#x\n99999999999999\n255\n"));
  EXPECT_FALSE(pnm_ok("P5 1 1 256 "));
  EXPECT_FALSE(pnm_ok("P5 1 1 65535 "));
  EXPECT_TRUE(pnm_ok("P3 1 1 65535 "));  // not a format this check looks at
}

// The pixel data starts one byte after the sample maximum, whatever that byte is, and must
// hold width x height samples of each channel.
TEST(DecoderChecks, PnmDataLength) {
  struct LengthCase {
    const char* file;
    size_t data;  // bytes of pixel data after the header
    bool complete;
  };
  const LengthCase cases[] = {
      {"P5\n6 5\n255\n", 30, true},
      {"P5\n6 5\n255\n", 29, false},
      {"P5\n6 5\n255\n", 10, false},
      {"P5\n6 5\n255\n", 0, false},
      {"P6\n6 5\n255\n", 90, true},
      {"P6\n6 5\n255\n", 89, false},
      {"P6\n6 5\n255\n", 30, false},
      {"P6 # a comment\n2 1 255 ", 6, true},
      {"P6 # a comment\n2 1 255 ", 5, false},
      {"P5 2 2 255x", 4, true},  // the byte after the maximum is skipped, even a letter
      {"P5 2 2 255x", 3, false},
      {"P5 0 7 255 ", 0, true},                     // nothing to read
      {"P5 2147483647 2147483647 255 ", 1, false},  // no overflow of the product
      {"P5 2147483648 1 255 ", 0, true},            // the header check refuses this one
      {"P3 2 2 255 ", 0, true},                     // not a format these checks look at
      {"P5 2 2 255", 0, false},                     // the header runs to the end
  };
  for (const LengthCase& c : cases) {
    const std::string file = c.file + std::string(c.data, '\x7f');
    SCOPED_TRACE(file);
    EXPECT_EQ(pnm_complete(file), c.complete);
  }
  // The decoder takes only a file that passes both.
  const std::string whole = std::string("P5 1 1 255 ") + '\x01', cut = "P5 1 1 255 ";
  EXPECT_TRUE(checks_pass(whole));
  EXPECT_FALSE(checks_pass(cut));
  EXPECT_FALSE(checks_pass(std::string("P5 1 1 256 ") + "\x01\x01"));
}

std::string le(uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += char(value >> (8 * i) & 255);
  return out;
}

// A BMP of `bits` a pixel, `w` x `h`, with `entries` palette entries and the rows `rows` (each
// padded to 4 bytes by the caller), behind a header of `header` bytes (12 or 40).
std::string indexed_bmp(int bits, int w, int h, int entries, const std::string& rows,
                        int header = 40) {
  const int entry = header == 12 ? 3 : 4;
  std::string info = header == 12 ? le(12, 4) + le(uint32_t(w), 2) + le(uint32_t(h), 2) + le(1, 2) +
                                        le(uint32_t(bits), 2)
                                  : le(40, 4) + le(uint32_t(w), 4) + le(uint32_t(h), 4) + le(1, 2) +
                                        le(uint32_t(bits), 2) + std::string(24, '\0');
  // The decoder counts a 12-byte header's palette from 24 bytes after the file header.
  const int palette_at = header == 12 ? 38 : 14 + header;
  std::string palette(size_t(entries * entry), '\x40');
  if (header == 12) palette.insert(0, std::string(size_t(palette_at - 26), '\0'));
  const uint32_t offset = uint32_t(palette_at + entries * entry);
  return "BM" + le(offset + uint32_t(rows.size()), 4) + le(0, 4) + le(offset, 4) + info + palette +
         rows;
}

TEST(DecoderChecks, BmpIndexesStayInThePalette) {
  struct BmpCase {
    const char* name;
    std::string file;
    bool ok;
  };
  const BmpCase cases[] = {
      {"8 bits, last entry", indexed_bmp(8, 3, 2, 4, std::string("\0\1\2\0\3\3\3\0", 8)), true},
      {"8 bits, one past", indexed_bmp(8, 3, 2, 4, std::string("\0\1\2\0\3\4\3\0", 8)), false},
      {"8 bits, in the padding", indexed_bmp(8, 3, 1, 4, std::string("\0\1\2\xff", 4)), true},
      {"8 bits, rows cut short", indexed_bmp(8, 3, 5, 4, std::string("\0\1", 2)), true},
      {"8 bits, past it in the last row",
       indexed_bmp(8, 1, 3, 1, std::string("\0\0\0\0\0\0\0\0\7", 9)), false},
      {"4 bits, high nibble", indexed_bmp(4, 3, 1, 2, std::string("\x11\x00\0\0", 4)), true},
      {"4 bits, high nibble past", indexed_bmp(4, 3, 1, 2, std::string("\x21\x00\0\0", 4)), false},
      {"4 bits, low nibble past", indexed_bmp(4, 3, 1, 2, std::string("\x12\x00\0\0", 4)), false},
      {"4 bits, nibble past the width", indexed_bmp(4, 3, 1, 2, std::string("\x00\x0f\0\0", 4)),
       true},
      {"1 bit, two entries", indexed_bmp(1, 9, 1, 2, std::string("\xff\x80\0\0", 4)), true},
      {"1 bit, one entry", indexed_bmp(1, 9, 1, 1, std::string("\x00\x80\0\0", 4)), false},
      {"1 bit, one entry, bits past the width",
       indexed_bmp(1, 9, 1, 1, std::string("\0\x7f\0\0", 4)), true},
      {"12-byte header", indexed_bmp(8, 2, 1, 2, std::string("\1\1\0\0", 4), 12), true},
      {"12-byte header, past", indexed_bmp(8, 2, 1, 2, std::string("\1\2\0\0", 4), 12), false},
      {"24 bits: no palette", bmp_file(Rgba(2, 2, pack(1, 2, 3, 255))), true},
      {"not a bmp", "hello", true},
  };
  for (const BmpCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bmp_indexes_in_palette(bytes(c.file), c.file.size()), c.ok);
    EXPECT_EQ(checks_pass(c.file), c.ok);
  }
  // An offset inside the header leaves the palette without entries: every index is past it.
  std::string no_palette = indexed_bmp(8, 1, 1, 1, std::string("\0\0\0\0", 4));
  no_palette[10] = 20;
  EXPECT_FALSE(bmp_indexes_in_palette(bytes(no_palette), no_palette.size()));
}

TEST(DecoderChecks, EmptyImageDataChunksAreDropped) {
  Rgba image(2, 2, pack(1, 2, 3, 4));
  const std::string png = png_file(image);
  const size_t idat = png.find("IDAT") - 4;
  const std::string empty = png_chunk("IDAT", "");
  std::vector<uint8_t> without;
  const std::string with_empty = png.substr(0, idat) + empty + png.substr(idat) + empty;
  ASSERT_TRUE(png_drop_empty_data_chunks(reinterpret_cast<const uint8_t*>(with_empty.data()),
                                         with_empty.size(), &without));
  EXPECT_EQ(std::string(without.begin(), without.end()), png);
  EXPECT_FALSE(png_drop_empty_data_chunks(reinterpret_cast<const uint8_t*>(png.data()), png.size(),
                                          &without));
  // An empty IDAT in first place stays, so that the decoder still sees it where IHDR should be.
  const std::string first = png.substr(0, 8) + empty + png.substr(8);
  EXPECT_FALSE(png_drop_empty_data_chunks(reinterpret_cast<const uint8_t*>(first.data()),
                                          first.size(), &without));
  // At the end of a file cut short within its CRC, or right after its type.
  const std::string head = png.substr(0, idat);
  for (size_t cut : {1, 2, 4}) {
    SCOPED_TRACE(cut);
    const std::string cut_short = head + empty.substr(0, empty.size() - cut);
    ASSERT_TRUE(png_drop_empty_data_chunks(reinterpret_cast<const uint8_t*>(cut_short.data()),
                                           cut_short.size(), &without));
    EXPECT_EQ(std::string(without.begin(), without.end()), head);
  }
}

}  // namespace
