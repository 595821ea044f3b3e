#include "image/decoder_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/image_fixtures.h"
#include "support/png_support.h"

namespace {

bool jpeg_ok(const std::string& file) {
  return jpeg_tables_ok(reinterpret_cast<const uint8_t*>(file.data()), file.size());
}

bool pnm_ok(const std::string& file) {
  return pnm_header_ok(reinterpret_cast<const uint8_t*>(file.data()), file.size());
}

// A DHT segment with one table (AC unless `dc`) whose 16 code counts are given, every value
// `value`.
std::string dht(const std::vector<int>& counts, bool dc = false, char value = 1) {
  int total = 0;
  std::string table(1, dc ? '\x00' : '\x10');
  for (int c : counts) table += char(c), total += c;
  table += std::string(size_t(total), value);
  size_t length = table.size() + 2;
  return std::string("\xff\xc4", 2) + char(length >> 8) + char(length & 255) + table;
}

TEST(DecoderChecks, JpegHuffmanTables) {
  const std::string jpeg = jpeg_grey_133();
  const size_t sos = jpeg.find("\xff\xda");
  EXPECT_TRUE(jpeg_ok(jpeg));
  std::vector<int> full(16, 0), over(16, 0);
  full[14] = full[15] = 128;
  over[14] = 200;
  over[15] = 57;
  EXPECT_TRUE(jpeg_ok(jpeg.substr(0, sos) + dht(full) + jpeg.substr(sos)));
  EXPECT_FALSE(jpeg_ok(jpeg.substr(0, sos) + dht(over) + jpeg.substr(sos)));
  std::vector<int> two(16, 0);
  two[1] = 2;
  // DC values above 15 are the decoder's to refuse, where a block uses one.
  EXPECT_TRUE(jpeg_ok(jpeg.substr(0, sos) + dht(two, true, 16) + jpeg.substr(sos)));
  EXPECT_TRUE(jpeg_ok(jpeg.substr(0, sos) + dht(two, false, '\x3f') + jpeg.substr(sos)));
  // A table after the scan (progressive files define them between scans) and one after padding.
  const size_t eoi = jpeg.size() - 2;
  EXPECT_FALSE(jpeg_ok(jpeg.substr(0, eoi) + dht(over) + jpeg.substr(eoi)));
  EXPECT_FALSE(jpeg_ok(jpeg.substr(0, sos) + "\x12\x34" + dht(over) + jpeg.substr(sos)));
  // Inside another segment the bytes are data, not a table.
  std::string payload = dht(over);
  payload.resize(313, '\0');
  std::string app = std::string("\xff\xe1\x01\x3b", 4) + payload;
  EXPECT_TRUE(jpeg_ok(jpeg.substr(0, 2) + app + jpeg.substr(2)));
  EXPECT_FALSE(jpeg_ok("\xff\xff" + jpeg.substr(1, sos - 1) + dht(over) + jpeg.substr(sos)));
  EXPECT_TRUE(jpeg_ok("not a jpeg"));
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
}

}  // namespace
