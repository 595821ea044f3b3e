/*
 * Feeds a table of texts to scan_decimal and compares magnitude, sign, digit flag and stopping
 * place with the expected values in the same row. A separate test passes scan results on to
 * scanned_value to see the sign applied, and static assertions repeat a few scans at compile time.
 */
#include "base/number_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The first fields are what goes into the scan, from magnitude on what must come out. Rows are
// filled by position, so a field moved here must move in the table too.
struct ScanCase {
  const char* name;
  std::string text;
  // Kept apart from text.size() so that a row can cut the buffer short: "123456" with size 3 must
  // give 123.
  size_t size;  // the bytes scan_decimal may look at
  size_t pos;
  uint64_t cap;
  uint64_t magnitude;
  // Follows the sign character even when no digit comes after it, as in "--4".
  bool negative;
  bool has_digits;
  // Counted from the start of text, not from pos: "8,16," read from 2 ends at 4.
  size_t end;
};

constexpr uint64_t k40 = uint64_t{1} << 40;
constexpr uint64_t kMax = UINT64_MAX;

// Two texts are split into adjacent literals because an escape would otherwise swallow the digit
// behind it. The one with a zero byte also passes its length, or the string would end at that
// byte.
const std::vector<ScanCase> kScanCases = {
    {"digits", "1234", 4, 0, k40, 1234, false, true, 4},
    {"zero", "0", 1, 0, k40, 0, false, true, 1},
    {"leading zeros", "0007x", 5, 0, k40, 7, false, true, 4},
    {"stops at a non-digit", "12,5", 4, 0, k40, 12, false, true, 2},
    {"from a later position", "8,16,", 5, 2, k40, 16, false, true, 4},
    {"minus", "-42", 3, 0, k40, 42, true, true, 3},
    {"plus", "+42", 3, 0, k40, 42, false, true, 3},
    {"one sign only", "--4", 3, 0, k40, 0, true, false, 1},
    {"sign after a blank", " -4", 3, 0, k40, 4, true, true, 3},
    {"blank after a sign ends it", "- 4", 3, 0, k40, 0, true, false, 1},
    {"every blank strtol skips", " \t\n\v\f\r9", 7, 0, k40, 9, false, true, 7},
    {"other control characters are no blank",
     "\x01"
     "9",
     2, 0, k40, 0, false, false, 0},
    {"no digits", "x1", 2, 0, k40, 0, false, false, 0},
    {"blanks without digits stop after them", "  x", 3, 0, k40, 0, false, false, 2},
    {"empty", "", 0, 0, k40, 0, false, false, 0},
    {"at the end of the buffer", "12", 2, 2, k40, 0, false, false, 2},
    {"the buffer ends inside the digits", "123456", 3, 0, k40, 123, false, true, 3},
    {"the buffer ends after a sign", "-5", 1, 0, k40, 0, true, false, 1},
    {"the buffer ends inside the blanks", "  5", 2, 0, k40, 0, false, false, 2},
    {"a zero byte is no digit",
     std::string("1\0"
                 "2",
                 3),
     3, 0, k40, 1, false, true, 1},
    {"exactly the cap", "1099511627776", 13, 0, k40, k40, false, true, 13},
    {"one below the cap", "1099511627775", 13, 0, k40, k40 - 1, false, true, 13},
    {"one above the cap saturates", "1099511627777", 13, 0, k40, k40, false, true, 13},
    {"far beyond the cap saturates, reading every digit", "99999999999999999999999999999999", 32, 0,
     k40, k40, false, true, 32},
    {"negative saturates too", "-99999999999999999999", 21, 0, k40, k40, true, true, 21},
    {"a small cap", "100", 3, 0, 99, 99, false, true, 3},
    {"a cap below the digit", "7", 1, 0, 5, 5, false, true, 1},
    {"a cap of 0", "30", 2, 0, 0, 0, false, true, 2},
    {"a cap of the largest magnitude does not wrap", "18446744073709551615", 20, 0, kMax, kMax,
     false, true, 20},
    {"beyond the largest magnitude", "18446744073709551616", 20, 0, kMax, kMax, false, true, 20},
    {"a 2^64 multiple does not wrap to a small value", "36893488147419103232", 20, 0, kMax, kMax,
     false, true, 20},
};

TEST(NumberScan, Cases) {
  for (const ScanCase& c : kScanCases) {
    SCOPED_TRACE(c.name);
    const ScannedNumber n = scan_decimal(c.text.data(), c.size, c.pos, c.cap);
    EXPECT_EQ(n.magnitude, c.magnitude);
    EXPECT_EQ(n.negative, c.negative);
    EXPECT_EQ(n.has_digits, c.has_digits);
    EXPECT_EQ(n.end, c.end);
  }
}

TEST(NumberScan, ValueCarriesTheSign) {
  // 2^62 fits int64_t with either sign, so the saturated results below can be negated and compared
  // without overflow.
  const uint64_t cap = uint64_t{1} << 62;
  EXPECT_EQ(scanned_value(scan_decimal("-17", 3, 0, cap)), -17);
  EXPECT_EQ(scanned_value(scan_decimal("17", 2, 0, cap)), 17);
  EXPECT_EQ(scanned_value(scan_decimal("-0", 2, 0, cap)), 0);
  EXPECT_EQ(scanned_value(scan_decimal("-99999999999999999999", 21, 0, cap)), -int64_t(cap));
  EXPECT_EQ(scanned_value(scan_decimal("99999999999999999999", 20, 0, cap)), int64_t(cap));
}

// The scanner is constexpr: it gives the same answers at compile time.
static_assert(scan_decimal("  -12z", 6, 0, 100).magnitude == 12);
// Two blanks, the minus and two digits take indices 0 to 4, which leaves the end on the z.
static_assert(scan_decimal("  -12z", 6, 0, 100).end == 5);
static_assert(!scan_decimal("", 0, 0, 100).has_digits);

}  // namespace
