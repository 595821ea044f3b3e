#include "pack/write/pack_list.h"

#include <cstdlib>
#include <cstring>

#include "sheet/area_list.h"

namespace {

constexpr char kFirstLine[] = "# tavrolin-pack ";
constexpr char kPackingPrefix[] = "# packing: ";

std::string number(int64_t v) {
  return std::to_string(v);
}

// The tavrolin command that rebuilds the sheets from this list; the inputs follow it.
std::string rebuild_command(const WriteOptions& c) {
  std::string line = "tavrolin -e";
  if (c.truecolor || !c.exact_palette.empty()) line += " -t";
  if (!c.palette.empty()) line += " -f " + write_shell_word(c.palette);
  if (!c.replace.empty()) line += " -r " + write_shell_word(c.replace);
  if (!c.variant.empty()) line += " -p " + write_shell_word(c.variant);
  return line + " " + write_shell_word(c.list.empty() ? "LIST" : c.list) + " " +
         write_shell_word(c.sheet);
}

std::string row_text(const SheetRow& row, const std::vector<Frame>& frames) {
  if (row.sizing) {
    // Erasing where input 0's first pixel shows, on a pixel no frame covers: nothing changes,
    // and the sheet reaches the far corner.
    return "1,1,0,0," + number(row.dst_x) + "," + number(row.dst_y) + ",0,e," +
           (row.sheet ? number(row.sheet) : "") + "\n";
  }
  const Frame& f = frames[size_t(row.frame)];
  std::string text = number(row.w) + "," + number(row.h) + "," +
                     number(int64_t{f.source.x} + f.box.x + row.x) + "," +
                     number(int64_t{f.source.y} + f.box.y + row.y) + "," + number(row.dst_x) + "," +
                     number(row.dst_y) + "," + number(f.input) + "," + (row.rotate ? "r" : "") +
                     "," + (row.sheet ? number(row.sheet) : "");
  if (row.named) text += "," + f.name;
  return text + "\n";
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The text after the ninth comma of a row, or none.
bool tenth_field(const std::string& line, std::string* field) {
  size_t at = 0;
  for (int comma = 0; comma < 9; ++comma) {
    at = line.find(',', at);
    if (at == std::string::npos) return false;
    ++at;
  }
  *field = line.substr(at);
  return true;
}

bool is_row(const std::string& line) {
  const size_t first = line.find_first_not_of(" \t");
  return first != std::string::npos && line[first] != '#';
}

}  // namespace

std::string write_shell_word(const std::string& word) {
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789_./,:=+-@%") == std::string::npos;
  if (plain) return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string write_packing_line(const WriteOptions& c) {
  std::string line = "max-size " + number(c.max_w) + "x" + number(c.max_h) + ", padding " +
                     number(c.padding) + ", border " + number(c.border) + ", extrude " +
                     number(c.extrude);
  if (c.trim) line += ", trim";
  if (c.rotate) line += ", rotate";
  if (c.pot) line += ", pot";
  if (!c.variant.empty()) line += ", variant corner";
  for (const GridSpec& g : c.grids) {
    line += ", grid " + number(g.w) + "x" + number(g.h) + (g.path.empty() ? "" : ":" + g.path);
  }
  return line;
}

std::string write_list_text(const WriteOptions& command, const std::vector<InputFile>& inputs,
                            const std::vector<Frame>& frames, const SheetRows& rows) {
  std::string text = std::string(kFirstLine) + command.version + "\n";
  text += kPackingPrefix + write_packing_line(command) + "\n";
  text += command.exact_palette.empty()
              ? "# The sheets are rebuilt by this command, the inputs after it in their order:\n"
              : "# The sheets' colours before --exact-palette maps them are rebuilt by this "
                "command, the inputs after it in their order:\n";
  text += "# " + rebuild_command(command) + "\n";
  for (size_t i = 0; i < inputs.size(); ++i) {
    text += "# input " + number(int64_t(i)) + ": " + inputs[i].path + "\n";
  }
  for (const SheetRow& row : rows.rows) text += row_text(row, frames);
  return text;
}

ListUse write_read_list(const std::string& text, const std::string& packing_line,
                        std::map<std::string, ListedPlace>* places) {
  const std::vector<std::string> lines = lines_of(text);
  if (lines.size() < 2 || lines[0].rfind(kFirstLine, 0) != 0) return ListUse::kNotOurs;
  if (lines[1] != kPackingPrefix + packing_line) return ListUse::kOptionsChanged;
  AreaList list;
  if (csv_parse(text.data(), text.size(), 1, 1, &list).error != CsvError::kNone) {
    return ListUse::kNotOurs;
  }
  // The reader's rows are the list's row lines, in order.
  int32_t row = 0;
  for (const std::string& line : lines) {
    if (!is_row(line)) continue;
    std::string name;
    if (row < list.areas.count && tenth_field(line, &name) && !name.empty()) {
      const Area& a = list.areas.items[row];
      const char* suffix = list.outputs.items[a.outidx].suffix;
      ListedPlace place;
      place.sheet = suffix[0] ? std::atoi(suffix) : 0;
      place.x = a.dstx, place.y = a.dsty, place.w = a.width, place.h = a.height;
      place.rotated = std::strcmp(a.operators, "r") == 0;
      places->emplace(name, place);
    }
    ++row;
  }
  area_list_free(&list);
  return ListUse::kPlaces;
}
