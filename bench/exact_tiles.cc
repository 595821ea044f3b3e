// Makes the job of tavrolin-pack's exact-palette benchmark (bench/exact_run.sh): 64 PNG tiles
// of 512 x 512 noisy gradients, where nearly every pixel is a colour of its own, and a palette
// of 256 entries to map them onto. Drawn at run time, the same on every run and machine.
//
//   exact_tiles <folder>      writes <folder>/tiles/tile00.png .. tile63.png and <folder>/pal.hex
//
// A tile is a gradient over R, G and B from a corner colour of its own, each channel with noise
// of its own at every pixel, so that the tiles together hold millions of distinct colours.
// Most are opaque; every eighth (from the third) has a transparent margin of 24 pixels whose
// colours go on under alpha 0, and every eighth (from the sixth) fades to partial alpha, with
// noise in the alpha too: so the transparent entry and the alpha channel take part. The
// palette is "#00000000", then the opaque entries of 8 levels of R and G by 4 of B, less the
// last (white): 255 of them, RRGGBBAA hex lines. The opaque tiles are saved as RGB, the others
// as RGBA, by libpng at zlib's default level with its default filters, as an editor saves them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "editor_png.h"
#include "support/seeded_random.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTiles = 64, kSide = 512, kMargin = 24, kNoise = 12;

enum class TileAlpha { kOpaque, kMargin, kFading };

TileAlpha alpha_of(int tile) {
  if (tile % 8 == 2) return TileAlpha::kMargin;
  if (tile % 8 == 5) return TileAlpha::kFading;
  return TileAlpha::kOpaque;
}

uint8_t clamped(int v) {
  return uint8_t(std::clamp(v, 0, 255));
}

// Tile k's pixels, RGBA row by row.
std::vector<uint8_t> tile_pixels(int tile) {
  SeededRandom random(uint64_t(tile) + 4099);
  const int r0 = random.below(128), g0 = random.below(128), b0 = random.below(192);
  const TileAlpha alpha = alpha_of(tile);
  std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
  auto noise = [&] { return random.below(2 * kNoise + 1) - kNoise; };
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      uint8_t* p = &pixels[(size_t(y) * kSide + x) * 4];
      p[0] = clamped(r0 + x / 4 + noise());
      p[1] = clamped(g0 + y / 4 + noise());
      p[2] = clamped(b0 + (x + y) / 16 + noise());
      p[3] = 255;
      const bool margin =
          x < kMargin || y < kMargin || x >= kSide - kMargin || y >= kSide - kMargin;
      if (alpha == TileAlpha::kMargin && margin) p[3] = 0;
      if (alpha == TileAlpha::kFading) p[3] = clamped(255 - y / 3 + noise());
    }
  return pixels;
}

bool write_palette(const fs::path& path) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return false;
  std::fprintf(file, "#00000000\n");
  for (int r = 0; r < 8; ++r)
    for (int g = 0; g < 8; ++g)
      for (int b = 0; b < 4; ++b) {
        if (r == 7 && g == 7 && b == 3) continue;
        std::fprintf(file, "#%02X%02X%02XFF\n", r * 255 / 7, g * 255 / 7, b * 255 / 3);
      }
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: exact_tiles <folder>\n");
    return 2;
  }
  const fs::path folder = argv[1];
  fs::create_directories(folder / "tiles");
  std::vector<uint32_t> colors;  // every opaque or partly transparent pixel's colour
  for (int tile = 0; tile < kTiles; ++tile) {
    const std::vector<uint8_t> pixels = tile_pixels(tile);
    char name[32];
    std::snprintf(name, sizeof name, "tile%02d.png", tile);
    if (!write_editor_png(folder / "tiles" / name, pixels.data(), kSide, kSide,
                          alpha_of(tile) == TileAlpha::kOpaque)) {
      std::fprintf(stderr, "exact_tiles: %s cannot be written\n", name);
      return 1;
    }
    for (size_t i = 0; i < pixels.size(); i += 4) {
      if (pixels[i + 3] == 0) continue;
      colors.push_back(uint32_t(pixels[i] | pixels[i + 1] << 8 | pixels[i + 2] << 16) |
                       uint32_t(pixels[i + 3]) << 24);
    }
  }
  if (!write_palette(folder / "pal.hex")) {
    std::fprintf(stderr, "exact_tiles: pal.hex cannot be written\n");
    return 1;
  }
  std::sort(colors.begin(), colors.end());
  const size_t visible = colors.size();
  colors.erase(std::unique(colors.begin(), colors.end()), colors.end());
  std::printf("exact_tiles: %d tiles, %zu pixels of alpha above 0, %zu distinct colours\n", kTiles,
              visible, colors.size());
  return 0;
}
