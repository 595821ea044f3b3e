// The floor of a tavrolin-pack --exact-palette run: its job done with as little as can be. It
// decodes every input once with stb_image (read whole, decoded from memory, as tavrolin-pack
// does), maps each pixel of every row of the area list that tavrolin-pack wrote straight into
// the row's place in its sheet's indexes, and writes each sheet with libpng as tavrolin-pack
// does (level 9, no filter, PLTE of every entry, tRNS up to the last entry whose alpha is
// below 255, the least bit depth that holds the entries): the files are byte for byte
// tavrolin-pack's.
//
//   exact_floor [--transparent-index N] <list> <palette> <sheet>...
//
// The palette is a list of RRGGBB or RRGGBBAA hex lines ("#" before them optional, ";" lines
// comments). The k-th sheet of the list is written to the k-th path. The floor draws plain
// copies (a row without operators) and passes over the 1 x 1 erase rows that only give a
// sheet its size; a pixel no row covers is transparent. Mapping a pixel as it is drawn gives
// what mapping the drawn sheet gives, since a plain copy replaces the pixels under it.
//
// The mapping, written for the floor on its own: a pixel of alpha 0 takes the transparent
// entry (the one given, else the first of alpha 0); any other the nearest entry but that one by
// the sum of squared differences of R, G, B and A, the lowest index winning a tie. RGBA space
// is cut into cells 4 values wide in each channel, made on the first pixel that falls in them:
// an entry whose least distance to the cell is above the smallest greatest distance of any
// entry to it is nearer to no point of the cell than that entry, so only the others are
// searched there (in index order, so that the lowest index wins).
//
// Its steps are functions of their own, kept out of line so that callgrind_annotate shows each
// one's share: decode, Mapping::make_cell (the cells), draw_input (the pixels), write_png.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One row of the area list: a plain copy of w x h pixels of an input to a sheet.
struct Row {
  int w, h, src_x, src_y, dst_x, dst_y, input, sheet;
  bool sizing;  // the 1 x 1 erase that gives a sheet its size and draws nothing
};

struct List {
  std::vector<std::string> inputs;
  std::vector<Row> rows;
};

struct Sheet {
  int width = 0, height = 0;
  std::vector<uint8_t> indexes;
};

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "exact_floor: %s\n", message.c_str());
  std::exit(2);
}

std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
  if (!line.empty() && line.back() == ',') fields.emplace_back();
  return fields;
}

List read_list(const char* path) {
  std::ifstream in(path);
  if (!in) fail(std::string(path) + ": cannot be read");
  List list;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("# input ")) {
      list.inputs.push_back(line.substr(line.find(": ") + 2));
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = fields_of(line);
    if (f.size() < 9) fail("a row of fewer than 9 fields: " + line);
    Row row{};
    int* numbers[] = {&row.w, &row.h, &row.src_x, &row.src_y, &row.dst_x, &row.dst_y, &row.input};
    for (size_t i = 0; i < std::size(numbers); ++i) *numbers[i] = std::atoi(f[i].c_str());
    row.sheet = f[8].empty() ? 0 : std::atoi(f[8].c_str());
    row.sizing = f[7] == "e" && row.w == 1 && row.h == 1;
    if (!f[7].empty() && !row.sizing) fail("a row with operators, which the floor does not draw");
    list.rows.push_back(row);
  }
  return list;
}

std::vector<uint32_t> read_palette(const char* path) {
  std::ifstream in(path);
  if (!in) fail(std::string(path) + ": cannot be read");
  std::vector<uint32_t> entries;
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find_first_not_of(" \t#");
    if (at == std::string::npos || line[at] == ';') continue;
    const std::string hex = line.substr(at, line.find_first_of(" \t;\r", at) - at);
    if (hex.size() != 6 && hex.size() != 8) fail("not a hex entry: " + line);
    uint32_t v = uint32_t(std::strtoul(hex.c_str(), nullptr, 16));
    if (hex.size() == 6) v = v << 8 | 0xff;
    entries.push_back(v >> 24 | (v >> 16 & 0xff) << 8 | (v >> 8 & 0xff) << 16 | (v & 0xff) << 24);
  }
  if (entries.empty() || entries.size() > 256) fail("a palette of 1 to 256 entries, please");
  return entries;
}

// The nearest entry of every pixel, through cells made on first use. A distance is a sum over
// the channels, and so are an entry's least and greatest distances to a cell: each channel's
// part, for each of the 64 intervals of 4 values and each candidate, is worked out beforehand.
class Mapping {
 public:
  Mapping(const std::vector<uint32_t>& entries, int transparent)
      : entries_(entries), transparent_(transparent) {
    for (int i = 0; i < int(entries.size()); ++i) {
      if (i != transparent) candidates_[count_++] = uint8_t(i);
    }
    for (int c = 0; c < 4; ++c)
      for (int q = 0; q < 64; ++q)
        for (int k = 0; k < count_; ++k) {
          const int low = 4 * q, high = low + 3, v = channel(entries[candidates_[k]], c);
          const int outside = v < low ? low - v : v > high ? v - high : 0;
          const int farthest = std::max(v - low, high - v);
          least_[c][q][k] = outside * outside;
          greatest_[c][q][k] = farthest * farthest;
        }
    cells_ = static_cast<uint32_t*>(std::calloc(size_t{1} << 24, sizeof(uint32_t)));
    if (!cells_) fail("out of memory");
    pool_.push_back(0);  // offset 0 reads as a cell not made
  }
  ~Mapping() { std::free(cells_); }
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;

  uint8_t index_of(uint32_t pixel) {
    if (pixel >> 24 == 0 && transparent_ >= 0) return uint8_t(transparent_);
    if (count_ == 0) return uint8_t(transparent_);
    uint32_t& cell = cells_[cell_of(pixel)];
    if (cell == 0) cell = make_cell(pixel);
    if (cell & kOne) return uint8_t(cell);
    const uint8_t* list = &pool_[cell];
    int best = list[1], best_distance = distance(entries_[best], pixel);
    for (int k = 2; k <= list[0]; ++k) {
      const int d = distance(entries_[list[k]], pixel);
      if (d < best_distance) best = list[k], best_distance = d;
    }
    return uint8_t(best);
  }

 private:
  static constexpr uint32_t kOne = uint32_t{1} << 31;

  static uint32_t cell_of(uint32_t p) {
    return (p >> 2 & 0x3f) | (p >> 4 & 0xfc0) | (p >> 6 & 0x3f000) | (p >> 8 & 0xfc0000);
  }
  static int channel(uint32_t color, int c) { return int(color >> (8 * c) & 0xff); }
  static int distance(uint32_t a, uint32_t b) {
    int sum = 0;
    for (int c = 0; c < 4; ++c) {
      const int d = channel(a, c) - channel(b, c);
      sum += d * d;
    }
    return sum;
  }

  // The cell's word: kOne | the entry where one candidate remains, else the offset of its
  // list in the pool (the count, then the entries in index order).
  [[gnu::noinline]] uint32_t make_cell(uint32_t pixel) {
    const int32_t *l0 = least_[0][pixel >> 2 & 63], *l1 = least_[1][pixel >> 10 & 63],
                  *l2 = least_[2][pixel >> 18 & 63], *l3 = least_[3][pixel >> 26];
    const int32_t *g0 = greatest_[0][pixel >> 2 & 63], *g1 = greatest_[1][pixel >> 10 & 63],
                  *g2 = greatest_[2][pixel >> 18 & 63], *g3 = greatest_[3][pixel >> 26];
    int32_t least[256];
    int32_t smallest_greatest = INT32_MAX;
    for (int k = 0; k < count_; ++k) {
      least[k] = l0[k] + l1[k] + l2[k] + l3[k];
      smallest_greatest = std::min(smallest_greatest, g0[k] + g1[k] + g2[k] + g3[k]);
    }
    uint8_t kept[256];
    int n = 0;
    for (int k = 0; k < count_; ++k) {
      kept[n] = candidates_[k];
      n += least[k] <= smallest_greatest;
    }
    if (n == 1) return kOne | kept[0];
    const uint32_t offset = uint32_t(pool_.size());
    pool_.push_back(uint8_t(n));
    pool_.insert(pool_.end(), kept, kept + n);
    return offset;
  }

  const std::vector<uint32_t>& entries_;
  int transparent_;
  uint8_t candidates_[256];  // every entry but the transparent one
  int count_ = 0;
  int32_t least_[4][64][256], greatest_[4][64][256];  // channel, interval, candidate
  uint32_t* cells_;
  std::vector<uint8_t> pool_;
};

// The file at `path` decoded as RGBA (w x h), or null.
[[gnu::noinline]] uint8_t* decode(const std::string& path, int* w, int* h) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return nullptr;
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  if (std::fclose(file) != 0) return nullptr;
  int channels = 0;
  return stbi_load_from_memory(bytes.data(), int(bytes.size()), w, h, &channels, 4);
}

// Every sheet the rows reach, its indexes those of a transparent pixel.
std::vector<Sheet> blank_sheets(const List& list, uint8_t blank) {
  std::vector<Sheet> sheets;
  for (const Row& r : list.rows) {
    if (r.sheet < 0) fail("a row of a negative sheet");
    if (size_t(r.sheet) >= sheets.size()) sheets.resize(size_t(r.sheet) + 1);
    Sheet& s = sheets[size_t(r.sheet)];
    s.width = std::max(s.width, r.dst_x + r.w);
    s.height = std::max(s.height, r.dst_y + r.h);
  }
  for (Sheet& s : sheets) s.indexes.assign(size_t(s.width) * size_t(s.height), blank);
  return sheets;
}

// Maps the rows of input `input` (`pixels`, w x h) into their sheets; a pixel like the one
// before it in its row takes the same entry.
[[gnu::noinline]] void draw_input(const List& list, int input, const uint8_t* pixels, int w, int h,
                                  Mapping* mapping, std::vector<Sheet>* sheets) {
  for (const Row& r : list.rows) {
    if (r.input != input || r.sizing) continue;
    if (r.src_x < 0 || r.src_y < 0 || r.src_x + r.w > w || r.src_y + r.h > h || r.dst_x < 0 ||
        r.dst_y < 0)
      fail("a row outside its input or its sheet");
    Sheet& sheet = (*sheets)[size_t(r.sheet)];
    for (int y = 0; y < r.h; ++y) {
      const uint8_t* from = pixels + (size_t(r.src_y + y) * size_t(w) + size_t(r.src_x)) * 4;
      uint8_t* to = &sheet.indexes[size_t(r.dst_y + y) * size_t(sheet.width) + size_t(r.dst_x)];
      uint32_t last = 0;
      uint8_t last_index = mapping->index_of(0);
      for (int x = 0; x < r.w; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, from + 4 * x, 4);
        if (pixel != last) last = pixel, last_index = mapping->index_of(pixel);
        to[x] = last_index;
      }
    }
  }
}

int least_bit_depth(size_t count) {
  return count <= 2 ? 1 : count <= 4 ? 2 : count <= 16 ? 4 : 8;
}

[[gnu::noinline]] bool write_png(const char* path, const Sheet& sheet,
                                 const std::vector<uint32_t>& entries) {
  FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) std::exit(2);
  png_init_io(png, file);
  png_set_compression_level(png, 9);
  png_set_compression_strategy(png, 0);
  png_set_filter(png, 0, PNG_FILTER_NONE);
  const int depth = least_bit_depth(entries.size());
  png_set_IHDR(png, info, png_uint_32(sheet.width), png_uint_32(sheet.height), depth,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color plte[256];
  png_byte trns[256];
  int trns_count = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    const uint32_t c = entries[i];
    plte[i] = {png_byte(c), png_byte(c >> 8), png_byte(c >> 16)};
    trns[i] = png_byte(c >> 24);
    if (trns[i] != 255) trns_count = int(i) + 1;
  }
  png_set_PLTE(png, info, plte, int(entries.size()));
  if (trns_count > 0) png_set_tRNS(png, info, trns, trns_count, nullptr);
  png_write_info(png, info);
  if (depth < 8) png_set_packing(png);
  std::vector<png_bytep> rows(size_t(sheet.height));
  for (int y = 0; y < sheet.height; ++y) {
    rows[size_t(y)] = const_cast<png_bytep>(&sheet.indexes[size_t(y) * size_t(sheet.width)]);
  }
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1, transparent = -1;
  if (argc > 2 && std::strcmp(argv[1], "--transparent-index") == 0) {
    transparent = std::atoi(argv[2]);
    first = 3;
  }
  if (argc - first < 3) {
    std::fprintf(stderr,
                 "usage: exact_floor [--transparent-index N] <list> <palette> <sheet>...\n");
    return 2;
  }
  const List list = read_list(argv[first]);
  std::vector<uint32_t> entries = read_palette(argv[first + 1]);
  for (int i = 0; i < int(entries.size()) && transparent < 0; ++i) {
    if (entries[size_t(i)] >> 24 == 0) transparent = i;
  }
  if (transparent >= int(entries.size())) fail("the transparent index is past the palette");
  if (transparent >= 0) entries[size_t(transparent)] &= 0x00ffffff;
  const auto mapping_storage = std::make_unique<Mapping>(entries, transparent);
  Mapping& mapping = *mapping_storage;
  std::vector<Sheet> sheets = blank_sheets(list, mapping.index_of(0));
  if (int(sheets.size()) != argc - first - 2) fail("give one path for each sheet of the list");
  for (int input = 0; input < int(list.inputs.size()); ++input) {
    const std::string& path = list.inputs[size_t(input)];
    int w = 0, h = 0;
    uint8_t* pixels = decode(path, &w, &h);
    if (!pixels) fail(path + ": cannot be decoded");
    draw_input(list, input, pixels, w, h, &mapping, &sheets);
    stbi_image_free(pixels);
  }
  for (size_t s = 0; s < sheets.size(); ++s) {
    if (!write_png(argv[first + 2 + int(s)], sheets[s], entries)) {
      fail(std::string(argv[first + 2 + int(s)]) + ": cannot be written");
    }
  }
  return 0;
}
