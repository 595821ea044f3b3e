#include "pack/write/pack_list.h"

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_buffer.h"
#include "base/number_scan.h"
#include "sheet/area_list.h"

namespace {

constexpr char kFirstLine[] = "# tavrolin-pack ";
constexpr char kPackingPrefix[] = "# packing: ";
constexpr char kOutputPrefix[] = "# output: ";

std::string number(int64_t v) {
  return std::to_string(v);
}

// Whether the sheets' bytes are tavrolin's own: quantised as it does, or RGBA, the pixels not
// changed after drawing, and compressed as libpng does (fast and best keep only the pixels).
bool rebuilt_byte_for_byte(const WriteOptions& c) {
  return (c.truecolor || write_quantised(c)) && !c.bleed && !c.premultiplied &&
         c.compress == SheetCompression::kDefault;
}

// What the command after it rebuilds of the sheets.
std::string rebuild_line(const WriteOptions& c) {
  if (!c.exact_palette.empty()) {
    return "The sheets' colours before --exact-palette maps them are rebuilt by this command, "
           "the inputs after it in their order:";
  }
  if (c.bleed || c.premultiplied) {
    return std::string("The sheets cannot be rebuilt from this list after ") +
           (c.bleed ? "--bleed" : "--premultiply") +
           "; this command draws them without it, in RGBA, the inputs after it in their order:";
  }
  if (!rebuilt_byte_for_byte(c)) {
    return "The sheets' pixels, not their bytes, are rebuilt by this command, the inputs after "
           "it in their order:";
  }
  return "The sheets are rebuilt by this command, the inputs after it in their order:";
}

// The tavrolin command that rebuilds the sheets from this list (as rebuild_line says); the
// inputs follow it.
std::string rebuild_command(const WriteOptions& c) {
  std::string line = "tavrolin -e";
  if (!write_quantised(c) || c.bleed || c.premultiplied) line += " -t";
  if (!c.palette.empty()) line += " -f " + write_shell_word(c.palette);
  if (!c.replace.empty()) line += " -r " + write_shell_word(c.replace);
  if (!c.variant.empty()) line += " -p " + write_shell_word(c.variant);
  return line + " " + write_shell_word(c.list.empty() ? "LIST" : c.list) + " " +
         write_shell_word(c.sheet);
}

// Appends `v` in decimal to *text.
void append_number(std::string* text, int64_t v) {
  char digits[20];  // INT64_MIN's
  text->append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
}

// The list's text as it is made, released however the making ends.
struct ListBuffer {
  ByteBuffer bytes;
  ~ListBuffer() { buffer_free(&bytes); }
};

void write_row(ByteBuffer* out, const SheetRow& row, const std::vector<Frame>& frames) {
  char digits[12];
  const std::string_view suffix(
      digits, row.sheet
                  ? size_t(std::to_chars(digits, digits + sizeof digits, row.sheet).ptr - digits)
                  : 0);
  Area area{};
  area.dstx = row.dst_x, area.dsty = row.dst_y;
  if (row.sizing) {
    // Erasing where input 0's first pixel shows, on a pixel no frame covers: nothing changes,
    // and the sheet reaches the far corner.
    area.width = 1, area.height = 1;
    area.operators[0] = 'e';
    csv_write_row(out, area, suffix);
    return;
  }
  const Frame& f = frames[size_t(row.frame)];
  area.width = row.w, area.height = row.h;
  // Inside a decoded image, whose sides stay far below 2^31.
  area.srcx = f.source.x + f.box.x + row.x, area.srcy = f.source.y + f.box.y + row.y;
  area.inputidx = f.input;
  if (row.rotate) area.operators[0] = 'r';
  const std::string_view name = f.name;
  csv_write_row(out, area, suffix, row.named ? &name : nullptr);
}

// Room for the whole list, so that it is made without growing (a row takes at most 100 bytes
// besides its name).
size_t list_room(const std::vector<InputFile>& inputs, const std::vector<Frame>& frames,
                 const SheetRows& rows, const std::vector<std::string>& outputs, size_t records) {
  size_t room = 4096 + records;
  for (const InputFile& input : inputs) room += 32 + input.path.size();
  for (const std::string& path : outputs) room += 16 + path.size();
  for (const SheetRow& row : rows.rows) {
    room += 100 + (row.named ? frames[size_t(row.frame)].name.size() : 0);
  }
  return room;
}

// The list as write_list_text_recorded makes it, into *out.
void write_list(const WriteOptions& command, const std::vector<InputFile>& inputs,
                const std::vector<Frame>& frames, const SheetRows& rows,
                const std::vector<std::string>& outputs, const RunRecords* records,
                ByteBuffer* out) {
  const size_t records_room = records ? write_records_room(*records) : 0;
  buffer_reserve(out, list_room(inputs, frames, rows, outputs, records_room));
  csv_write_comment(out, std::string(kFirstLine + 2) + command.version);
  csv_write_comment(out, kPackingPrefix + 2 + write_packing_line(command));
  csv_write_comment(out, rebuild_line(command));
  csv_write_comment(out, rebuild_command(command));
  std::string line;
  for (size_t i = 0; i < inputs.size(); ++i) {
    line.assign("input ");
    append_number(&line, int64_t(i));
    line.append(": ").append(inputs[i].path);
    csv_write_comment(out, line);
  }
  for (const std::string& path : outputs) {
    if (path.find_first_of("\r\n") == std::string::npos) {
      csv_write_comment(out, kOutputPrefix + 2 + path);
    }
  }
  if (records) write_records_append(*records, out);
  for (const SheetRow& row : rows.rows) write_row(out, row, frames);
}

// The line at *at without its line feed and a carriage return before it; moves *at past it.
// False when *at is at the end of the text.
bool take_line(std::string_view text, size_t* at, std::string_view* line) {
  if (*at >= text.size()) return false;
  size_t end = text.find('\n', *at);
  if (end == std::string_view::npos) end = text.size();
  *line = text.substr(*at, end - *at);
  if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
  *at = end + 1;
  return true;
}

// The sheet a suffix names as pack_list_text writes it: none for sheet 0, else its number
// without leading zeros. False for any other suffix, which is another image to tavrolin.
bool sheet_of(const char* suffix, int32_t* sheet) {
  const size_t length = std::strlen(suffix);
  if (length == 0) {
    *sheet = 0;
    return true;
  }
  for (size_t i = 0; i < length; ++i) {
    if (!is_decimal_digit(suffix[i])) return false;
  }
  const ScannedNumber n = scan_decimal(suffix, length, 0, uint64_t{INT32_MAX} + 1);
  if (suffix[0] == '0' || n.magnitude > INT32_MAX) return false;
  *sheet = int32_t(n.magnitude);
  return true;
}

// The place a named row gives, when it is a row as pack_list_text writes them: its frame
// drawn as it is or turned once.
bool listed_place(const AreaList& list, const Area& a, ListedPlace* place) {
  const bool rotated = std::strcmp(a.operators, "r") == 0;
  if (!rotated && a.operators[0] != '\0') return false;
  if (!sheet_of(list.outputs.items[a.outidx].suffix, &place->sheet)) return false;
  place->x = a.dstx, place->y = a.dsty, place->w = a.width, place->h = a.height;
  place->rotated = rotated;
  return true;
}

// Reads the earlier list's places, as write_read_list does once its header is ours.
Status read_places(std::string_view text, std::map<std::string, ListedPlace>* places,
                   ListUse* use) {
  AreaList list;
  Table<CsvName> names;
  const Status read = csv_parse(text.data(), text.size(), 1, 1, &list, &names);
  if (read.kind == StatusKind::kNoMemory) return read;
  if (!read.ok()) {
    *use = ListUse::kNotOurs;
    return status_ok();
  }
  for (int32_t row = 0; row < list.areas.count; ++row) {
    const CsvName& name = names.items[row];
    ListedPlace place;
    if (name.present && name.length > 0 && listed_place(list, list.areas.items[row], &place)) {
      places->emplace(text.substr(name.offset, name.length), place);
    }
  }
  table_free(names);
  area_list_free(&list);
  *use = ListUse::kPlaces;
  return status_ok();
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

Status write_list_text(const WriteOptions& command, const std::vector<InputFile>& inputs,
                       const std::vector<Frame>& frames, const SheetRows& rows,
                       const std::vector<std::string>& outputs, std::string* text) {
  return write_list_text_recorded(command, inputs, frames, rows, outputs, nullptr, text);
}

Status write_list_text_recorded(const WriteOptions& command, const std::vector<InputFile>& inputs,
                                const std::vector<Frame>& frames, const SheetRows& rows,
                                const std::vector<std::string>& outputs, const RunRecords* records,
                                std::string* text) {
  ListBuffer list;
  write_list(command, inputs, frames, rows, outputs, records, &list.bytes);
  if (list.bytes.out_of_memory) return status_no_memory();
  text->assign(reinterpret_cast<const char*>(list.bytes.data), list.bytes.size);
  return status_ok();
}

std::vector<std::string> write_listed_outputs(std::string_view text) {
  std::vector<std::string> outputs;
  size_t at = 0;
  std::string_view line;
  if (!take_line(text, &at, &line) || !line.starts_with(kFirstLine)) return outputs;
  while (take_line(text, &at, &line) && line.starts_with('#')) {
    if (line.starts_with(kOutputPrefix)) outputs.emplace_back(line.substr(strlen(kOutputPrefix)));
  }
  return outputs;
}

Status write_read_list(std::string_view text, std::string_view packing_line,
                       std::map<std::string, ListedPlace>* places, ListUse* use) {
  size_t at = 0;
  std::string_view first, second;
  *use = ListUse::kNotOurs;
  if (!take_line(text, &at, &first) || !take_line(text, &at, &second) ||
      !first.starts_with(kFirstLine)) {
    return status_ok();
  }
  if (!second.starts_with(kPackingPrefix) ||
      second.substr(std::strlen(kPackingPrefix)) != packing_line) {
    *use = ListUse::kOptionsChanged;
    return status_ok();
  }
  return read_places(text, places, use);
}
