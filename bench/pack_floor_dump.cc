// The dumps of pack_floor_dump.h: read from a run's area list and sheets, written, read back.
#include "pack_floor_dump.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

namespace fs = std::filesystem;

// Turns a run's area list and its indexed PNG sheets into a folder of plain files, and loads one
// sheet's dump back. floor_dump drives the saving: the list's header gives the input paths, the
// list's rows are then resolved against those paths into inputs per sheet, and each PNG is decoded
// and written beside its inputs. The paths must come first, because a row names an input only by
// its position among them. write_dump and read_dump share one byte layout, so a change to either
// needs the same change in the other.
bool read_file(const std::string& path, std::vector<uint8_t>* bytes) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  bytes->clear();
  uint8_t chunk[65536];
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
    bytes->insert(bytes->end(), chunk, chunk + got);
  }
  return std::fclose(file) == 0;
}

std::vector<std::string> read_lines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

namespace {

bool write_lines(const fs::path& path, const std::vector<std::string>& lines) {
  std::ofstream out(path);
  for (const std::string& line : lines) out << line << '\n';
  return bool(out);
}

// The inputs that the area list's header names ("# input N: PATH"), in their order.
std::vector<std::string> listed_inputs(const std::string& list) {
  std::vector<std::string> inputs;
  for (const std::string& line : read_lines(list)) {
    if (!line.starts_with("# input ")) continue;
    // The first ": " ends the number, so a later one stays in the path: "# input 0: a: b.png"
    // gives "a: b.png". The number itself is not read; rows find an input by its position here.
    const size_t colon = line.find(": ");
    if (colon != std::string::npos) inputs.push_back(line.substr(colon + 2));
  }
  return inputs;
}

// The comma-separated fields of an area list's row.
std::vector<std::string> fields(const std::string& line) {
  // Starting with one empty field keeps out.back() valid and preserves empty fields: "a,,b" gives
  // "a", "" and "b".
  std::vector<std::string> out(1);
  for (const char c : line) {
    if (c == ',') {
      out.emplace_back();
    } else if (c != '\r') {
      out.back() += c;
    }
  }
  return out;
}

// For each output the area list's header names ("# output: PATH", the sheets first, in their
// order) by its file name, the inputs its rows draw ("input" is the seventh field, the output
// the ninth, empty for the first), each once, in the order of their first row.
std::map<std::string, std::vector<std::string>> sheet_inputs(
    const std::string& list, const std::vector<std::string>& inputs) {
  // These three grow together, one element per output line, so one output number indexes them all.
  std::vector<std::string> outputs;
  std::vector<std::vector<std::string>> drawn;
  std::vector<std::set<long>> seen;
  for (const std::string& line : read_lines(list)) {
    if (line.starts_with("# output: ")) {
      outputs.push_back(fs::path(line.substr(10)).filename());
      drawn.emplace_back();
      seen.emplace_back();
    }
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = fields(line);
    if (f.size() < 9 || f[6].empty()) continue;
    const long input = std::atol(f[6].c_str());
    // A negative number turns into a huge size_t here, so the range check below drops that row as
    // well.
    const size_t output = f[8].empty() ? 0 : size_t(std::atol(f[8].c_str()));
    if (output >= drawn.size() || input < 0 || size_t(input) >= inputs.size()) continue;
    // insert reports true only for a new number, so rows with inputs 4, 2, 4 leave inputs 4 and 2,
    // in that order.
    if (seen[output].insert(input).second) drawn[output].push_back(inputs[size_t(input)]);
  }
  std::map<std::string, std::vector<std::string>> by_name;
  for (size_t k = 0; k < outputs.size(); ++k) by_name[outputs[k]] = drawn[k];
  return by_name;
}

// The palette and indexes of an 8-bit palette PNG (a sheet of tavrolin-pack).
bool read_indexed_png(const std::string& path, IndexedSheet* sheet) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports a decoding error by jumping back here, which ends the process with status 2
  // instead of returning false.
  if (setjmp(png_jmpbuf(png))) std::exit(2);
  png_init_io(png, file);
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  std::fclose(file);
  // Both pointers will refer to memory that libpng owns, so the colours are copied out before the
  // structs are destroyed.
  png_colorp plte = nullptr;
  png_bytep trns = nullptr;
  int count = 0, alphas = 0;
  const bool indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE &&
                       png_get_bit_depth(png, info) == 8 && png_get_PLTE(png, info, &plte, &count);
  if (indexed) {
    png_get_tRNS(png, info, &trns, &alphas, nullptr);
    sheet->width = png_get_image_width(png, info);
    sheet->height = png_get_image_height(png, info);
    sheet->palette.clear();
    for (int i = 0; i < count; ++i) {
      // The transparency chunk may be shorter than the palette, and entries past its end are
      // opaque: with 2 alphas for 3 colours, the third gets 255.
      const uint32_t alpha = i < alphas ? trns[i] : 255;
      // Red goes in the lowest byte, so opaque pure red is 0xFF0000FF.
      sheet->palette.push_back(plte[i].red | plte[i].green << 8 | plte[i].blue << 16 | alpha << 24);
    }
    png_bytepp rows = png_get_rows(png, info);
    sheet->indexes.clear();
    for (uint32_t y = 0; y < sheet->height; ++y) {
      sheet->indexes.insert(sheet->indexes.end(), rows[y], rows[y] + sheet->width);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return indexed;
}

bool write_dump(const fs::path& path, const IndexedSheet& sheet) {
  std::vector<uint8_t> head;
  for (const uint32_t v : {sheet.width, sheet.height}) {
    for (int shift = 0; shift < 32; shift += 8) head.push_back(uint8_t(v >> shift));
  }
  // A full palette of 256 needs the second byte: it is stored as 0, 1.
  head.push_back(uint8_t(sheet.palette.size()));
  head.push_back(uint8_t(sheet.palette.size() >> 8));
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  bool ok = std::fwrite(head.data(), 1, head.size(), out) == head.size();
  ok =
      ok && std::fwrite(sheet.palette.data(), 4, sheet.palette.size(), out) == sheet.palette.size();
  ok =
      ok && std::fwrite(sheet.indexes.data(), 1, sheet.indexes.size(), out) == sheet.indexes.size();
  // fclose comes first so that the file is closed even after a failed write, and a failure while
  // flushing counts too.
  return std::fclose(out) == 0 && ok;
}

}  // namespace

int floor_dump(const fs::path& dumps, const std::string& list, char** sheets, int count) {
  fs::create_directories(dumps);
  const std::vector<std::string> inputs = listed_inputs(list);
  if (inputs.empty() || !write_lines(dumps / "inputs", inputs)) return 2;
  const std::map<std::string, std::vector<std::string>> drawn = sheet_inputs(list, inputs);
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    IndexedSheet sheet;
    const std::string name = fs::path(sheets[i]).filename();
    const auto inputs_of = drawn.find(name);
    // The order matters: nothing is written for a sheet that was not decoded, and inputs_of is
    // compared with end() before it is dereferenced.
    if (!read_indexed_png(sheets[i], &sheet) || !write_dump(dumps / (name + ".idx"), sheet) ||
        inputs_of == drawn.end() || !write_lines(dumps / (name + ".inputs"), inputs_of->second)) {
      std::fprintf(stderr, "pack_floor: %s: not an indexed sheet of the list that can be saved\n",
                   sheets[i]);
      return 2;
    }
    names.push_back(name);
  }
  // The list of names is written last, once every sheet has been saved; an earlier failure returns
  // without writing it.
  return write_lines(dumps / "sheets", names) ? 0 : 2;
}

bool read_dump(const fs::path& path, IndexedSheet* sheet) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  uint8_t head[10];
  bool ok = std::fread(head, 1, sizeof head, file) == sizeof head;
  auto word = [&](int at) {
    // The top byte is widened before its shift because, as an int, a value of 128 or more would
    // reach the sign bit.
    return uint32_t(head[at] | head[at + 1] << 8 | head[at + 2] << 16 |
                    uint32_t(head[at + 3]) << 24);
  };
  // A short header gives zero sizes, so the resizes below leave an empty sheet.
  sheet->width = ok ? word(0) : 0;
  sheet->height = ok ? word(4) : 0;
  sheet->palette.resize(ok ? size_t(head[8] | head[9] << 8) : 0);
  // Widening the width first makes the product a size_t, not a 32-bit value that could wrap.
  sheet->indexes.resize(size_t(sheet->width) * sheet->height);
  // An index is one byte, so a palette above 256 entries is refused. The palette must be read
  // before the indexes, as they follow it in the file.
  ok = ok && sheet->palette.size() <= 256 &&
       std::fread(sheet->palette.data(), 4, sheet->palette.size(), file) == sheet->palette.size() &&
       std::fread(sheet->indexes.data(), 1, sheet->indexes.size(), file) == sheet->indexes.size();
  std::fclose(file);
  return ok;
}
