// The floor of a tavrolin-pack run: the library work that its outputs cannot be made without,
// and nothing else. It decodes every input once with stb_image, as tavrolin-pack must, and
// writes every sheet with libpng at tavrolin-pack's settings (level 9, no filter) from the
// palette and indexes of the sheet tavrolin-pack wrote, saved beforehand: so zlib compresses
// the very bytes tavrolin-pack compresses, and the difference between the two runs is
// tavrolin-pack's own work (trimming, finding repeats, packing, drawing, the palette, the area
// list and the data files).
//
//   pack_floor --dump <dumps> <list> <sheet>...   saves the inputs that the area list names
//                                                 and the palette and indexes of each sheet
//   pack_floor <dumps> <folder>                   the floor: decodes the inputs, writes the
//                                                 sheets into the folder under their names
//   pack_floor --same-idat <png> <png>            whether the two files' IDAT bytes are equal
//
// Run it from the folder that tavrolin-pack ran in: the list names the inputs as it opened
// them. A dump is the sheet's width and height (four bytes each), its palette's size (two),
// all little-endian, the palette's RGBA words, then the indexes row by row; the floor reads it
// with three fread calls.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A sheet as libpng takes it: the palette as RGBA words and one index a pixel.
struct IndexedSheet {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> palette;
  std::vector<uint8_t> indexes;
};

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
    const size_t colon = line.find(": ");
    if (colon != std::string::npos) inputs.push_back(line.substr(colon + 2));
  }
  return inputs;
}

// The palette and indexes of an 8-bit palette PNG (a sheet of tavrolin-pack).
bool read_indexed_png(const std::string& path, IndexedSheet* sheet) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) std::exit(2);
  png_init_io(png, file);
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  std::fclose(file);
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
      const uint32_t alpha = i < alphas ? trns[i] : 255;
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
  head.push_back(uint8_t(sheet.palette.size()));
  head.push_back(uint8_t(sheet.palette.size() >> 8));
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  bool ok = std::fwrite(head.data(), 1, head.size(), out) == head.size();
  ok =
      ok && std::fwrite(sheet.palette.data(), 4, sheet.palette.size(), out) == sheet.palette.size();
  ok =
      ok && std::fwrite(sheet.indexes.data(), 1, sheet.indexes.size(), out) == sheet.indexes.size();
  return std::fclose(out) == 0 && ok;
}

bool read_dump(const fs::path& path, IndexedSheet* sheet) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  uint8_t head[10];
  bool ok = std::fread(head, 1, sizeof head, file) == sizeof head;
  auto word = [&](int at) {
    return uint32_t(head[at] | head[at + 1] << 8 | head[at + 2] << 16 |
                    uint32_t(head[at + 3]) << 24);
  };
  sheet->width = ok ? word(0) : 0;
  sheet->height = ok ? word(4) : 0;
  sheet->palette.resize(ok ? size_t(head[8] | head[9] << 8) : 0);
  sheet->indexes.resize(size_t(sheet->width) * sheet->height);
  ok = ok && sheet->palette.size() <= 256 &&
       std::fread(sheet->palette.data(), 4, sheet->palette.size(), file) == sheet->palette.size() &&
       std::fread(sheet->indexes.data(), 1, sheet->indexes.size(), file) == sheet->indexes.size();
  std::fclose(file);
  return ok;
}

// Writes the sheet as tavrolin-pack's PNG writer does: 8-bit palette, every palette entry's
// alpha in tRNS, no filter, zlib level 9 with the default strategy.
bool write_png(const fs::path& path, const IndexedSheet& sheet) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) std::exit(2);
  png_init_io(png, file);
  png_set_compression_level(png, 9);
  png_set_compression_strategy(png, 0);
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_color plte[256];
  png_byte trns[256];
  for (size_t i = 0; i < sheet.palette.size(); ++i) {
    const uint32_t c = sheet.palette[i];
    plte[i] = {png_byte(c), png_byte(c >> 8), png_byte(c >> 16)};
    trns[i] = png_byte(c >> 24);
  }
  png_set_PLTE(png, info, plte, int(sheet.palette.size()));
  png_set_tRNS(png, info, trns, int(sheet.palette.size()), nullptr);
  png_set_IHDR(png, info, sheet.width, sheet.height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_bytep> rows(sheet.height);
  for (uint32_t y = 0; y < sheet.height; ++y) {
    rows[y] = const_cast<png_bytep>(&sheet.indexes[size_t(y) * sheet.width]);
  }
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

int dump(const fs::path& dumps, const std::string& list, char** sheets, int count) {
  fs::create_directories(dumps);
  const std::vector<std::string> inputs = listed_inputs(list);
  if (inputs.empty() || !write_lines(dumps / "inputs", inputs)) return 2;
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    IndexedSheet sheet;
    const std::string name = fs::path(sheets[i]).filename();
    if (!read_indexed_png(sheets[i], &sheet) || !write_dump(dumps / (name + ".idx"), sheet)) {
      std::fprintf(stderr, "pack_floor: %s: not an indexed sheet that can be saved\n", sheets[i]);
      return 2;
    }
    names.push_back(name);
  }
  return write_lines(dumps / "sheets", names) ? 0 : 2;
}

int run_floor(const fs::path& dumps, const fs::path& folder) {
  std::vector<uint8_t> bytes;
  for (const std::string& input : read_lines(dumps / "inputs")) {
    int w = 0, h = 0, channels = 0;
    uint8_t* pixels =
        read_file(input, &bytes)
            ? stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 4)
            : nullptr;
    if (!pixels) {
      std::fprintf(stderr, "pack_floor: %s: cannot be decoded\n", input.c_str());
      return 2;
    }
    stbi_image_free(pixels);
  }
  fs::create_directories(folder);
  IndexedSheet sheet;
  for (const std::string& name : read_lines(dumps / "sheets")) {
    if (!read_dump(dumps / (name + ".idx"), &sheet) || !write_png(folder / name, sheet)) {
      std::fprintf(stderr, "pack_floor: %s: cannot be written\n", name.c_str());
      return 2;
    }
  }
  return 0;
}

// The data of a PNG file's IDAT chunks, one after the other; empty when it is no PNG.
std::vector<uint8_t> idat_bytes(const std::string& path) {
  std::vector<uint8_t> file, idat;
  if (!read_file(path, &file) || file.size() < 8) return idat;
  for (size_t at = 8; at + 12 <= file.size();) {
    const size_t length = size_t(file[at]) << 24 | size_t(file[at + 1]) << 16 |
                          size_t(file[at + 2]) << 8 | file[at + 3];
    if (length > file.size() - at - 12) break;
    if (std::memcmp(&file[at + 4], "IDAT", 4) == 0) {
      idat.insert(idat.end(), file.begin() + long(at + 8), file.begin() + long(at + 8 + length));
    }
    at += length + 12;
  }
  return idat;
}

int same_idat(const std::string& a, const std::string& b) {
  const std::vector<uint8_t> first = idat_bytes(a), second = idat_bytes(b);
  if (first.empty() || first != second) {
    std::printf("%s and %s: the IDAT bytes differ (%zu and %zu bytes)\n", a.c_str(), b.c_str(),
                first.size(), second.size());
    return 1;
  }
  std::printf("%s and %s: the same IDAT bytes (%zu)\n", a.c_str(), b.c_str(), first.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--dump" && argc >= 5) return dump(argv[2], argv[3], argv + 4, argc - 4);
  if (mode == "--same-idat" && argc == 4) return same_idat(argv[2], argv[3]);
  if (argc == 3 && !mode.starts_with("--")) return run_floor(argv[1], argv[2]);
  std::fprintf(stderr,
               "usage: pack_floor --dump <dumps> <list> <sheet>...\n"
               "       pack_floor <dumps> <folder>\n"
               "       pack_floor --same-idat <png> <png>\n");
  return 2;
}
