#include "sheet/area_list.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/file_io.h"
#include "base/memory.h"
#include "tavrolin/process_end.h"
#include "tavrolin/run_state.h"

namespace {

// The scan position over the list's text, which ends at its first zero byte.
struct Scan {
  const char* p;
  const char* end;
  int line;  // counts the line feeds consumed, from 1
};

char peek(const Scan& s) { return s.p < s.end ? *s.p : '\0'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Skips everything up to and including the next carriage return or line feed.
void skip_line(Scan& s) {
  while (s.p < s.end && *s.p != '\r' && *s.p != '\n') ++s.p;
  if (s.p < s.end) {
    if (*s.p == '\n') ++s.line;
    ++s.p;
  }
}

// Reads a number the way strtol does from the scan position (leading white space of any kind
// and a sign are taken), but moves the position only over the digits standing right at it.
// Sets *out_of_range when the value does not fit 32 bits.
int32_t read_number(Scan& s, bool* out_of_range) {
  const char* q = s.p;
  while (q < s.end && (*q == ' ' || (*q >= '\t' && *q <= '\r'))) ++q;
  bool negative = false;
  if (q < s.end && (*q == '+' || *q == '-')) negative = *q++ == '-';
  int64_t value = 0;
  for (; q < s.end && is_digit(*q); ++q) {
    if (value <= INT32_MAX) value = value * 10 + (*q - '0');
  }
  if (negative) value = -value;
  while (is_digit(peek(s))) ++s.p;
  if (value > INT32_MAX || value < INT32_MIN) {
    *out_of_range = true;
    return negative ? INT32_MIN : INT32_MAX;
  }
  return static_cast<int32_t>(value);
}

bool is_operator(char c) { return c && std::strchr("aceghrv", c) != nullptr; }

Area* append_area() {
  Area* area = table_append(g_run.areas);
  if (!area) fatal_no_memory(false);
  return area;
}

int32_t append_output(const char* suffix, size_t length) {
  OutputImage* image = table_append(g_run.outputs);
  if (!image) fatal_no_memory(false);
  std::memcpy(image->suffix, suffix, length);
  return g_run.outputs.count - 1;
}

int32_t find_or_add_output(const char* suffix, size_t length) {
  for (int32_t i = 0; i < g_run.outputs.count; ++i) {
    const char* known = g_run.outputs.items[i].suffix;
    if (std::strlen(known) == length && std::memcmp(known, suffix, length) == 0) return i;
  }
  return append_output(suffix, length);
}

enum class RowResult { kOk, kUnknownOperator, kBadSuffix, kBadDimension };

// Reads the operator letters after inputidx's comma; returns false at an unknown letter,
// leaving the position on it. Sets *suffix_follows when a comma ended them.
bool read_operators(Scan& s, Area& area, bool* suffix_follows) {
  int n = 0;
  for (;;) {
    char c = peek(s);
    if (c == ',') {
      ++s.p;
      *suffix_follows = true;
      return true;
    }
    if (c == '\0' || c == '\r' || c == '\n' || n == 31) return true;
    if (!is_operator(c)) return false;
    area.operators[n++] = c;
    ++s.p;
  }
}

bool read_suffix(Scan& s, Area& area) {
  const char* start = s.p;
  while (s.p < s.end && *s.p != ',' && *s.p != '\r' && *s.p != '\n') ++s.p;
  size_t length = static_cast<size_t>(s.p - start);
  // A suffix becomes part of a file name: a '/' would put the file outside the output's
  // folder, and the table keeps at most kMaxSuffix bytes.
  if (length > kMaxSuffix || std::memchr(start, '/', length)) return false;
  if (peek(s) == ',') ++s.p;
  area.outidx = find_or_add_output(start, length);
  return true;
}

bool dimensions_valid(const Area& a) {
  return a.width > 0 && a.height > 0 && a.srcx >= 0 && a.srcy >= 0 && a.dstx >= 0 &&
         a.dsty >= 0 && int64_t{a.dstx} + a.width <= INT32_MAX &&
         int64_t{a.dsty} + a.height <= INT32_MAX;
}

RowResult read_row(Scan& s) {
  Area& area = *append_area();
  int32_t* fields[] = {&area.width, &area.height, &area.srcx, &area.srcy,
                       &area.dstx,  &area.dsty,   &area.inputidx};
  bool out_of_range = false;
  bool at_operators = false;
  for (int32_t* field : fields) {
    *field = read_number(s, &out_of_range);
    if (peek(s) != ',') break;
    ++s.p;
    at_operators = field == &area.inputidx;
  }
  bool suffix_follows = false;
  if (at_operators && !read_operators(s, area, &suffix_follows)) return RowResult::kUnknownOperator;
  if (suffix_follows && !read_suffix(s, area)) return RowResult::kBadSuffix;
  if (out_of_range || !dimensions_valid(area)) return RowResult::kBadDimension;

  if (g_run.outputs.count == 0) append_output("", 0);
  OutputImage& image = g_run.outputs.items[area.outidx];
  if (area.dstx + area.width > image.width) image.width = area.dstx + area.width;
  if (area.dsty + area.height > image.height) image.height = area.dsty + area.height;
  if (area.inputidx > g_run.max_inputidx) g_run.max_inputidx = area.inputidx;
  skip_line(s);
  return RowResult::kOk;
}

void report(RowResult result, int line, char operator_char) {
  switch (result) {
    case RowResult::kUnknownOperator:
      std::fprintf(stderr, "Line %d: unknown operator '%c'\r\n", line, operator_char);
      break;
    case RowResult::kBadSuffix:
      std::fprintf(stderr, "Line %d: invalid output suffix\r\n", line);
      break;
    case RowResult::kBadDimension:
      std::fprintf(stderr, "Line %d: invalid dimension or negative numbers in coordinates\r\n",
                   line);
      break;
    case RowResult::kOk:
      break;
  }
}

int32_t round_up(int32_t size, int32_t step) {
  int64_t rounded = int64_t{step} * ((int64_t{size} + step - 1) / step);
  return rounded > INT32_MAX ? INT32_MAX : static_cast<int32_t>(rounded);
}

void round_sizes() {
  if (g_run.min_w == 1 && g_run.min_h == 1) return;
  for (int32_t i = 0; i < g_run.outputs.count; ++i) {
    OutputImage& image = g_run.outputs.items[i];
    image.width = round_up(image.width, g_run.min_w);
    image.height = round_up(image.height, g_run.min_h);
  }
}

bool scan_text(Scan& s) {
  for (;;) {
    char c = peek(s);
    if (c == '\0') return true;
    if (c == '\t' || c == '\r' || c == ' ' || c == '\n') {
      if (c == '\n') ++s.line;
      ++s.p;
    } else if (c == '#') {
      skip_line(s);
    } else {
      int line = s.line;
      RowResult result = read_row(s);
      if (result != RowResult::kOk) {
        report(result, line, peek(s));
        return false;
      }
    }
  }
}

int copy_all() {
  append_area();
  append_output("", 0);
  g_run.max_inputidx = 0;
  return 1;
}

}  // namespace

int csv_load(const char* path) {
  if (std::strcmp(path, "-") == 0) return copy_all();
  size_t size = 0;
  HeapPtr<uint8_t> data(file_read_all(path, &size));
  if (!data) return 0;
  const char* text = reinterpret_cast<const char*>(data.get());
  Scan scan{text, text + std::strlen(text), 1};
  g_run.max_inputidx = 0;
  bool ok = size > 0 && scan_text(scan);
  data.reset();
  if (!ok) {
    table_free(g_run.areas);
    return 0;
  }
  round_sizes();
  return 1;
}
