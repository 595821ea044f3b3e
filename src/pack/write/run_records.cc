#include "pack/write/run_records.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

constexpr char kRecordsLine[] = "# rerun records 1";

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

std::string rect_text(const FrameRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "x" +
         std::to_string(r.h);
}

bool holds_break(const std::string& s) {
  return s.find_first_of("\r\n") != std::string::npos;
}

std::string frame_line(const FrameRecord& f) {
  return "# rerun frame: input " + std::to_string(f.input) + ", source " + rect_text(f.source) +
         ", box " + rect_text(f.box) + ", duration " + std::to_string(f.duration_ms) + ", pixels " +
         frames_hash_text(f.pixels) + ", name " + f.name + "\n";
}

// The text of `line` after `prefix`, when it starts with it.
bool after(const std::string& line, const char* prefix, std::string* rest) {
  if (line.rfind(prefix, 0) != 0) return false;
  *rest = line.substr(std::strlen(prefix));
  return true;
}

bool read_frame(const std::string& rest, FrameRecord* f) {
  char hash[33] = {};
  int consumed = 0;
  const int got = std::sscanf(
      rest.c_str(),
      "input %" SCNd32 ", source %" SCNd32 ",%" SCNd32 ",%" SCNd32 "x%" SCNd32 ", box %" SCNd32
      ",%" SCNd32 ",%" SCNd32 "x%" SCNd32 ", duration %" SCNd32 ", pixels %32[0-9a-f], name %n",
      &f->input, &f->source.x, &f->source.y, &f->source.w, &f->source.h, &f->box.x, &f->box.y,
      &f->box.w, &f->box.h, &f->duration_ms, hash, &consumed);
  if (got != 11 || consumed == 0) return false;
  f->name = rest.substr(size_t(consumed));
  return frames_hash_parse(hash, &f->pixels);
}

bool read_output(const std::string& rest, RunRecords* r) {
  OutputRecord o;
  char hash[33] = {};
  int consumed = 0;
  if (std::sscanf(rest.c_str(), "size %" SCNd64 ", bytes %32[0-9a-f], path %n", &o.size, hash,
                  &consumed) != 2 ||
      consumed == 0 || !frames_hash_parse(hash, &o.bytes)) {
    return false;
  }
  r->outputs[rest.substr(size_t(consumed))] = o;
  return true;
}

bool read_sheet(const std::string& rest, RunRecords* r) {
  SheetRecord s;
  char hash[33] = {};
  size_t index = 0;
  if (std::sscanf(rest.c_str(), "%zu: pixels %32[0-9a-f], colours %" SCNd64, &index, hash,
                  &s.colors) != 3 ||
      index != r->sheets.size() || !frames_hash_parse(hash, &s.pixels)) {
    return false;
  }
  r->sheets.push_back(s);
  return true;
}

bool read_data(const std::string& rest, RunRecords* r) {
  DataRecord d;
  char hash[33] = {};
  size_t index = 0;
  int consumed = 0;
  if (std::sscanf(rest.c_str(), "%zu: key %32[0-9a-f], files %" SCNd32 ", path %n", &index, hash,
                  &d.files, &consumed) != 3 ||
      consumed == 0 || index != r->data.size() || d.files < 0 || !frames_hash_parse(hash, &d.key)) {
    return false;
  }
  d.path = rest.substr(size_t(consumed));
  r->data.push_back(std::move(d));
  return true;
}

bool read_input(const std::string& rest, RunRecords* r) {
  InputRecord input;
  size_t index = 0;
  int consumed = 0;
  if (std::sscanf(rest.c_str(), "%zu: size %" SCNd64 ", mtime %" SCNd64 ", name %n", &index,
                  &input.stamp.size, &input.stamp.mtime_ns, &consumed) != 3 ||
      consumed == 0 || index != r->inputs.size()) {
    return false;
  }
  input.name = rest.substr(size_t(consumed));
  r->inputs.push_back(std::move(input));
  return true;
}

// The standing line's key; its seal is the list's, which standing_run.h checks on the text.
bool read_standing(const std::string& rest, RunRecords* r) {
  const size_t digits = 32;
  PixelHash key;
  if (rest.size() != 2 * digits + 7 || rest.compare(digits, 7, ", seal ") != 0 ||
      !frames_hash_parse(rest.substr(0, digits), &key)) {
    return false;
  }
  r->standing = key;
  return true;
}

// Reads one header line into *r, the paths of "# input N:" lines into *paths; false for a
// records line that is not whole.
bool read_line(const std::string& line, RunRecords* r, std::vector<std::string>* paths) {
  std::string rest;
  if (after(line, "# input ", &rest)) {
    const size_t colon = rest.find(": ");
    if (colon != std::string::npos) paths->push_back(rest.substr(colon + 2));
    return true;
  }
  if (after(line, "# rerun standing: key ", &rest)) return read_standing(rest, r);
  if (after(line, "# rerun frames: ", &rest)) return r->frame_options = rest, true;
  if (after(line, "# rerun sheets: ", &rest)) return r->sheet_options = rest, true;
  if (after(line, "# rerun comment: ", &rest)) {
    std::string comment;
    if (rest == "none") return true;
    if (!unhex(rest, &comment)) return false;
    r->comment = comment;
    return true;
  }
  if (after(line, "# rerun input ", &rest)) return read_input(rest, r);
  if (after(line, "# rerun frame: ", &rest)) {
    FrameRecord f;
    if (!read_frame(rest, &f)) return false;
    r->frames.push_back(std::move(f));
    return true;
  }
  if (after(line, "# rerun sheet ", &rest)) return read_sheet(rest, r);
  if (after(line, "# rerun data ", &rest)) return read_data(rest, r);
  if (after(line, "# rerun output: ", &rest)) return read_output(rest, r);
  return true;
}

}  // namespace

std::string write_records_text(const RunRecords& r) {
  std::string text = std::string(kRecordsLine) + "\n";
  if (r.standing) {
    text += "# rerun standing: key " + frames_hash_text(*r.standing) + ", seal " +
            std::string(32, '0') + "\n";
  }
  text += "# rerun frames: " + r.frame_options + "\n";
  text += "# rerun sheets: " + r.sheet_options + "\n";
  text += "# rerun comment: " + (r.comment ? hex_of(*r.comment) : std::string("none")) + "\n";
  for (size_t i = 0; i < r.inputs.size(); ++i) {
    const InputRecord& input = r.inputs[i];
    text += "# rerun input " + std::to_string(i) + ": size " + std::to_string(input.stamp.size) +
            ", mtime " + std::to_string(input.stamp.mtime_ns) + ", name " + input.name + "\n";
  }
  for (const FrameRecord& f : r.frames) {
    if (!holds_break(f.name)) text += frame_line(f);
  }
  for (size_t s = 0; s < r.sheets.size(); ++s) {
    text += "# rerun sheet " + std::to_string(s) + ": pixels " +
            frames_hash_text(r.sheets[s].pixels) + ", colours " +
            std::to_string(r.sheets[s].colors) + "\n";
  }
  for (size_t d = 0; d < r.data.size() && !holds_break(r.data[d].path); ++d) {
    text += "# rerun data " + std::to_string(d) + ": key " + frames_hash_text(r.data[d].key) +
            ", files " + std::to_string(r.data[d].files) + ", path " + r.data[d].path + "\n";
  }
  for (const auto& [path, o] : r.outputs) {
    if (holds_break(path)) continue;
    text += "# rerun output: size " + std::to_string(o.size) + ", bytes " +
            frames_hash_text(o.bytes) + ", path " + path + "\n";
  }
  return text;
}

bool write_read_records(const std::string& text, RunRecords* records) {
  *records = RunRecords{};
  bool found = false;
  std::vector<std::string> paths;
  size_t at = 0;
  while (at < text.size() && text[at] == '#') {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    at = end + 1;
    if (line == kRecordsLine) found = true;
    if (!read_line(line, records, &paths)) found = false, at = text.size();
  }
  if (paths.size() != records->inputs.size()) found = false;
  for (size_t i = 0; found && i < paths.size(); ++i) records->inputs[i].path = paths[i];
  if (!found) *records = RunRecords{};
  return found;
}
