// The floor: the library work of a scenario and nothing else. It decodes every input once
// with stb_image, places the frames into RGBA sheets held in memory as tavrolin holds them,
// and writes the same outputs with libpng at the same settings (level 9, no filter). Indexed
// output takes its indexes from an exact-colour hash, the plainest way to make an index
// image.
//
// An area with operators is drawn by tavrolin's own img_blit, so that the floor compresses
// the same sheet (16 blended layers deflate very differently from the top one alone); the
// composing is then the same work on both sides and the difference between the two runs is
// what tavrolin adds around the libraries. A plain area is a plain copy.
//
// The colour passes (-f, -r, -p) are the floor's own (floor_passes.h), made before writing in
// either mode, so that its outputs are the bytes of tavrolin's: truecolor, and indexed where
// no two colours of a sheet merge in tavrolin's palette.
//
// The hashed indexes are not tavrolin's: where its palette merges, zlib finds other matches
// in its index image and takes another time over it. With --indexes the floor writes the
// palettes and indexes of tavrolin's own outputs, saved beforehand with --dump, and so
// compresses exactly what tavrolin compresses.
//
//   floor <scenario folder>                      the floor, hashed indexes
//   floor <scenario folder> --dump <folder>      saves the indexes of tavrolin's outputs there
//   floor <scenario folder> --indexes <folder>   the floor, with the indexes saved there
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/memory.h"
#include "color/palette_file.h"
#include "compose/area_copy.h"
#include "floor_passes.h"
#include "image/image_loader.h"
#include "sheet/area_list.h"

namespace {

// An indexed output as libpng takes it: the palette as RGBA words and one index a pixel.
struct IndexImage {
  std::vector<uint32_t> palette;
  std::vector<uint8_t> indexes;
};

// Index of each distinct colour in order of first appearance; once 256 are taken, colours
// share slots by their hash.
struct ColorHash {
  std::vector<uint32_t> keys = std::vector<uint32_t>(1 << 16);
  std::vector<int16_t> index = std::vector<int16_t>(1 << 16, -1);
  std::vector<uint32_t> palette;
  uint8_t find(uint32_t color) {
    uint32_t slot = (color * 2654435761u) >> 16;
    for (;;) {
      if (index[slot] < 0) {
        if (palette.size() == 256) return uint8_t(slot);
        keys[slot] = color;
        index[slot] = int16_t(palette.size());
        palette.push_back(color);
        return uint8_t(palette.size() - 1);
      }
      if (keys[slot] == color) return uint8_t(index[slot]);
      slot = (slot + 1) & 0xffff;
    }
  }
};

IndexImage hashed(const OutputImage& image) {
  const size_t pixels = size_t(image.width) * image.height;
  const uint32_t* rgba = reinterpret_cast<const uint32_t*>(image.pixels);
  ColorHash hash;
  IndexImage out;
  out.indexes.resize(pixels);
  for (size_t i = 0; i < pixels; ++i) out.indexes[i] = hash.find(rgba[i]);
  out.palette = std::move(hash.palette);
  return out;
}

// A dump (below) is the palette's size in two bytes, little-endian, its RGBA words, then the
// indexes: three reads, which cost the floor next to nothing.
bool read_dump(const std::string& path, size_t pixels, IndexImage* out) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  uint8_t count[2];
  bool ok = std::fread(count, 1, 2, file) == 2;
  out->palette.resize(ok ? size_t(count[0] | count[1] << 8) : 0);
  out->indexes.resize(pixels);
  ok = ok && out->palette.size() <= 256 &&
       std::fread(out->palette.data(), 4, out->palette.size(), file) == out->palette.size() &&
       std::fread(out->indexes.data(), 1, pixels, file) == pixels;
  std::fclose(file);
  return ok;
}

// Writes the palette and indexes of an 8-bit palette PNG (an output of tavrolin) as a dump.
bool dump_png(const std::string& png_path, const std::string& dump_path) {
  FILE* file = std::fopen(png_path.c_str(), "rb");
  if (!file) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) std::exit(2);
  png_init_io(png, file);
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  std::fclose(file);
  png_colorp plte = nullptr;
  int count = 0, alphas = 0;
  png_bytep trns = nullptr;
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
      png_get_bit_depth(png, info) != 8 || !png_get_PLTE(png, info, &plte, &count))
    return false;
  png_get_tRNS(png, info, &trns, &alphas, nullptr);
  std::vector<uint8_t> bytes = {uint8_t(count), uint8_t(count >> 8)};
  for (int i = 0; i < count; ++i)
    bytes.insert(bytes.end(),
                 {plte[i].red, plte[i].green, plte[i].blue, i < alphas ? trns[i] : png_byte(255)});
  png_bytepp rows = png_get_rows(png, info);
  const size_t width = png_get_image_width(png, info);
  for (uint32_t y = 0; y < png_get_image_height(png, info); ++y)
    bytes.insert(bytes.end(), rows[y], rows[y] + width);
  png_destroy_read_struct(&png, &info, nullptr);
  FILE* out = std::fopen(dump_path.c_str(), "wb");
  bool ok = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return out && std::fclose(out) == 0 && ok;
}

void write_png(const std::string& path, const OutputImage& image, const IndexImage* indexed) {
  FILE* file = std::fopen(path.c_str(), "wb+");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (!file || setjmp(png_jmpbuf(png))) std::exit(2);
  png_init_io(png, file);
  png_set_compression_level(png, 9);
  png_set_compression_strategy(png, 0);
  png_set_filter(png, 0, PNG_FILTER_NONE);
  std::vector<png_bytep> rows(size_t(image.height));
  if (indexed) {
    png_color plte[256];
    png_byte trns[256];
    for (size_t i = 0; i < indexed->palette.size(); ++i) {
      uint32_t c = indexed->palette[i];
      plte[i] = {png_byte(c), png_byte(c >> 8), png_byte(c >> 16)};
      trns[i] = png_byte(c >> 24);
    }
    png_set_PLTE(png, info, plte, int(indexed->palette.size()));
    png_set_tRNS(png, info, trns, int(indexed->palette.size()), nullptr);
    for (int y = 0; y < image.height; ++y)
      rows[size_t(y)] = const_cast<png_bytep>(&indexed->indexes[size_t(y) * image.width]);
  } else {
    for (int y = 0; y < image.height; ++y)
      rows[size_t(y)] = image.pixels + size_t(y) * image.width * 4;
  }
  png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8,
               indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

void place(const uint8_t* pixels, int w, int h, const Area& a, OutputImage& out) {
  int64_t cw = std::min<int64_t>({a.width, w - a.srcx, out.width - a.dstx});
  int64_t ch = std::min<int64_t>({a.height, h - a.srcy, out.height - a.dsty});
  for (int64_t y = 0; y < ch; ++y) {
    std::memcpy(out.pixels + ((a.dsty + y) * out.width + a.dstx) * 4,
                pixels + ((a.srcy + y) * w + a.srcx) * 4, size_t(cw) * 4);
  }
}

// The pixels of an option image, row by row; false when it does not decode.
bool load_pixels(const std::string& path, std::vector<uint32_t>* pixels, int* width) {
  int w, h, n;
  uint8_t* decoded = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!decoded) return false;
  pixels->resize(size_t(w) * size_t(h));
  std::memcpy(pixels->data(), decoded, pixels->size() * 4);
  stbi_image_free(decoded);
  *width = w;
  return true;
}

// Reads the option files of -f, -r and -p; false when one cannot be read.
bool load_passes(const std::string& option, const std::string& path, FloorPasses* passes) {
  if (option == "-f") {
    size_t size = 0;
    HeapPtr<uint8_t> data;
    if (!file_read_all(path.c_str(), &data, &size).ok()) return false;
    Palette palette{};
    if (pal_parse(data.get(), size, path.c_str(), &palette, nullptr) == PalSource::kImage &&
        img_decode_palette(data.get(), size, &palette).kind == StatusKind::kNoMemory)
      return false;
    passes->forced.assign(palette.colors, palette.colors + palette.count);
    return !passes->forced.empty();
  }
  int width = 0;
  if (option == "-r") return load_pixels(path, &passes->replacement, &passes->replacement_width);
  return load_pixels(path, &passes->variant, &width) && width == 8;
}

std::string output_name(const std::string& output, const OutputImage& image) {
  return image.suffix[0] ? output + "_" + image.suffix + ".png" : output;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || chdir(argv[1]) != 0) return 2;
  const std::string mode = argc > 2 ? argv[2] : "", dumps = argc > 3 ? argv[3] : "";
  if (!mode.empty() && ((mode != "--dump" && mode != "--indexes") || dumps.empty())) return 2;
  std::ifstream in("args");
  std::vector<std::string> args;
  for (std::string line; std::getline(in, line);) args.push_back(line);
  bool indexed = true;
  FloorPasses passes;
  size_t i = 0;
  for (; i < args.size() && args[i][0] == '-'; ++i) {
    if (args[i] == "-t") indexed = false;
    if (args[i] == "-f" || args[i] == "-r" || args[i] == "-p") {
      if (mode != "--dump" && !load_passes(args[i], args[i + 1], &passes)) return 2;
      ++i;
    }
  }
  const std::string list_path = args[i], output = args[i + 1];
  size_t list_size = 0;
  HeapPtr<uint8_t> text;
  const bool read = file_read_all(list_path.c_str(), &text, &list_size).ok();
  AreaList list;
  if (!read || !csv_parse(reinterpret_cast<const char*>(text.get()), list_size, 1, 1, &list).ok()) {
    return 2;
  }
  if (mode == "--dump") {
    for (int32_t o = 0; o < list.outputs.count; ++o) {
      const std::string name = output_name(output, list.outputs.items[o]);
      if (!dump_png(name, dumps + "/" + name + ".idx")) return 2;
    }
    return 0;
  }
  for (int32_t o = 0; o < list.outputs.count; ++o) {
    OutputImage& image = list.outputs.items[o];
    image.pixels = static_cast<uint8_t*>(std::calloc(size_t(image.width) * image.height, 4));
  }
  for (size_t j = i + 2; j < args.size(); ++j) {
    int w, h, n;
    uint8_t* pixels = stbi_load(args[j].c_str(), &w, &h, &n, 4);
    if (!pixels) return 2;
    for (int32_t k = 0; k < list.areas.count; ++k) {
      const Area& area = list.areas.items[k];
      if (area.inputidx != int32_t(j - i - 2)) continue;
      OutputImage& out = list.outputs.items[area.outidx];
      if (area.operators[0]) {
        const Image input{pixels, w, h};
        Image output{out.pixels, out.width, out.height};
        if (!compose_copy_area(&input, &area, &output).ok()) return 1;
      } else {
        place(pixels, w, h, area, out);
      }
    }
    stbi_image_free(pixels);
  }
  for (int32_t o = 0; o < list.outputs.count; ++o) {
    const OutputImage& image = list.outputs.items[o];
    const std::string name = output_name(output, image);
    floor_passes(passes, image.pixels, image.width, image.height);
    IndexImage indexes;
    if (indexed && mode == "--indexes") {
      if (!read_dump(dumps + "/" + name + ".idx", size_t(image.width) * image.height, &indexes))
        return 2;
    } else if (indexed) {
      indexes = hashed(image);
    }
    write_png(name, image, indexed ? &indexes : nullptr);
  }
  area_list_free(&list);
  return 0;
}
