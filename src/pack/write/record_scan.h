// Reading the fields of one "# rerun ..." line in place, without copies. Lists written by
// earlier versions were read with sscanf, so every rule here is the C library's reading of
// the format those lines were read by ("input %d, source %d,%d,%dx%d, ..."), kept so that
// the same lists are taken and give the same values: a space of the format matches any run of
// white space (none too), a number is read as strtol reads it and stored as the conversion
// stores it, a hash is a run of lowercase hexadecimal digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pack/frames/pixel_hash.h"

/// The scan of one line: its text, the position reached, and whether every field so far
/// matched. Once one fails the scan stays failed and every later field reads as 0 or empty.
struct RecordScan {
  std::string_view line;
  size_t at = 0;
  bool ok = true;
};

/// Matches `words` at the position: each space of it any run of white space (or none), every
/// other character itself. Fails the scan at the first character that differs.
void record_scan_words(RecordScan* scan, std::string_view words);

/// A number as "%ld" reads it: white space, a sign, at least one digit, the value saturated
/// at the ends of int64_t. Fails the scan (and returns 0) where there is no digit.
int64_t record_scan_int64(RecordScan* scan);

/// A number as "%d" reads it: as record_scan_int64, then its low 32 bits (as the C library
/// stores a long into an int). 0 on failure.
int32_t record_scan_int32(RecordScan* scan);

/// A number as "%zu" reads it: as strtoul does, a negative one wrapping around and a value
/// beyond 64 bits saturated at UINT64_MAX. 0 on failure.
uint64_t record_scan_index(RecordScan* scan);

/// A hash of exactly 32 lowercase hexadecimal digits at the position, as frames_hash_text
/// writes it (at most 32 are read, as "%32[0-9a-f]" reads them; no white space is skipped).
/// Fails the scan, and returns a zero hash, for fewer digits.
PixelHash record_scan_hash(RecordScan* scan);

/// The rest of the line from the position; empty on failure.
std::string_view record_scan_rest(RecordScan* scan);
