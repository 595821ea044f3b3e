#include "pack/write/record_scan.h"

#include <charconv>
#include <limits>

#include "base/number_scan.h"

namespace {

// A number's sign and digits as strtol is handed them; `beyond` when they pass 64 bits.
struct Digits {
  uint64_t magnitude = 0;
  bool negative = false;
  bool beyond = false;
};

void skip_space(RecordScan* s) {
  while (s->at < s->line.size() && is_scan_space(s->line[s->at])) ++s->at;
}

// Reads white space, a sign and the digits after them, moving the position past the digits;
// fails the scan where no digit follows. from_chars takes every digit even past 64 bits,
// which tells a value of exactly UINT64_MAX from one beyond it.
Digits take_digits(RecordScan* s) {
  Digits d;
  if (!s->ok) return d;
  skip_space(s);
  const std::string_view line = s->line;
  if (s->at < line.size() && (line[s->at] == '+' || line[s->at] == '-')) {
    d.negative = line[s->at++] == '-';
  }
  const char* first = line.data() + s->at;
  const auto [end, error] = std::from_chars(first, line.data() + line.size(), d.magnitude);
  if (end == first) {
    s->ok = false;
    return Digits{};
  }
  d.beyond = error == std::errc::result_out_of_range;
  s->at += size_t(end - first);
  return d;
}

}  // namespace

void record_scan_words(RecordScan* s, std::string_view words) {
  if (!s->ok) return;
  // As the words are written, each space one space: only a last space can take more.
  const std::string_view rest = s->line.substr(s->at);
  size_t same = 0;
  while (same < words.size() && same < rest.size() && rest[same] == words[same]) ++same;
  if (same == words.size()) {
    s->at += same;
    if (words.ends_with(' ')) skip_space(s);
    return;
  }
  for (size_t i = 0; s->ok && i < words.size(); ++i) {
    if (words[i] == ' ') {
      skip_space(s);
    } else if (s->at < s->line.size() && s->line[s->at] == words[i]) {
      ++s->at;
    } else {
      s->ok = false;
    }
  }
}

int64_t record_scan_int64(RecordScan* s) {
  const Digits d = take_digits(s);
  constexpr uint64_t kLargest = uint64_t(std::numeric_limits<int64_t>::max());
  if (d.negative) {
    if (d.beyond || d.magnitude > kLargest) return std::numeric_limits<int64_t>::min();
    return -int64_t(d.magnitude);
  }
  return d.beyond || d.magnitude > kLargest ? int64_t(kLargest) : int64_t(d.magnitude);
}

int32_t record_scan_int32(RecordScan* s) {
  return int32_t(uint32_t(uint64_t(record_scan_int64(s))));
}

uint64_t record_scan_index(RecordScan* s) {
  const Digits d = take_digits(s);
  if (d.beyond) return std::numeric_limits<uint64_t>::max();
  return d.negative ? 0 - d.magnitude : d.magnitude;
}

PixelHash record_scan_hash(RecordScan* s) {
  // Fewer than 32 digits fail as fewer than 32 bytes do: either way no hash is there.
  PixelHash hash;
  if (!s->ok || !frames_hash_parse(s->line.substr(s->at, 32), &hash)) {
    s->ok = false;
    return PixelHash{};
  }
  s->at += 32;
  return hash;
}

std::string_view record_scan_rest(RecordScan* s) {
  return s->ok ? s->line.substr(s->at) : std::string_view();
}
