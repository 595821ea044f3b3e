#include "image/jpeg_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/image_fixtures.h"

namespace {

bool jpeg_ok(const std::string& file) {
  return jpeg_tables_ok(reinterpret_cast<const uint8_t*>(file.data()), file.size());
}

const uint8_t* bytes(const std::string& file) {
  return reinterpret_cast<const uint8_t*>(file.data());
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

// `jpeg` with its first scan decoding component 1 with the Huffman tables `tables` (DC
// table in the high four bits).
std::string with_scan_tables(std::string jpeg, char tables) {
  jpeg[jpeg.find("\xff\xda") + 6] = tables;
  return jpeg;
}

// `jpeg` with a second, progressive AC scan (coefficients 1..63) through `tables`.
std::string with_ac_scan(const std::string& jpeg, char tables) {
  const std::string scan = std::string("\xff\xda\x00\x08\x01\x01", 6) + tables + "\x01\x3f" + '\0';
  return jpeg.substr(0, jpeg.size() - 2) + scan + "\x7f\xff\xd9";
}

TEST(DecoderChecks, JpegScansUseOnlyDefinedTables) {
  const std::string baseline = jpeg_grey_133();
  const std::string progressive = jpeg_grey_two_dc_codes(true, 15, false);
  const size_t dqt = baseline.find("\xff\xdb"), sof = baseline.find("\xff\xc0");
  const size_t dht = baseline.find("\xff\xc4"), sos = baseline.find("\xff\xda");
  struct ScanCase {
    const char* name;
    std::string file;
    bool ok;
  };
  for (const ScanCase& c : std::vector<ScanCase>{
           {"baseline, defined", baseline, true},
           {"baseline, DC table 1", with_scan_tables(baseline, '\x10'), false},
           {"baseline, AC table 3", with_scan_tables(baseline, '\x03'), false},
           {"no quantisation table", baseline.substr(0, dqt) + baseline.substr(sof), false},
           {"Huffman tables after the scan",
            baseline.substr(0, dht) + baseline.substr(sos, baseline.size() - 2 - sos) +
                baseline.substr(dht, sos - dht) + "\xff\xd9",
            false},
           {"progressive DC scan, AC table 2", with_scan_tables(progressive, '\x02'), true},
           {"progressive DC scan, DC table 2", with_scan_tables(progressive, '\x20'), false},
           {"progressive AC scan, DC table 2", with_ac_scan(progressive, '\x20'), true},
           {"progressive AC scan, AC table 2", with_ac_scan(progressive, '\x02'), false},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(jpeg_ok(c.file), c.ok);
  }
}

TEST(DecoderChecks, JpegComponentsAreDecoded) {
  for (bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    for (int scanned = 0; scanned <= 3; ++scanned) {
      SCOPED_TRACE(scanned);
      const std::string file = jpeg_three_components(progressive, scanned);
      EXPECT_EQ(jpeg_components_decoded(bytes(file), file.size()), scanned == 3);
    }
  }
  // A progressive file's AC scan sets only part of each block: the DC scan must be there too.
  std::string ac_only = jpeg_three_components(true, 3);
  const size_t last_scan = ac_only.rfind("\xff\xda");
  ac_only[last_scan + 7] = '\x01';  // spectral start 1
  EXPECT_FALSE(jpeg_components_decoded(bytes(ac_only), ac_only.size()));
  // A scan after the end marker is one the decoder never reads.
  std::string after_end = jpeg_three_components(false, 2);
  after_end += jpeg_three_components(false, 3).substr(after_end.size() - 2);
  EXPECT_FALSE(jpeg_components_decoded(bytes(after_end), after_end.size()));
  const std::string grey = jpeg_grey_133();
  EXPECT_TRUE(jpeg_components_decoded(bytes(grey), grey.size()));
  // With a restart interval, each interval but the last must end at a restart marker.
  for (bool with_marker : {false, true}) {
    const std::string restarts = jpeg_with_restarts(with_marker);
    EXPECT_EQ(jpeg_components_decoded(bytes(restarts), restarts.size()), with_marker);
  }
  EXPECT_TRUE(jpeg_components_decoded(bytes(std::string("P5 1 1 255 x")), 12));
}

}  // namespace
