// Reading a decimal number the way the C library's strtol does, over a bounded text: the one
// scanner behind every number the program reads. Callers keep their own rules for where the
// position goes afterwards, how far a value may go and what a sign means.
#pragma once

#include <cstddef>
#include <cstdint>

/// A number as read: its magnitude (saturated at the cap given to scan_decimal), its sign,
/// whether any digit was seen, and the offset just past its last digit.
struct ScannedNumber {
  uint64_t magnitude = 0;
  bool negative = false;
  bool has_digits = false;
  size_t end = 0;  ///< past the digits; where reading stopped when there were none
};

/// True for the white space that strtol skips: space, tab, line feed, vertical tab, form feed
/// and carriage return.
constexpr bool is_scan_space(int c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

constexpr bool is_decimal_digit(int c) {
  return c >= '0' && c <= '9';
}

/// Reads from text[pos] on: white space of any kind, an optional sign, then decimal digits,
/// never looking at or past text[size]. The magnitude is exact up to `cap` and saturates
/// there, so a caller can tell "too large" from any value it accepts.
constexpr ScannedNumber scan_decimal(const char* text, size_t size, size_t pos, uint64_t cap) {
  ScannedNumber n;
  while (pos < size && is_scan_space(text[pos])) ++pos;
  if (pos < size && (text[pos] == '+' || text[pos] == '-')) n.negative = text[pos++] == '-';
  for (; pos < size && is_decimal_digit(text[pos]); ++pos) {
    n.has_digits = true;
    const uint64_t digit = uint64_t(text[pos] - '0');
    const bool beyond = digit > cap || n.magnitude > (cap - digit) / 10;
    n.magnitude = beyond ? cap : n.magnitude * 10 + digit;
  }
  n.end = pos;
  return n;
}

/// The number's value with its sign, the magnitude already saturated (cap at most 2^62).
constexpr int64_t scanned_value(const ScannedNumber& n) {
  return n.negative ? -int64_t(n.magnitude) : int64_t(n.magnitude);
}
