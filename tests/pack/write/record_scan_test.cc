#include "pack/write/record_scan.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

namespace {

// The texts that a number's field may hold, at the edges of every type the records use and
// cut off before, between and after their digits.
const char* const kNumbers[] = {
    "0",
    "7",
    "+7",
    "-7",
    " \t\v\f\r7",
    "-0",
    "007",
    "",
    " ",
    "-",
    "+",
    "x",
    "- 7",
    "7x",
    "2147483647",
    "2147483648",
    "-2147483648",
    "-2147483649",
    "4294967296",
    "4294967297",
    "9223372036854775807",
    "9223372036854775808",
    "-9223372036854775808",
    "-9223372036854775809",
    "18446744073709551615",
    "-18446744073709551615",
    "18446744073709551616",
    "-18446744073709551616",
    "99999999999999999999999999",
    "-99999999999999999999999999",
};

// A field read by the scanner and by sscanf with `format`, followed by ",z" so that where
// the number stops shows too.
template <typename T, typename Scan>
void expect_as_sscanf(const char* format, Scan scan) {
  for (const char* number : kNumbers) {
    const std::string line = std::string(number) + ",z";
    T expected{};
    int consumed = 0;
    const std::string with_rest = std::string(format) + ",z%n";
    const bool matched = std::sscanf(line.c_str(), with_rest.c_str(), &expected, &consumed) == 1 &&
                         consumed == int(line.size());
    RecordScan s{line};
    const T got = scan(&s);
    record_scan_words(&s, ",z");
    EXPECT_EQ(s.ok && s.at == line.size(), matched) << format << " on '" << number << "'";
    if (matched) {
      EXPECT_EQ(got, expected) << format << " on '" << number << "'";
    }
  }
}

TEST(RecordScan, NumbersReadAsTheCLibraryReadsThem) {
  expect_as_sscanf<int32_t>("%" SCNd32, record_scan_int32);
  expect_as_sscanf<int64_t>("%" SCNd64, record_scan_int64);
  expect_as_sscanf<size_t>("%zu", record_scan_index);
}

TEST(RecordScan, WordsMatchAnyRunOfWhiteSpaceWhereTheyHaveASpace) {
  const struct {
    const char* line;
    bool ok;
    size_t at;
  } cases[] = {
      {", name x", true, 7},       // as written
      {",name x", true, 6},        // a space matches none
      {", \t name  x", true, 10},  // or a run of any white space
      {",  nam", false, 0},        // cut off
      {"; name x", false, 0},      // another character
      {", name", true, 6},         // the last space at the end of the line
      {", Name x", false, 0},      // letters are matched as they are
  };
  for (const auto& c : cases) {
    RecordScan s{c.line};
    record_scan_words(&s, ", name ");
    EXPECT_EQ(s.ok, c.ok) << c.line;
    if (c.ok) {
      EXPECT_EQ(s.at, c.at) << c.line;
      EXPECT_EQ(record_scan_rest(&s), std::string_view(c.line).substr(c.at)) << c.line;
    }
  }
}

TEST(RecordScan, AHashIsThirtyTwoDigitsAndAFailedScanReadsNothingMore) {
  const std::string hash = "fedcba98765432100123456789abcdef";
  const std::string line = hash + ", 5";
  RecordScan s{line};
  EXPECT_TRUE(record_scan_hash(&s) == (PixelHash{0x0123456789abcdef, 0xfedcba9876543210}));
  EXPECT_EQ(s.at, 32u);
  for (const std::string& bad :
       {hash.substr(0, 31), hash.substr(0, 31) + ",", " " + hash, "F" + hash.substr(1)}) {
    RecordScan b{bad};
    EXPECT_TRUE(record_scan_hash(&b) == PixelHash{}) << bad;
    EXPECT_FALSE(b.ok) << bad;
    record_scan_words(&b, "");
    EXPECT_EQ(record_scan_int64(&b), 0) << bad;
    EXPECT_EQ(record_scan_rest(&b), "") << bad;
  }
}

}  // namespace
