#include "sheet/area_list.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/number_scan.h"

namespace {

// The scan position over the list's text, which ends at its first zero byte.
struct Scan {
  const char* text;
  size_t pos;
  size_t end;
  int line;  // counts the line feeds consumed, from 1
};

char peek(const Scan& s) {
  return s.pos < s.end ? s.text[s.pos] : '\0';
}

// Skips everything up to and including the next carriage return or line feed.
void skip_line(Scan& s) {
  while (s.pos < s.end && s.text[s.pos] != '\r' && s.text[s.pos] != '\n') ++s.pos;
  if (s.pos < s.end) {
    if (s.text[s.pos] == '\n') ++s.line;
    ++s.pos;
  }
}

// Reads a number the way strtol does from the scan position (leading white space of any kind
// and a sign are taken), but moves the position only over the digits standing right at it.
// Sets *out_of_range when the value does not fit 32 bits.
int32_t read_number(Scan& s, bool* out_of_range) {
  const int64_t value = scanned_value(scan_decimal(s.text, s.end, s.pos, uint64_t{1} << 40));
  while (is_decimal_digit(peek(s))) ++s.pos;
  if (value > INT32_MAX || value < INT32_MIN) {
    *out_of_range = true;
    return value < 0 ? INT32_MIN : INT32_MAX;
  }
  return static_cast<int32_t>(value);
}

bool is_operator(char c) {
  return c && std::strchr("aceghrv", c) != nullptr;
}

// Appends an output image with this suffix; its index, or -1 when memory runs out.
int32_t append_output(AreaList& list, const char* suffix, size_t length) {
  OutputImage* image = table_append(list.outputs);
  if (!image) return -1;
  std::memcpy(image->suffix, suffix, length);
  return list.outputs.count - 1;
}

int32_t find_or_add_output(AreaList& list, const char* suffix, size_t length) {
  for (int32_t i = 0; i < list.outputs.count; ++i) {
    const char* known = list.outputs.items[i].suffix;
    if (std::strlen(known) == length && std::memcmp(known, suffix, length) == 0) return i;
  }
  return append_output(list, suffix, length);
}

// Reads the operator letters after inputidx's comma; returns false at an unknown letter,
// leaving the position on it. Sets *suffix_follows when a comma ended them.
bool read_operators(Scan& s, Area& area, bool* suffix_follows) {
  int n = 0;
  for (;;) {
    char c = peek(s);
    if (c == ',') {
      ++s.pos;
      *suffix_follows = true;
      return true;
    }
    if (c == '\0' || c == '\r' || c == '\n' || n == 31) return true;
    if (!is_operator(c)) return false;
    area.operators[n++] = c;
    ++s.pos;
  }
}

CsvError read_suffix(Scan& s, AreaList& list, Area& area) {
  const size_t start = s.pos;
  while (s.pos < s.end && s.text[s.pos] != ',' && s.text[s.pos] != '\r' && s.text[s.pos] != '\n') {
    ++s.pos;
  }
  const char* suffix = s.text + start;
  const size_t length = s.pos - start;
  // A suffix becomes part of a file name: a '/' would put the file outside the output's
  // folder, and the table keeps at most kMaxSuffix bytes.
  if (length > kMaxSuffix || std::memchr(suffix, '/', length)) return CsvError::kBadSuffix;
  if (peek(s) == ',') ++s.pos;
  area.outidx = find_or_add_output(list, suffix, length);
  return area.outidx < 0 ? CsvError::kNoMemory : CsvError::kNone;
}

bool dimensions_valid(const Area& a) {
  return a.width > 0 && a.height > 0 && a.srcx >= 0 && a.srcy >= 0 && a.dstx >= 0 && a.dsty >= 0 &&
         int64_t{a.dstx} + a.width <= INT32_MAX && int64_t{a.dsty} + a.height <= INT32_MAX;
}

// Reads the fields of a row into `area`; kNone when it stopped where the row ends.
CsvError read_fields(Scan& s, AreaList& list, Area& area) {
  int32_t* fields[] = {&area.width, &area.height, &area.srcx,    &area.srcy,
                       &area.dstx,  &area.dsty,   &area.inputidx};
  bool out_of_range = false;
  bool at_operators = false;
  for (int32_t* field : fields) {
    *field = read_number(s, &out_of_range);
    if (peek(s) != ',') break;
    ++s.pos;
    at_operators = field == &area.inputidx;
  }
  bool suffix_follows = false;
  if (at_operators && !read_operators(s, area, &suffix_follows)) return CsvError::kUnknownOperator;
  if (suffix_follows) {
    const CsvError suffix = read_suffix(s, list, area);
    if (suffix != CsvError::kNone) return suffix;
  }
  if (out_of_range || !dimensions_valid(area)) return CsvError::kBadDimension;
  return CsvError::kNone;
}

CsvError read_row(Scan& s, AreaList& list) {
  Area* appended = table_append(list.areas);
  if (!appended) return CsvError::kNoMemory;
  const int32_t row = list.areas.count - 1;
  Area area{};
  const CsvError error = read_fields(s, list, area);
  list.areas.items[row] = area;
  if (error != CsvError::kNone) return error;

  if (list.outputs.count == 0 && append_output(list, "", 0) < 0) return CsvError::kNoMemory;
  OutputImage& image = list.outputs.items[area.outidx];
  if (area.dstx + area.width > image.width) image.width = area.dstx + area.width;
  if (area.dsty + area.height > image.height) image.height = area.dsty + area.height;
  if (area.inputidx > list.max_inputidx) list.max_inputidx = area.inputidx;
  skip_line(s);
  return CsvError::kNone;
}

int32_t round_up(int32_t size, int32_t step) {
  int64_t rounded = int64_t{step} * ((int64_t{size} + step - 1) / step);
  return rounded > INT32_MAX ? INT32_MAX : static_cast<int32_t>(rounded);
}

void round_sizes(AreaList& list, int32_t min_w, int32_t min_h) {
  if (min_w == 1 && min_h == 1) return;
  for (int32_t i = 0; i < list.outputs.count; ++i) {
    OutputImage& image = list.outputs.items[i];
    image.width = round_up(image.width, min_w);
    image.height = round_up(image.height, min_h);
  }
}

CsvResult scan_text(Scan& s, AreaList& list) {
  for (;;) {
    char c = peek(s);
    if (c == '\0') return CsvResult{};
    if (c == '\t' || c == '\r' || c == ' ' || c == '\n') {
      if (c == '\n') ++s.line;
      ++s.pos;
    } else if (c == '#') {
      skip_line(s);
    } else {
      const int line = s.line;
      const CsvError error = read_row(s, list);
      if (error != CsvError::kNone) return CsvResult{error, line, peek(s)};
    }
  }
}

}  // namespace

CsvResult csv_parse(const char* text, size_t size, int32_t min_w, int32_t min_h, AreaList* list) {
  Scan scan{text, 0, strnlen(text, size), 1};
  const CsvResult result = scan_text(scan, *list);
  if (result.error != CsvError::kNone) {
    area_list_free(list);
    return result;
  }
  round_sizes(*list, min_w, min_h);
  return result;
}

void csv_describe(const CsvResult& result, char* text, size_t size) {
  switch (result.error) {
    case CsvError::kUnknownOperator:
      std::snprintf(text, size, "Line %d: unknown operator '%c'", result.line, result.character);
      return;
    case CsvError::kBadSuffix:
      std::snprintf(text, size, "Line %d: invalid output suffix", result.line);
      return;
    case CsvError::kBadDimension:
      std::snprintf(text, size, "Line %d: invalid dimension or negative numbers in coordinates",
                    result.line);
      return;
    case CsvError::kNoMemory:
      std::snprintf(text, size, "Line %d: out of memory", result.line);
      return;
    case CsvError::kNone:
      std::snprintf(text, size, "no error");
      return;
  }
}

bool csv_copy_all(AreaList* list) {
  if (!table_append(list->areas) || append_output(*list, "", 0) < 0) {
    area_list_free(list);
    return false;
  }
  list->max_inputidx = 0;
  return true;
}

void area_list_free(AreaList* list) {
  for (int32_t i = 0; i < list->outputs.count; ++i) std::free(list->outputs.items[i].pixels);
  table_free(list->areas);
  table_free(list->outputs);
  *list = AreaList{};
}
