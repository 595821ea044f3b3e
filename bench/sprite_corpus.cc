// Makes the sprite corpus that tavrolin-pack's whole-run benchmark packs: `count` PNG files in
// a few subfolders of `folder`, drawn at run time and the same on every run and machine.
//
//   sprite_corpus <folder> <count>
//   sprite_corpus --changed <png> <png>   the first file with one pixel changed, into the second
//
// The changed sprite, for the benchmark of a rerun where one sprite changed, keeps its size
// and its trimmed box: the pixel changed is its first opaque one (in rows top to bottom, each
// left to right), its red turned by 128, so that the sheet it lands on changes and no other.
//
// Sprite k is drawn from its own seed, so a smaller corpus is the first sprites of a larger
// one. Each is 8 to 128 pixels a side, small ones far more often than large ones (a side is 8
// plus the product of two uniform draws, scaled). Most hold one to four shapes (ellipses and
// boxes, some striped) inside a transparent margin, four in ten of them with soft, partly
// transparent edges; about one in eight is an opaque tile that fills its canvas; about three
// in a hundred repeat an earlier sprite's pixels exactly under another name. Every colour
// comes from one palette of 30 with seven alpha levels, and a soft shadow: at most 212
// colours, so an indexed sheet holds them all. The files are written by libpng at zlib's
// default level with its default filters, as an image editor saves them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "editor_png.h"
#include "support/seeded_random.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMinSide = 8, kMaxSide = 128;
constexpr int kColors = 30;
constexpr int kAlphaLevels = 7;  // of a soft edge, the last one opaque
constexpr const char* kFolders[] = {
    "characters/hero", "characters/enemies", "items", "props", "effects", "ui"};

struct Rgba {
  uint8_t r, g, b, a;
};

struct Sprite {
  int width, height;
  std::vector<Rgba> pixels;
  Sprite(int w, int h) : width(w), height(h), pixels(size_t(w) * h, Rgba{0, 0, 0, 0}) {}
  Rgba& at(int x, int y) { return pixels[size_t(y) * width + x]; }
  // Paints `c` over what is there unless that is more opaque: a later stroke covers an
  // earlier one, and its soft edge leaves a solid pixel alone.
  void cover(int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    Rgba& p = at(x, y);
    if (c.a >= p.a) p = c;
  }
};

// The art style's palette: the same 30 colours for every sprite.
std::vector<Rgba> palette() {
  SeededRandom random(30);
  std::vector<Rgba> colors(kColors);
  for (Rgba& c : colors) {
    c = Rgba{uint8_t(random.below(256)), uint8_t(random.below(256)), uint8_t(random.below(256)),
             255};
  }
  return colors;
}

// A side of 8 to 128 pixels: the product of two uniform draws leans far towards small ones.
int side(SeededRandom& random) {
  const int span = kMaxSide - kMinSide;
  return kMinSide + random.below(span + 1) * random.below(span + 1) / span;
}

// The alpha of a soft edge at `cover` (0 to 1) of a pixel, in kAlphaLevels steps.
uint8_t soft_alpha(double cover) {
  const long level = std::lround(cover * kAlphaLevels);
  return uint8_t(level * 255 / kAlphaLevels);
}

struct Shape {
  double cx, cy, rx, ry;
  bool ellipse;
  Rgba color, stripe;
  int stripe_every;  // 0 for none
};

void draw(Sprite& s, const Shape& shape, bool soft) {
  const int x0 = int(shape.cx - shape.rx) - 1, x1 = int(shape.cx + shape.rx) + 1;
  const int y0 = int(shape.cy - shape.ry) - 1, y1 = int(shape.cy + shape.ry) + 1;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const double dx = std::abs(x + 0.5 - shape.cx) / shape.rx;
      const double dy = std::abs(y + 0.5 - shape.cy) / shape.ry;
      const double d = shape.ellipse ? std::hypot(dx, dy) : std::max(dx, dy);
      // Inside up to 0.9, fading out to 1.1 when soft; a hard edge at 1.
      const double cover = soft ? std::clamp((1.1 - d) / 0.2, 0.0, 1.0) : d <= 1.0 ? 1.0 : 0.0;
      if (cover <= 0) continue;
      Rgba c = shape.stripe_every && (x + y) % shape.stripe_every == 0 ? shape.stripe : shape.color;
      c.a = cover >= 1.0 ? 255 : soft_alpha(cover);
      if (c.a) s.cover(x, y, c);
    }
  }
}

// A flat ellipse of translucent black under a figure.
void shadow(Sprite& s, double cx, double cy, double rx, double ry) {
  ry = std::max(1.5, ry);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      if (std::hypot((x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry) <= 1.0) s.cover(x, y, {0, 0, 0, 96});
    }
}

// A sprite: shapes inside a transparent margin, some with a soft shadow under them.
Sprite figure(SeededRandom& random, const std::vector<Rgba>& colors, int w, int h) {
  Sprite s(w, h);
  const int left = random.below(w / 4 + 1), right = random.below(w / 4 + 1);
  const int top = random.below(h / 4 + 1), bottom = random.below(h / 4 + 1);
  const double iw = std::max(4, w - left - right), ih = std::max(4, h - top - bottom);
  const double ix = std::min<double>(left, w - iw), iy = std::min<double>(top, h - ih);
  const bool soft = random.below(10) < 4;
  if (soft && random.below(3) == 0) shadow(s, ix + iw / 2, iy + ih * 0.9, iw / 2.2, ih / 10);
  // The first shape is the body, 70 to 100 % of the inner box, so no sprite is empty; the
  // others are details of 20 to 60 % painted over it.
  const int shapes = 1 + random.below(4);
  for (int k = 0; k < shapes; ++k) {
    const int low = k == 0 ? 70 : 20, high = k == 0 ? 100 : 60;
    Shape shape;
    shape.rx = std::max(1.5, iw / 2 * (low + random.below(high - low + 1)) / 100.0);
    shape.ry = std::max(1.5, ih / 2 * (low + random.below(high - low + 1)) / 100.0);
    shape.cx = ix + shape.rx + random.below(int(iw - 2 * shape.rx) + 1);
    shape.cy = iy + shape.ry + random.below(int(ih - 2 * shape.ry) + 1);
    shape.ellipse = random.below(3) != 0;
    shape.color = colors[size_t(random.below(kColors))];
    shape.stripe = colors[size_t(random.below(kColors))];
    shape.stripe_every = random.below(3) == 0 ? 2 + random.below(4) : 0;
    draw(s, shape, soft);
  }
  return s;
}

// An opaque tile: a ground colour with a scattered second colour and a darker edge line.
Sprite tile(SeededRandom& random, const std::vector<Rgba>& colors, int w, int h) {
  Sprite s(w, h);
  const Rgba ground = colors[size_t(random.below(kColors))];
  const Rgba detail = colors[size_t(random.below(kColors))];
  const Rgba line = colors[size_t(random.below(kColors))];
  const int every = 3 + random.below(5);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool edge = x == 0 || y == h - 1;
      s.at(x, y) = edge                                                    ? line
                   : (x * 7 + y * 3) % every == 0 || random.below(16) == 0 ? detail
                                                                           : ground;
    }
  return s;
}

// Sprite k as its own seed draws it (a repeat of an earlier one is drawn by that one's seed).
Sprite drawn(int k, const std::vector<Rgba>& colors) {
  SeededRandom random(uint64_t(k) + 1);
  const int w = side(random);
  const int h = std::clamp(w * (60 + random.below(101)) / 100, kMinSide, kMaxSide);
  return random.below(8) == 0 ? tile(random, colors, w, h) : figure(random, colors, w, h);
}

// Where sprite k goes, and which earlier sprite it repeats (or k itself).
struct Placement {
  std::string folder;
  int original;
};

Placement placement(int k) {
  SeededRandom random(uint64_t(k) + 1'000'003);
  Placement p{kFolders[random.below(int(std::size(kFolders)))], k};
  if (k > 0 && random.below(100) < 3) p.original = random.below(k);
  return p;
}

int original_of(int k) {
  while (placement(k).original != k) k = placement(k).original;
  return k;
}

// Writes `from` with its first opaque pixel's red turned by 128 into `to`. Returns 1, saying
// why, when it cannot be read, has no opaque pixel or cannot be written.
int write_changed(const char* from, const char* to) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<uint8_t> rgba;
  if (png_image_begin_read_from_file(&image, from)) {
    image.format = PNG_FORMAT_RGBA;
    rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) rgba.clear();
  }
  png_image_free(&image);
  size_t at = 3;
  while (at < rgba.size() && rgba[at] != 255) at += 4;
  if (at >= rgba.size()) {
    std::fprintf(stderr, "sprite_corpus: %s: no opaque pixel to change\n", from);
    return 1;
  }
  rgba[at - 3] ^= 0x80;
  if (!write_editor_png(to, rgba.data(), int(image.width), int(image.height), false)) {
    std::fprintf(stderr, "sprite_corpus: cannot write %s\n", to);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--changed") return write_changed(argv[2], argv[3]);
  const int count = argc == 3 ? std::atoi(argv[2]) : 0;
  if (count < 1) {
    std::fprintf(stderr,
                 "usage: sprite_corpus <folder> <count>\n"
                 "       sprite_corpus --changed <png> <png>\n");
    return 2;
  }
  const fs::path folder = argv[1];
  const std::vector<Rgba> colors = palette();
  for (int k = 0; k < count; ++k) {
    const Placement p = placement(k);
    char name[32];
    std::snprintf(name, sizeof name, "sprite_%05d.png", k);
    const fs::path path = folder / p.folder / name;
    fs::create_directories(path.parent_path());
    const Sprite sprite = drawn(original_of(k), colors);
    const auto* bytes = reinterpret_cast<const uint8_t*>(sprite.pixels.data());
    if (!write_editor_png(path, bytes, sprite.width, sprite.height, false)) {
      std::fprintf(stderr, "sprite_corpus: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
