#include "pack/write/run_records.h"

#include <charconv>
#include <cstdio>
#include <string_view>

#include "pack/write/record_scan.h"

namespace {

constexpr char kRecordsLine[] = "# rerun records 1";
// The standing line's seal as the records write it, before standing_run.h seals the list.
constexpr char kNoSeal[] = "00000000000000000000000000000000";

std::string hex_of(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char c : bytes) text += {kDigits[c >> 4], kDigits[c & 15]};
  return text;
}

bool unhex(const std::string& text, std::string* bytes) {
  if (text.size() % 2 != 0) return false;
  bytes->clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    unsigned value = 0;
    if (std::sscanf(text.c_str() + i, "%2x", &value) != 1) return false;
    *bytes += char(value);
  }
  return true;
}

bool holds_break(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos;
}

// The two kinds of text the records are written into.
void append(std::string* out, const char* bytes, size_t length) {
  out->append(bytes, length);
}

void append(ByteBuffer* out, const char* bytes, size_t length) {
  buffer_append(out, bytes, length);
}

// The pieces of a records line, appended in place: text, numbers in decimal, hashes as
// frames_hash_text writes them, boxes as "x,y,wxh".
template <typename Out>
void put(Out* out, std::string_view text) {
  append(out, text.data(), text.size());
}

template <typename Out>
void put(Out* out, int64_t value) {
  char digits[20];  // INT64_MIN's
  append(out, digits, size_t(std::to_chars(digits, digits + sizeof digits, value).ptr - digits));
}

template <typename Out>
void put(Out* out, const PixelHash& hash) {
  char digits[32];
  frames_hash_digits(hash, digits);
  append(out, digits, sizeof digits);
}

template <typename Out>
void put(Out* out, const FrameRect& r) {
  put(out, r.x), put(out, ","), put(out, r.y), put(out, ",");
  put(out, r.w), put(out, "x"), put(out, r.h);
}

template <typename Out, typename... Parts>
void put_line(Out* out, const Parts&... parts) {
  (put(out, parts), ...);
  put(out, "\n");
}

// The records' lines, appended to *out.
template <typename Out>
void write_lines(const RunRecords& r, Out* out) {
  put_line(out, kRecordsLine);
  if (r.standing) {
    put_line(out, "# rerun standing: key ", *r.standing, ", seal ", std::string_view(kNoSeal));
  }
  put_line(out, "# rerun frames: ", r.frame_options);
  put_line(out, "# rerun sheets: ", r.sheet_options);
  put_line(out, "# rerun comment: ", r.comment ? hex_of(*r.comment) : std::string("none"));
  for (size_t i = 0; i < r.inputs.size(); ++i) {
    const InputRecord& input = r.inputs[i];
    put_line(out, "# rerun input ", int64_t(i), ": size ", input.stamp.size, ", mtime ",
             input.stamp.mtime_ns, ", name ", input.name);
  }
  for (const FrameRecord& f : r.frames) {
    if (holds_break(f.name)) continue;
    put_line(out, "# rerun frame: input ", f.input, ", source ", f.source, ", box ", f.box,
             ", duration ", f.duration_ms, ", pixels ", f.pixels, ", name ", f.name);
  }
  for (size_t s = 0; s < r.sheets.size(); ++s) {
    put_line(out, "# rerun sheet ", int64_t(s), ": pixels ", r.sheets[s].pixels, ", colours ",
             r.sheets[s].colors);
  }
  for (size_t d = 0; d < r.data.size() && !holds_break(r.data[d].path); ++d) {
    put_line(out, "# rerun data ", int64_t(d), ": key ", r.data[d].key, ", files ",
             int64_t(r.data[d].files), ", path ", r.data[d].path);
  }
  for (const auto& [path, o] : r.outputs) {
    if (holds_break(path)) continue;
    put_line(out, "# rerun output: size ", o.size, ", bytes ", o.bytes, ", path ", path);
  }
}

// The text of `line` after `prefix`, when it starts with it.
bool after(std::string_view line, std::string_view prefix, std::string_view* rest) {
  if (!line.starts_with(prefix)) return false;
  *rest = line.substr(prefix.size());
  return true;
}

FrameRect scan_rect(RecordScan* s) {
  FrameRect r;
  r.x = record_scan_int32(s);
  record_scan_words(s, ",");
  r.y = record_scan_int32(s);
  record_scan_words(s, ",");
  r.w = record_scan_int32(s);
  record_scan_words(s, "x");
  r.h = record_scan_int32(s);
  return r;
}

bool read_frame(std::string_view rest, FrameRecord* f) {
  RecordScan s{rest};
  record_scan_words(&s, "input ");
  f->input = record_scan_int32(&s);
  record_scan_words(&s, ", source ");
  f->source = scan_rect(&s);
  record_scan_words(&s, ", box ");
  f->box = scan_rect(&s);
  record_scan_words(&s, ", duration ");
  f->duration_ms = record_scan_int32(&s);
  record_scan_words(&s, ", pixels ");
  f->pixels = record_scan_hash(&s);
  record_scan_words(&s, ", name ");
  f->name = record_scan_rest(&s);
  return s.ok;
}

bool read_data(std::string_view rest, RunRecords* r) {
  DataRecord d;
  RecordScan s{rest};
  const uint64_t index = record_scan_index(&s);
  record_scan_words(&s, ": key ");
  d.key = record_scan_hash(&s);
  record_scan_words(&s, ", files ");
  d.files = record_scan_int32(&s);
  record_scan_words(&s, ", path ");
  if (!s.ok || index != r->data.size() || d.files < 0) return false;
  d.path = record_scan_rest(&s);
  r->data.push_back(std::move(d));
  return true;
}

// The standing line's key; its seal is the list's, which standing_run.h checks on the text.
bool read_standing(std::string_view rest, RunRecords* r) {
  RecordScan s{rest};
  const PixelHash key = record_scan_hash(&s);
  record_scan_words(&s, ", seal ");
  record_scan_hash(&s);
  if (!s.ok || !record_scan_rest(&s).empty()) return false;
  r->standing = key;
  return true;
}

bool read_output(std::string_view rest, RunRecords* r) {
  OutputRecord o;
  RecordScan s{rest};
  record_scan_words(&s, "size ");
  o.size = record_scan_int64(&s);
  record_scan_words(&s, ", bytes ");
  o.bytes = record_scan_hash(&s);
  record_scan_words(&s, ", path ");
  if (!s.ok) return false;
  r->outputs.insert_or_assign(std::string(record_scan_rest(&s)), o);
  return true;
}

// What follows the colours is not read: the line was always taken up to them.
bool read_sheet(std::string_view rest, RunRecords* r) {
  SheetRecord sheet;
  RecordScan s{rest};
  const uint64_t index = record_scan_index(&s);
  record_scan_words(&s, ": pixels ");
  sheet.pixels = record_scan_hash(&s);
  record_scan_words(&s, ", colours ");
  sheet.colors = record_scan_int64(&s);
  if (!s.ok || index != r->sheets.size()) return false;
  r->sheets.push_back(sheet);
  return true;
}

bool read_input(std::string_view rest, RunRecords* r) {
  InputRecord input;
  RecordScan s{rest};
  const uint64_t index = record_scan_index(&s);
  record_scan_words(&s, ": size ");
  input.stamp.size = record_scan_int64(&s);
  record_scan_words(&s, ", mtime ");
  input.stamp.mtime_ns = record_scan_int64(&s);
  record_scan_words(&s, ", name ");
  if (!s.ok || index != r->inputs.size()) return false;
  input.name = record_scan_rest(&s);
  r->inputs.push_back(std::move(input));
  return true;
}

// Reads one "# rerun " line into *r, `line` its text after those words; false when it is not
// whole. The frames' lines, the most, come first.
bool read_record(std::string_view line, RunRecords* r) {
  std::string_view rest;
  if (after(line, "frame: ", &rest)) return read_frame(rest, &r->frames.emplace_back());
  if (after(line, "input ", &rest)) return read_input(rest, r);
  if (after(line, "frames: ", &rest)) return r->frame_options = rest, true;
  if (after(line, "sheets: ", &rest)) return r->sheet_options = rest, true;
  if (after(line, "comment: ", &rest)) {
    std::string comment;
    if (rest == "none") return true;
    if (!unhex(std::string(rest), &comment)) return false;
    r->comment = comment;
    return true;
  }
  if (after(line, "sheet ", &rest)) return read_sheet(rest, r);
  if (after(line, "data ", &rest)) return read_data(rest, r);
  if (after(line, "standing: key ", &rest)) return read_standing(rest, r);
  if (after(line, "output: ", &rest)) return read_output(rest, r);
  return true;
}

// Reads one header line into *r, the paths of "# input N:" lines into *paths; false for a
// records line that is not whole.
bool read_line(std::string_view line, RunRecords* r, std::vector<std::string_view>* paths) {
  std::string_view rest;
  if (after(line, "# input ", &rest)) {
    const size_t colon = rest.find(": ");
    if (colon != std::string_view::npos) paths->push_back(rest.substr(colon + 2));
    return true;
  }
  if (!after(line, "# rerun ", &rest)) return true;
  // The program writes no carriage return into a records line (names and paths that hold one
  // are left out): a line that holds one was edited, and the records are not whole.
  return rest.find('\r') == std::string_view::npos && read_record(rest, r);
}

}  // namespace

size_t write_records_room(const RunRecords& r) {
  size_t room = 200 + r.frame_options.size() + r.sheet_options.size();
  if (r.comment) room += 2 * r.comment->size();
  for (const InputRecord& input : r.inputs) room += 100 + input.name.size();
  for (const FrameRecord& f : r.frames) room += 200 + f.name.size();
  for (const auto& [path, o] : r.outputs) room += 100 + path.size();
  for (const DataRecord& d : r.data) room += 100 + d.path.size();
  return room + 100 * r.sheets.size() + 100;  // the standing line
}

std::string write_records_text(const RunRecords& r) {
  std::string text;
  text.reserve(write_records_room(r));
  write_lines(r, &text);
  return text;
}

void write_records_append(const RunRecords& r, ByteBuffer* out) {
  write_lines(r, out);
}

bool write_read_records(std::string_view text, RunRecords* records) {
  *records = RunRecords{};
  bool found = false;
  std::vector<std::string_view> paths;
  size_t at = 0;
  while (at < text.size() && text[at] == '#') {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    at = end + 1;
    if (line == kRecordsLine) {
      // The "# input N:" lines come first: as many inputs, and about as many frames, follow.
      found = true;
      records->inputs.reserve(paths.size());
      records->frames.reserve(paths.size());
    }
    if (!read_line(line, records, &paths)) found = false, at = text.size();
  }
  if (paths.size() != records->inputs.size()) found = false;
  for (size_t i = 0; found && i < paths.size(); ++i) records->inputs[i].path = paths[i];
  if (!found) *records = RunRecords{};
  return found;
}
