#include "sheet/area_list.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/number_scan.h"

namespace {

// Why an area list could not be read.
enum class CsvError {
  kNone,
  kUnknownOperator,  // an operator letter that is none
  kBadSuffix,        // a suffix longer than kMaxSuffix bytes or holding '/'
  kBadDimension,     // a size below 1, a negative position, a number beyond 32 bits
  kNoMemory,         // a table could not grow
};

// The first failure, with the line its row starts on and, for an unknown operator, the letter.
struct RowError {
  CsvError error = CsvError::kNone;
  int line = 0;
  char character = 0;
};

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

// Skips everything up to and including the next carriage return or line feed. A list's
// header can be most of its bytes: they are passed over by memchr rather than byte by byte.
void skip_line(Scan& s) {
  const char* from = s.text + s.pos;
  const void* feed = std::memchr(from, '\n', s.end - s.pos);
  const size_t to_feed = feed ? size_t(static_cast<const char*>(feed) - from) : s.end - s.pos;
  const void* ret = std::memchr(from, '\r', to_feed);
  s.pos += ret ? size_t(static_cast<const char*>(ret) - from) : to_feed;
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

// Reads the suffix at the position into `area`; sets *name_follows when a comma ends it.
CsvError read_suffix(Scan& s, AreaList& list, Area& area, bool* name_follows) {
  const size_t start = s.pos;
  while (s.pos < s.end && s.text[s.pos] != ',' && s.text[s.pos] != '\r' && s.text[s.pos] != '\n') {
    ++s.pos;
  }
  const char* suffix = s.text + start;
  const size_t length = s.pos - start;
  // A suffix becomes part of a file name: a '/' would put the file outside the output's
  // folder, and the table keeps at most kMaxSuffix bytes.
  if (length > kMaxSuffix || std::memchr(suffix, '/', length)) return CsvError::kBadSuffix;
  if (peek(s) == ',') {
    ++s.pos;
    *name_follows = true;
  }
  area.outidx = find_or_add_output(list, suffix, length);
  return area.outidx < 0 ? CsvError::kNoMemory : CsvError::kNone;
}

bool dimensions_valid(const Area& a) {
  return a.width > 0 && a.height > 0 && a.srcx >= 0 && a.srcy >= 0 && a.dstx >= 0 && a.dsty >= 0 &&
         int64_t{a.dstx} + a.width <= INT32_MAX && int64_t{a.dsty} + a.height <= INT32_MAX;
}

// The rest of the line from the position on, which the position does not pass.
CsvName rest_of_line(const Scan& s) {
  size_t end = s.pos;
  while (end < s.end && s.text[end] != '\r' && s.text[end] != '\n') ++end;
  return CsvName{s.pos, end - s.pos, true};
}

// Reads the fields of a row into `area`, and where a tenth follows the suffix, its place into
// `name`; kNone when it stopped where the row ends.
CsvError read_fields(Scan& s, AreaList& list, Area& area, CsvName& name) {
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
    bool name_follows = false;
    const CsvError suffix = read_suffix(s, list, area, &name_follows);
    if (suffix != CsvError::kNone) return suffix;
    if (name_follows) name = rest_of_line(s);
  }
  if (out_of_range || !dimensions_valid(area)) return CsvError::kBadDimension;
  return CsvError::kNone;
}

CsvError read_row(Scan& s, AreaList& list, Table<CsvName>* names) {
  Area* appended = table_append(list.areas);
  if (!appended) return CsvError::kNoMemory;
  const int32_t row = list.areas.count - 1;
  Area area{};
  CsvName name{};
  const CsvError error = read_fields(s, list, area, name);
  list.areas.items[row] = area;
  if (error != CsvError::kNone) return error;
  if (names) {
    CsvName* appended_name = table_append(*names);
    if (!appended_name) return CsvError::kNoMemory;
    *appended_name = name;
  }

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

RowError scan_text(Scan& s, AreaList& list, Table<CsvName>* names) {
  for (;;) {
    char c = peek(s);
    if (c == '\0') return RowError{};
    if (c == '\t' || c == '\r' || c == ' ' || c == '\n') {
      if (c == '\n') ++s.line;
      ++s.pos;
    } else if (c == '#') {
      skip_line(s);
    } else {
      const int line = s.line;
      const CsvError error = read_row(s, list, names);
      if (error != CsvError::kNone) return RowError{error, line, peek(s)};
    }
  }
}

// The message for a failure other than running out of memory.
std::string describe(const RowError& e) {
  char text[80];
  switch (e.error) {
    case CsvError::kUnknownOperator:
      std::snprintf(text, sizeof text, "Line %d: unknown operator '%c'", e.line, e.character);
      break;
    case CsvError::kBadSuffix:
      std::snprintf(text, sizeof text, "Line %d: invalid output suffix", e.line);
      break;
    default:
      std::snprintf(text, sizeof text,
                    "Line %d: invalid dimension or negative numbers in coordinates", e.line);
      break;
  }
  return text;
}

void append_number(ByteBuffer* out, int32_t value, char after) {
  char text[12];  // INT32_MIN's digits and the character after them
  char* end = std::to_chars(text, text + sizeof text - 1, value).ptr;
  *end++ = after;
  buffer_append(out, text, size_t(end - text));
}

}  // namespace

Status csv_parse(const char* text, size_t size, int32_t min_w, int32_t min_h, AreaList* list,
                 Table<CsvName>* names) {
  Scan scan{text, 0, strnlen(text, size), 1};
  const RowError error = scan_text(scan, *list, names);
  if (error.error != CsvError::kNone) {
    area_list_free(list);
    if (names) table_free(*names);
    if (error.error == CsvError::kNoMemory) return status_no_memory();
    return status_bad_input("", describe(error));
  }
  round_sizes(*list, min_w, min_h);
  return status_ok();
}

void csv_write_row(ByteBuffer* out, const Area& area, std::string_view suffix,
                   const std::string_view* name) {
  for (int32_t field :
       {area.width, area.height, area.srcx, area.srcy, area.dstx, area.dsty, area.inputidx}) {
    append_number(out, field, ',');
  }
  buffer_append(out, area.operators);
  buffer_append(out, ",");
  buffer_append(out, suffix);
  if (name) {
    buffer_append(out, ",");
    buffer_append(out, *name);
  }
  buffer_append(out, "\n");
}

void csv_write_comment(ByteBuffer* out, std::string_view text) {
  buffer_append(out, "# ");
  buffer_append(out, text);
  buffer_append(out, "\n");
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
