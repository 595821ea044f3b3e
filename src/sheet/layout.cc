#include "sheet/layout.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/number_scan.h"
#include "sheet/area_list.h"

namespace {

constexpr char kMagic[] = "Kesmirth Layout";
constexpr char kSuffixChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
constexpr int kMaxGroups = 32;
constexpr int32_t kMaxNumber = 1024;

// The scanning primitives: each moves forward and stops at the terminating zero.
const char* skip_spaces(const char* p) {
  while (*p == ' ') ++p;
  return p;
}

const char* step_over_number(const char* p) {
  if (*p == '-') ++p;
  while ((*p >= '0' && *p <= '9') || *p == '.') ++p;
  return p;
}

const char* step_over_separator(const char* p) {
  return *p ? p + 1 : p;
}

const char* to_space_or_end(const char* p) {
  while (*p && *p != ' ') ++p;
  return p;
}

const char* to_line_feed(const char* p) {
  while (*p && *p != '\n') ++p;
  return p;
}

const char* past_line_ends(const char* p) {
  while (*p == '\r' || *p == '\n') ++p;
  return p;
}

bool at_line_end(const char* p) {
  return *p == '\0' || *p == '\r' || *p == '\n';
}

// A number as strtol reads it (white space of any kind, a sign, digits; 0 without digits),
// clamped to min..max whatever its size.
int32_t read_clamped(const char* p, int32_t min, int32_t max) {
  const int64_t value = scanned_value(scan_decimal(p, SIZE_MAX, 0, uint64_t{1} << 40));
  return value < min ? min : value > max ? max : static_cast<int32_t>(value);
}

// The numbers of the header line, in their order.
struct Grid {
  int32_t frame_w = 0, frame_h = 0, left = 0, top = 0, row_spacing = 0, column_spacing = 0;
};

const char* read_header(const char* p, Grid* grid) {
  int32_t* fields[] = {&grid->frame_w, &grid->frame_h,     &grid->left,
                       &grid->top,     &grid->row_spacing, &grid->column_spacing};
  for (int32_t* field : fields) {
    if (!*p) break;
    p = parse_num(p, field, 0, kMaxNumber);
  }
  return p;
}

// Reads one number where a group needs it; false when the text has ended before it.
bool group_number(const char** p, int32_t* value) {
  if (!**p) return false;
  *p = parse_num(*p, value, 0, kMaxNumber);
  return true;
}

const char* past_closing(const char* p) {
  while (*p == ')' || *p == ' ') ++p;
  return p;
}

struct Group {
  int32_t first_column = 0, first_row = 0, last_column = 0, last_row = 0;
};

// Reads one group at its '('; false when the text ends before its numbers are read.
bool read_group(const char** pos, Group* g) {
  const char* p = skip_spaces(*pos + 1);
  bool complete = group_number(&p, &g->first_column);
  p = step_over_separator(p);
  p = skip_spaces(p);
  complete = complete && group_number(&p, &g->first_row);
  if (*p != ',') {
    g->last_column = g->first_column;
    g->last_row = g->first_row;
  } else {
    p = skip_spaces(p + 1);
    complete = complete && group_number(&p, &g->last_column);
    p = step_over_separator(p);
    p = skip_spaces(p);
    complete = complete && group_number(&p, &g->last_row);
  }
  *pos = past_closing(p);
  return complete;
}

// One frame line: its area name, suffix character, and the rows written for it so far.
struct FrameLine {
  char name[kMaxSuffix + 1] = {};  // word, "_" and the tag, or "noname_" and the tag
  bool name_fits = true;           // false when the word alone is longer than a suffix
  char suffix = 0;
  int64_t x = 0;       // running x of the rows written for this line
  bool ended = false;  // a row would have reached past the signed 32-bit range
  int rows = 0;
};

// A suffix that the area list reader takes back whole: at most 255 bytes, and no '/' (which
// would put the file outside the output's folder), ',' (which would end the suffix there, so
// that two names met in one output image) or line end. The whole name is checked, line tag
// included.
bool readable_suffix(const FrameLine& line) {
  const std::string_view name(line.name);
  return line.name_fits && name.size() + 1 <= size_t(kMaxSuffix) &&
         name.find_first_of("/,\r\n") == std::string_view::npos;
}

// Sets the area name to `word`, "_" and `tag`; a word too long for any suffix marks the name
// unreadable.
void set_name(FrameLine* line, std::string_view word, std::string_view tag) {
  if (word.size() + 1 + tag.size() > kMaxSuffix) {
    line->name_fits = false;
    return;
  }
  std::snprintf(line->name, sizeof line->name, "%.*s_%.*s", int(word.size()), word.data(),
                int(tag.size()), tag.data());
}

// Reads the tag and name of the line at `p`; returns the position after the name.
const char* read_name(const char* p, FrameLine* line) {
  char tag[3] = {p[0], p[0] ? p[1] : '\0', '\0'};
  const char* q = p[0] && p[1] ? p + 2 : p + std::strlen(p);
  q = skip_spaces(to_space_or_end(q));
  tag[2] = *q;
  if (*q) ++q;
  q = to_space_or_end(q);
  const std::string_view line_tag(tag, strnlen(tag, 3));
  if (*q == ' ') {
    q = skip_spaces(q);
    if (*q == '-') {
      set_name(line, "noname", line_tag);
      return q + 1;
    }
  }
  const char* word_end = to_space_or_end(q);
  set_name(line, std::string_view(q, size_t(word_end - q)), line_tag);
  return word_end;
}

int count_groups(const char* p) {
  int n = 0;
  for (; !at_line_end(p); ++p) n += *p == '(';
  return n;
}

// Writes the group's row, unless its right edge would not fit a signed 32-bit number: then
// the line's rows end, so that every row written reads back.
void write_row(ByteBuffer* csv, const Grid& grid, const Group& g, FrameLine& line) {
  const uint32_t width = uint32_t(grid.frame_w) * uint32_t(g.last_column - g.first_column + 1);
  const uint32_t height = uint32_t(grid.frame_h) * uint32_t(g.last_row - g.first_row + 1);
  const uint32_t srcx =
      uint32_t(g.first_column) * uint32_t(grid.frame_w + grid.column_spacing) + uint32_t(grid.left);
  const uint32_t srcy =
      uint32_t(g.first_row) * uint32_t(grid.frame_h + grid.row_spacing) + uint32_t(grid.top);
  if (line.ended || line.x + width > INT32_MAX) {
    line.ended = true;
    return;
  }
  char row[80];
  std::snprintf(row, sizeof row, "%u,%u,%u,%u,%u,%u,0,a,", width, height, srcx, srcy,
                uint32_t(line.x), 0u);
  buffer_append(csv, row);
  buffer_append(csv, line.name);
  buffer_append(csv, &line.suffix, 1);
  buffer_append(csv, "\r\n");
  line.x += width;
  ++line.rows;
}

// Converts the frame line at `p` and returns where the line loop goes on.
const char* convert_line(const char* p, const Grid& grid, ByteBuffer* csv) {
  FrameLine line;
  p = skip_spaces(read_name(p, &line));
  if (at_line_end(p)) return p;
  const int n = count_groups(p);
  if (n == 0 || n > kMaxGroups || *p != '(' || !readable_suffix(line)) return p;
  line.suffix = kSuffixChars[n - 1];
  while (*p == '(') {
    Group g;
    if (read_group(&p, &g) && g.last_column >= g.first_column && g.last_row >= g.first_row) {
      write_row(csv, grid, g, line);
    }
  }
  if (line.rows > 1) buffer_append(csv, "\r\n");
  return p;
}

}  // namespace

const char* parse_num(const char* text, int32_t* value, int32_t min, int32_t max) {
  if (!text) return nullptr;
  if (!*text) return text;
  text = skip_spaces(text);
  if (value) *value = read_clamped(text, min, max);
  return step_over_number(text);
}

Status layout_parse(const char* text, ByteBuffer* csv) {
  const char* p = text;
  if (std::strncmp(p, kMagic, sizeof kMagic - 1) != 0) {
    return status_bad_input({}, "no \"Kesmirth Layout\" magic");
  }
  p = past_line_ends(to_line_feed(p));
  if (!*p) return status_bad_input({}, "no header line after the magic");
  Grid grid;
  p = read_header(p, &grid);

  buffer_append(csv, "# converted layout\r\n\r\n");
  for (;;) {
    p = past_line_ends(to_line_feed(p));
    if (!*p) break;
    p = convert_line(p, grid, csv);
  }
  return csv->out_of_memory ? status_no_memory() : status_ok();
}
