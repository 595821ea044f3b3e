// Makes the benchmark scenarios: deterministic inputs drawn at run time, the area list, the
// option files, an `args` file with tavrolin's command line, and a `magick.args` file with an
// ImageMagick 6 command line for the same composition (one argument per line, paths relative
// to the scenario folder).
//
//   workload <scenario> <folder> [scale]
//
// Scenarios: character, atlas, atlas-true, force-palette, force-replace, nearest, many. A scale
// of 2 doubles every input's and output's height, and so the pixels of the whole job.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/seeded_random.h"

namespace fs = std::filesystem;

namespace {

// Every run draws the same pictures.
using Random = SeededRandom;

struct Picture {
  int width, height;
  std::vector<uint8_t> rgba;
  Picture(int w, int h) : width(w), height(h), rgba(size_t(w) * h * 4, 0) {}
  uint8_t* at(int x, int y) { return &rgba[(size_t(y) * width + x) * 4]; }
};

void write_png(const fs::path& path, const Picture& p) {
  FILE* file = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (!file || setjmp(png_jmpbuf(png))) {
    std::fprintf(stderr, "workload: cannot write %s\n", path.c_str());
    std::exit(1);
  }
  png_init_io(png, file);
  png_set_compression_level(png, 1);  // quick to make; decoding costs about the same
  png_set_IHDR(png, info, p.width, p.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < p.height; ++y) png_write_row(png, &p.rgba[size_t(y) * p.width * 4]);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A layer of pixel-art frames: each 64 x 64 frame holds a few shapes in the layer's own
// colours, with anti-aliased (partly transparent) edges; most of the frame stays clear.
Picture character_layer(int layer, int width, int height) {
  Picture p(width, height);
  Random random(uint64_t(layer) + 100);
  uint8_t colors[24][3];
  for (auto& c : colors)
    for (uint8_t& v : c) v = uint8_t(random.below(256));
  for (int fy = 0; fy < height / 64; ++fy) {
    for (int fx = 0; fx < width / 64; ++fx) {
      int shapes = 2 + random.below(3);
      for (int s = 0; s < shapes; ++s) {
        const uint8_t* c = colors[random.below(24)];
        double cx = fx * 64 + 16 + random.below(32), cy = fy * 64 + 16 + random.below(32);
        double rx = 4 + random.below(10), ry = 4 + random.below(14);
        for (int y = int(cy - ry - 2); y <= int(cy + ry + 2); ++y)
          for (int x = int(cx - rx - 2); x <= int(cx + rx + 2); ++x) {
            double d = std::hypot((x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry);
            double cover = d < 0.85 ? 1.0 : d < 1.15 ? (1.15 - d) / 0.3 : 0.0;
            if (cover <= 0 || x < 0 || y < 0 || x >= width || y >= height) continue;
            uint8_t* px = p.at(x, y);
            uint8_t alpha = uint8_t(std::lround(cover * 255));
            if (alpha > px[3]) px[0] = c[0], px[1] = c[1], px[2] = c[2], px[3] = alpha;
          }
      }
    }
  }
  return p;
}

// A tile with a smooth gradient and a little noise: several hundred colours a tile, tens of
// thousands over the atlas.
Picture atlas_tile(int tile, int size_x, int size_y) {
  Picture p(size_x, size_y);
  Random random(uint64_t(tile) + 7);
  const int r0 = random.below(256), g0 = random.below(256), b0 = random.below(256);
  for (int y = 0; y < size_y; ++y)
    for (int x = 0; x < size_x; ++x) {
      uint8_t* px = p.at(x, y);
      px[0] = uint8_t((r0 + x / 32 + random.below(2)) & 255);
      px[1] = uint8_t((g0 + y % 512 / 32) & 255);
      px[2] = uint8_t((b0 + (x + y % 512) / 64) & 255);
      px[3] = 255;
    }
  return p;
}

std::vector<std::string> character(const fs::path& dir, int scale) {
  const int width = 832, height = 1344 * scale;
  std::string list = "# 16 layers of 64 x 64 frames, every frame blended into one sheet\n";
  std::vector<std::string> args = {"list.csv", "sheet.png"};
  for (int layer = 0; layer < 16; ++layer) {
    std::string name = "layer" + std::to_string(layer) + ".png";
    write_png(dir / name, character_layer(layer, width, height));
    args.push_back(name);
    for (int fy = 0; fy < height / 64; ++fy)
      for (int fx = 0; fx < width / 64; ++fx) {
        int frame = fy * 13 + fx;
        const char* ops = frame % 7 == 3    ? "av"
                          : frame % 11 == 5 ? "ah"
                          : frame % 13 == 8 ? "ra"
                                            : "a";
        list += "64,64," + std::to_string(fx * 64) + "," + std::to_string(fy * 64) + "," +
                std::to_string(fx * 64) + "," + std::to_string(fy * 64) + "," +
                std::to_string(layer) + "," + ops + "\n";
      }
  }
  write_text(dir / "list.csv", list);
  return args;
}

// A tile whose gradient steps every 8 pixels under a noise of 0 to 5 in each channel: tens of
// thousands of colours a tile, about two million over the atlas, each on a few pixels only.
Picture noisy_tile(int tile, int size_x, int size_y) {
  Picture p(size_x, size_y);
  Random random(uint64_t(tile) + 900);
  const int r0 = random.below(256), g0 = random.below(256), b0 = random.below(256);
  for (int y = 0; y < size_y; ++y)
    for (int x = 0; x < size_x; ++x) {
      uint8_t* px = p.at(x, y);
      px[0] = uint8_t((r0 + x / 8 + random.below(6)) & 255);
      px[1] = uint8_t((g0 + y % 512 / 8 + random.below(6)) & 255);
      px[2] = uint8_t((b0 + (x + y % 512) / 32 + random.below(6)) & 255);
      px[3] = 255;
    }
  return p;
}

using TileMaker = Picture (*)(int tile, int size_x, int size_y);

std::vector<std::string> atlas(const fs::path& dir, int scale, std::vector<std::string> options,
                               TileMaker make_tile = atlas_tile) {
  std::string list = "# 64 tiles of 512 x 512 in an 8 x 8 grid\n";
  std::vector<std::string> args = options;
  args.insert(args.end(), {"list.csv", "atlas.png"});
  for (int tile = 0; tile < 64; ++tile) {
    std::string name = "tile" + std::to_string(tile) + ".png";
    write_png(dir / name, make_tile(tile, 512, 512 * scale));
    args.push_back(name);
    list += "512," + std::to_string(512 * scale) + ",0,0," + std::to_string(tile % 8 * 512) + "," +
            std::to_string(tile / 8 * 512 * scale) + "," + std::to_string(tile) + "\n";
  }
  write_text(dir / "list.csv", list);
  return args;
}

void force_files(const fs::path& dir) {
  Random random(5);
  std::string gpl = "GIMP Palette\nName: bench\n#\n";
  for (int i = 0; i < 256; ++i)
    gpl += std::to_string(random.below(256)) + " " + std::to_string(random.below(256)) + " " +
           std::to_string(random.below(256)) + " c" + std::to_string(i) + "\n";
  write_text(dir / "palette.gpl", gpl);
  // 64 columns, row 0 "to" colours, rows 1..7 "from" colours taken from the first tile.
  Picture rows(64, 8), variant(8, 16);
  Picture tile = atlas_tile(0, 512, 512);
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 8; ++y) {
      uint8_t* px = rows.at(x, y);
      const uint8_t* from = tile.at(random.below(512), random.below(512));
      for (int c = 0; c < 3; ++c) px[c] = y == 0 ? uint8_t(random.below(256)) : from[c];
      px[3] = 255;
    }
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) {
      uint8_t* px = variant.at(x, y);
      const uint8_t* from = tile.at(random.below(512), random.below(512));
      for (int c = 0; c < 3; ++c) px[c] = from[c];
      px[3] = 255;
    }
  write_png(dir / "rows.png", rows);
  write_png(dir / "variant.png", variant);
}

// The nearest scenario's option files: a palette of 8 levels of red, 8 of green and 4 of blue,
// blue changing fastest; 64 replacements whose "from" and "to" colours are palette entries; and
// variant colours that are "to" colours, so that some colours are replaced and then greyed.
// Whatever the pixels, the sheet then holds at most 256 colours, none within one of another,
// which the indexed output keeps as they are.
void nearest_files(const fs::path& dir) {
  std::vector<uint32_t> hex;
  std::string gpl = "GIMP Palette\nName: hex\n#\n";
  for (int r = 0; r < 8; ++r)
    for (int g = 0; g < 8; ++g)
      for (int b = 0; b < 4; ++b) {
        const int red = r * 255 / 7, green = g * 255 / 7, blue = b * 85;
        hex.push_back(uint32_t(red | green << 8 | blue << 16));
        gpl += std::to_string(red) + " " + std::to_string(green) + " " + std::to_string(blue) +
               " h" + std::to_string(hex.size() - 1) + "\n";
      }
  write_text(dir / "hex.gpl", gpl);
  Random random(17);
  auto set = [&](Picture& p, int x, int y, uint32_t rgb) {
    uint8_t* px = p.at(x, y);
    for (int c = 0; c < 3; ++c) px[c] = uint8_t(rgb >> (8 * c));
    px[3] = 255;
  };
  Picture rows(64, 8), variant(8, 16);
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 8; ++y) set(rows, x, y, hex[size_t(random.below(256))]);
  for (int x = 0; x < 8; ++x) {
    const uint8_t* to = rows.at(x * 8, 0);
    set(variant, x, 0, uint32_t(to[0] | to[1] << 8 | to[2] << 16));
    for (int y = 1; y < 16; ++y) set(variant, x, y, hex[size_t(random.below(256))]);
  }
  write_png(dir / "rows.png", rows);
  write_png(dir / "variant.png", variant);
}

// A tile set of 16 x 16 pixel-art tiles in a limited palette of 48 colours.
Picture tile_set(int width, int height) {
  Picture p(width, height);
  Random random(42);
  uint8_t colors[48][4];
  for (auto& c : colors) {
    for (int i = 0; i < 3; ++i) c[i] = uint8_t(random.below(256));
    c[3] = random.below(6) ? 255 : 0;
  }
  for (int ty = 0; ty < height / 16; ++ty)
    for (int tx = 0; tx < width / 16; ++tx) {
      const int base = random.below(48), detail = random.below(48), line = random.below(48);
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
          const uint8_t* c = colors[base];
          if ((x + y + tx) % 5 == 0 || random.below(9) == 0) c = colors[detail];
          if (x == 0 || y == 15) c = colors[line];
          uint8_t* px = p.at(tx * 16 + x, ty * 16 + y);
          for (int i = 0; i < 4; ++i) px[i] = c[i];
        }
    }
  return p;
}

std::vector<std::string> many(const fs::path& dir, int scale) {
  Picture input = tile_set(1024, 1024 * scale);
  write_png(dir / "tiles.png", input);
  std::string list = "# 16 x 16 tiles into 8 images by suffix\n";
  const int tiles = 64 * 64 * scale;
  for (int i = 0; i < tiles; ++i) {
    int sx = i % 64 * 16, sy = i / 64 * 16, k = i / 8;
    list += "16,16," + std::to_string(sx) + "," + std::to_string(sy) + "," +
            std::to_string(k % 32 * 16) + "," + std::to_string(k / 32 * 16) + ",0,,part" +
            std::to_string(i % 8) + "\n";
  }
  write_text(dir / "list.csv", list);
  return {"list.csv", "many.png", "tiles.png"};
}

// ImageMagick's command for the same job: every input read once, then each output image
// built on a transparent canvas by cropping, transforming and compositing every area (Copy
// for replace, Over for blend, DstOut for erase) and written at the same PNG settings.
std::vector<std::string> magick_args(const fs::path& dir, const std::vector<std::string>& args) {
  size_t first = 0;
  bool indexed = true;
  for (; first < args.size() && args[first][0] == '-'; ++first) {
    if (args[first] == "-t") indexed = false;
    if (args[first] == "-f" || args[first] == "-r" || args[first] == "-p") ++first;
  }
  const std::string list = args[first], output = args[first + 1];
  std::vector<std::string> inputs(args.begin() + long(first) + 2, args.end());
  struct Row {
    int w, h, sx, sy, dx, dy, input;
    std::string ops, suffix;
  };
  std::vector<Row> rows;
  std::vector<std::string> suffixes;
  std::vector<std::pair<int, int>> sizes;
  std::ifstream in(dir / list);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    Row r{};
    char ops[64] = "", suffix[256] = "";
    int n = std::sscanf(line.c_str(), "%d,%d,%d,%d,%d,%d,%d,%63[^,],%255s", &r.w, &r.h, &r.sx,
                        &r.sy, &r.dx, &r.dy, &r.input, ops, suffix);
    if (n < 6) continue;
    if (line.find(",,") != std::string::npos)
      std::sscanf(line.c_str(), "%*d,%*d,%*d,%*d,%*d,%*d,%*d,,%255s", suffix);
    r.ops = line.find(",,") != std::string::npos ? "" : ops;
    r.suffix = suffix;
    size_t out = 0;
    while (out < suffixes.size() && suffixes[out] != r.suffix) ++out;
    if (out == suffixes.size()) {
      suffixes.push_back(r.suffix);
      sizes.push_back({0, 0});
    }
    sizes[out].first = std::max(sizes[out].first, r.dx + r.w);
    sizes[out].second = std::max(sizes[out].second, r.dy + r.h);
    rows.push_back(r);
  }
  std::vector<std::string> m = {"-limit", "memory", "4GiB", "-limit", "map", "8GiB"};
  for (size_t i = 0; i < inputs.size(); ++i) {
    m.insert(m.end(), {inputs[i], "-write", "mpr:i" + std::to_string(i), "+delete"});
  }
  for (size_t out = 0; out < suffixes.size(); ++out) {
    m.insert(m.end(), {"(", "-size",
                       std::to_string(sizes[out].first) + "x" + std::to_string(sizes[out].second),
                       "xc:none"});
    for (const Row& r : rows) {
      if (r.suffix != suffixes[out]) continue;
      m.insert(m.end(), {"(", "mpr:i" + std::to_string(r.input), "-crop",
                         std::to_string(r.w) + "x" + std::to_string(r.h) + "+" +
                             std::to_string(r.sx) + "+" + std::to_string(r.sy),
                         "+repage"});
      std::string compose = "Copy";
      for (char op : r.ops) {
        if (op == 'r') m.insert(m.end(), {"-rotate", "90"});
        if (op == 'c') m.insert(m.end(), {"-rotate", "-90"});
        if (op == 'h') m.push_back("-flip");
        if (op == 'v') m.push_back("-flop");
        if (op == 'g') m.insert(m.end(), {"-scale", "200%"});
        if (op == 'a') compose = "Over";
        if (op == 'e') compose = "DstOut";
      }
      m.insert(m.end(), {")", "-geometry", "+" + std::to_string(r.dx) + "+" + std::to_string(r.dy),
                         "-compose", compose, "-composite"});
    }
    if (indexed) m.insert(m.end(), {"+dither", "-colors", "256"});
    const std::string name = suffixes[out].empty() ? output : output + "_" + suffixes[out] + ".png";
    m.insert(m.end(),
             {"-define", "png:compression-level=9", "-define", "png:compression-filter=1", "-write",
              (indexed ? "PNG8:" : "PNG32:") + std::string("magick-") + name, "+delete", ")"});
  }
  m.insert(m.end(), {"-size", "1x1", "xc:none", "null:"});  // convert wants a last image
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: workload <scenario> <folder> [scale]\n");
    return 2;
  }
  const std::string scenario = argv[1];
  const fs::path dir = argv[2];
  const int scale = argc > 3 ? std::atoi(argv[3]) : 1;
  fs::create_directories(dir);
  std::vector<std::string> args;
  if (scenario == "character") {
    args = character(dir, scale);
  } else if (scenario == "atlas") {
    args = atlas(dir, scale, {});
  } else if (scenario == "atlas-true") {
    args = atlas(dir, scale, {"-t"});
  } else if (scenario == "force-palette") {
    force_files(dir);
    args = atlas(dir, scale, {"-f", "palette.gpl"});
  } else if (scenario == "force-replace") {
    force_files(dir);
    args = atlas(dir, scale, {"-r", "rows.png", "-p", "variant.png"});
  } else if (scenario == "nearest") {
    nearest_files(dir);
    args = atlas(dir, scale, {"-f", "hex.gpl", "-r", "rows.png", "-p", "variant.png"}, noisy_tile);
  } else if (scenario == "many") {
    args = many(dir, scale);
  } else {
    std::fprintf(stderr, "workload: unknown scenario %s\n", scenario.c_str());
    return 2;
  }
  std::string text, magick;
  for (const std::string& a : args) text += a + "\n";
  write_text(dir / "args", text);
  for (const std::string& a : magick_args(dir, args)) magick += a + "\n";
  write_text(dir / "magick.args", magick);
  return 0;
}
