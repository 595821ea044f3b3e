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
//   floor <scenario folder>        (run inside the folder that `workload` made)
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

#include "area_copy.h"
#include "area_list.h"
#include "run_state.h"

namespace {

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

void write_png(const std::string& path, const OutputImage& image, bool indexed) {
  FILE* file = std::fopen(path.c_str(), "wb+");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (!file || setjmp(png_jmpbuf(png))) std::exit(2);
  png_init_io(png, file);
  png_set_compression_level(png, 9);
  png_set_compression_strategy(png, 0);
  png_set_filter(png, 0, PNG_FILTER_NONE);
  const size_t pixels = size_t(image.width) * image.height;
  std::vector<png_bytep> rows(size_t(image.height));
  std::vector<uint8_t> indexes;
  if (indexed) {
    ColorHash hash;
    indexes.resize(pixels);
    const uint32_t* rgba = reinterpret_cast<const uint32_t*>(image.pixels);
    for (size_t i = 0; i < pixels; ++i) indexes[i] = hash.find(rgba[i]);
    png_color plte[256];
    png_byte trns[256];
    for (size_t i = 0; i < hash.palette.size(); ++i) {
      uint32_t c = hash.palette[i];
      plte[i] = {png_byte(c), png_byte(c >> 8), png_byte(c >> 16)};
      trns[i] = png_byte(c >> 24);
    }
    png_set_PLTE(png, info, plte, int(hash.palette.size()));
    png_set_tRNS(png, info, trns, int(hash.palette.size()), nullptr);
    for (int y = 0; y < image.height; ++y) rows[size_t(y)] = &indexes[size_t(y) * image.width];
  } else {
    for (int y = 0; y < image.height; ++y) rows[size_t(y)] = image.pixels + size_t(y) * image.width * 4;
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

void place(const uint8_t* pixels, int w, int h, const Area& a) {
  OutputImage& out = g_run.outputs.items[a.outidx];
  int64_t cw = std::min<int64_t>({a.width, w - a.srcx, out.width - a.dstx});
  int64_t ch = std::min<int64_t>({a.height, h - a.srcy, out.height - a.dsty});
  for (int64_t y = 0; y < ch; ++y) {
    std::memcpy(out.pixels + ((a.dsty + y) * out.width + a.dstx) * 4,
                pixels + ((a.srcy + y) * w + a.srcx) * 4, size_t(cw) * 4);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && chdir(argv[1]) != 0) return 2;
  std::ifstream in("args");
  std::vector<std::string> args;
  for (std::string line; std::getline(in, line);) args.push_back(line);
  bool indexed = true;
  size_t i = 0;
  for (; i < args.size() && args[i][0] == '-'; ++i) {
    if (args[i] == "-t") indexed = false;
    if (args[i] == "-f" || args[i] == "-r" || args[i] == "-p") ++i;
  }
  const std::string list = args[i], output = args[i + 1];
  if (!csv_load(list.c_str())) return 2;
  for (int32_t o = 0; o < g_run.outputs.count; ++o) {
    OutputImage& image = g_run.outputs.items[o];
    image.pixels = static_cast<uint8_t*>(std::calloc(size_t(image.width) * image.height, 4));
  }
  for (size_t j = i + 2; j < args.size(); ++j) {
    int w, h, n;
    uint8_t* pixels = stbi_load(args[j].c_str(), &w, &h, &n, 4);
    if (!pixels) return 2;
    for (int32_t k = 0; k < g_run.areas.count; ++k) {
      const Area& area = g_run.areas.items[k];
      if (area.inputidx != int32_t(j - i - 2)) continue;
      if (area.operators[0]) img_blit(pixels, w, h, &area);
      else place(pixels, w, h, area);
    }
    stbi_image_free(pixels);
  }
  for (int32_t o = 0; o < g_run.outputs.count; ++o) {
    const OutputImage& image = g_run.outputs.items[o];
    std::string name = image.suffix[0] ? output + "_" + image.suffix + ".png" : output;
    write_png(name, image, indexed);
    std::free(image.pixels);
  }
  return 0;
}
