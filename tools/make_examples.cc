// Draws the bundled example's images: a small hero in two layers (body and outfit), four walk
// frames of 32 x 32 side by side in each layer; a replacement image for -r (a red shirt and
// fair hair) and a variant image for -p (the outfit's colours in eight variations); and the
// folder sprites/ that tavrolin-pack's examples pack: the hero's walk frames composed, items,
// props and a four-frame spark, each with a transparent margin, and one exact duplicate.
// Deterministic, so that the committed files can be made again: make_examples <folder>
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kFrame = 32, kFrames = 4;

struct Color {
  uint8_t r, g, b, a;
};

struct Canvas {
  int width, height;
  std::vector<Color> pixels;
  Canvas(int w, int h) : width(w), height(h), pixels(size_t(w) * h, Color{0, 0, 0, 0}) {}
  void put(int x, int y, Color c) {
    if (x >= 0 && y >= 0 && x < width && y < height) pixels[size_t(y) * width + x] = c;
  }
  void rect(int x0, int y0, int x1, int y1, Color c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) put(x, y, c);
  }
  // A filled ellipse with a soft, partly transparent rim.
  void ellipse(double cx, double cy, double rx, double ry, Color c, bool soft) {
    for (int y = int(cy - ry) - 1; y <= int(cy + ry) + 1; ++y)
      for (int x = int(cx - rx) - 1; x <= int(cx + rx) + 1; ++x) {
        double d = std::hypot((x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry);
        if (d <= 1.0) {
          put(x, y, c);
        } else if (soft && d <= 1.25) {
          put(x, y, Color{c.r, c.g, c.b, uint8_t(c.a * (1.25 - d) * 4)});
        }
      }
  }
};

const Color kOutline{52, 36, 44, 255}, kSkin{236, 184, 148, 255}, kEye{24, 20, 32, 255},
    kShadow{0, 0, 0, 96}, kShirt{46, 104, 196, 255}, kShirtLight{86, 148, 226, 255},
    kPants{60, 58, 84, 255}, kBoot{104, 62, 30, 255}, kHair{150, 84, 36, 255},
    kBelt{230, 196, 70, 255};

// Leg and arm swing of each walk frame, in pixels.
const int kStride[kFrames] = {-2, 0, 2, 0};

void draw_body(Canvas& c, int ox, int frame) {
  c.ellipse(ox + 16, 30, 7, 1.6, kShadow, true);
  int s = kStride[frame];
  c.ellipse(ox + 16, 9, 6.5, 6, kOutline, false);
  c.ellipse(ox + 16, 9, 5.5, 5, kSkin, false);
  c.put(ox + 18, 9, kEye);
  c.put(ox + 18, 10, kEye);
  c.rect(ox + 10 - s / 2, 15, ox + 11 - s / 2, 22, kSkin);  // arms
  c.rect(ox + 21 + s / 2, 15, ox + 22 + s / 2, 22, kSkin);
  c.rect(ox + 13 + s, 23, ox + 15 + s, 28, kSkin);  // legs
  c.rect(ox + 17 - s, 23, ox + 19 - s, 28, kSkin);
}

void draw_outfit(Canvas& c, int ox, int frame) {
  int s = kStride[frame];
  c.ellipse(ox + 15, 5.5, 6.2, 3.2, kHair, true);
  c.rect(ox + 12, 15, ox + 20, 22, kShirt);
  c.rect(ox + 13, 15, ox + 14, 21, kShirtLight);
  c.rect(ox + 12, 22, ox + 20, 22, kBelt);
  c.rect(ox + 13 + s, 23, ox + 15 + s, 27, kPants);
  c.rect(ox + 17 - s, 23, ox + 19 - s, 27, kPants);
  c.rect(ox + 13 + s, 28, ox + 16 + s, 29, kBoot);
  c.rect(ox + 17 - s, 28, ox + 20 - s, 29, kBoot);
}

// Draws `over` onto `c` as tavrolin's "a" operator does, so that a composed frame is the
// frame of the sheet that examples/hero.csv makes: where `c` is fully transparent the pixel
// of `over` as it is, else (s * t + d * (256 - t)) >> 8 in every channel, t being its alpha.
void blend_over(Canvas& c, const Canvas& over) {
  for (size_t i = 0; i < c.pixels.size(); ++i) {
    Color& d = c.pixels[i];
    const Color s = over.pixels[i];
    if (d.a == 0) {
      d = s;
      continue;
    }
    const unsigned t = s.a;
    auto mix = [t](uint8_t sv, uint8_t dv) { return uint8_t((sv * t + dv * (256 - t)) >> 8); };
    d = Color{mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b), mix(s.a, d.a)};
  }
}

// Gives the opaque shapes of `c` an outline: every transparent pixel beside one (left, right,
// above or below) takes the colour.
void outline(Canvas& c, Color color) {
  const Canvas shapes = c;
  auto opaque = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < c.width && y < c.height &&
           shapes.pixels[size_t(y) * c.width + x].a == 255;
  };
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      if (shapes.pixels[size_t(y) * c.width + x].a != 0) continue;
      if (opaque(x - 1, y) || opaque(x + 1, y) || opaque(x, y - 1) || opaque(x, y + 1))
        c.put(x, y, color);
    }
}

// A soft shadow on the ground, drawn only where `c` is transparent.
void ground_shadow(Canvas& c, double cx, double cy, double rx, double ry) {
  Canvas shadow(c.width, c.height);
  shadow.ellipse(cx, cy, rx, ry, kShadow, true);
  for (size_t i = 0; i < c.pixels.size(); ++i) {
    if (c.pixels[i].a == 0) c.pixels[i] = shadow.pixels[i];
  }
}

bool write_png(const std::string& path, const Canvas& canvas) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, canvas.width, canvas.height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < canvas.height; ++y) {
    png_write_row(png, reinterpret_cast<png_const_bytep>(&canvas.pixels[size_t(y) * canvas.width]));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

}  // namespace

// -r: row 0 holds the "to" colours, row 1 the "from" colours above which they stand.
Canvas recolour() {
  Canvas c(3, 2);
  const Color from[3] = {kShirt, kShirtLight, kHair};
  const Color to[3] = {{196, 48, 56, 255}, {236, 104, 96, 255}, {232, 196, 96, 255}};
  for (int x = 0; x < 3; ++x) {
    c.put(x, 0, to[x]);
    c.put(x, 1, from[x]);
  }
  return c;
}

// -p: row 0 holds the eight colours that become greys; the rows below are variations of them
// that a game can put back in their place.
Canvas variants() {
  Canvas c(8, 16);
  const Color base[8] = {kShirt, kShirtLight, kPants, kBoot, kHair, kBelt, kSkin, kOutline};
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      const Color b = base[x];
      // Each row turns the colour's channels round by a different amount.
      const int turn = y * 37;
      c.put(x, y,
            y == 0 ? b
                   : Color{uint8_t((b.r + turn) % 256), uint8_t((b.g + turn * 2) % 256),
                           uint8_t((b.b + turn * 3) % 256), 255});
    }
  }
  return c;
}

namespace {

// The sprites of sprites/: what tavrolin-pack's examples pack.

const Color kGold{240, 196, 60, 255}, kGoldDark{184, 126, 32, 255}, kGoldLight{255, 240, 160, 255},
    kGem{56, 188, 214, 255}, kGemDark{32, 112, 160, 255}, kGemLight{176, 240, 250, 255},
    kGlass{196, 222, 236, 255}, kGlint{250, 252, 255, 255}, kPotion{204, 44, 76, 255},
    kPotionLight{240, 100, 120, 255}, kCork{164, 112, 64, 255}, kLeaf{40, 104, 56, 255},
    kLeafMid{70, 146, 66, 255}, kLeafLight{132, 196, 84, 255}, kBark{112, 72, 40, 255},
    kBarkDark{80, 50, 30, 255}, kWood{186, 132, 76, 255}, kWoodDark{128, 86, 48, 255},
    kSparkCore{255, 252, 232, 255}, kSparkRay{255, 220, 96, 255}, kSparkTip{240, 140, 40, 200};

// One walk frame of the hero, the outfit blended over the body.
Canvas hero_walk(int frame) {
  Canvas body(kFrame, kFrame), outfit(kFrame, kFrame);
  draw_body(body, 0, frame);
  draw_outfit(outfit, 0, frame);
  blend_over(body, outfit);
  return body;
}

Canvas coin() {
  Canvas c(12, 12);
  c.ellipse(6, 6, 4, 4, kGold, false);
  outline(c, kOutline);
  c.ellipse(6, 6, 2.6, 2.6, kGoldDark, false);
  c.ellipse(6, 6, 1.6, 1.6, kGold, false);
  c.put(3, 4, kGoldLight);
  c.put(4, 3, kGoldLight);
  return c;
}

Canvas gem() {
  Canvas c(10, 14);
  // The cut's rows, from the flat top (the crown, rows 2 to 4) down to the point.
  const int rows[][2] = {{3, 6}, {2, 7}, {2, 7}, {2, 7}, {3, 6},
                         {3, 6}, {3, 6}, {4, 5}, {4, 5}, {4, 5}};
  for (int i = 0; i < 10; ++i) {
    const int y = 2 + i;
    for (int x = rows[i][0]; x <= rows[i][1]; ++x)
      c.put(x, y, y <= 4 ? kGemLight : x < 5 ? kGem : kGemDark);
  }
  outline(c, kOutline);
  c.put(3, 3, kGlint);
  return c;
}

Canvas potion() {
  Canvas c(12, 16);
  c.rect(4, 2, 7, 3, kCork);
  c.rect(5, 4, 6, 6, kGlass);
  c.ellipse(6, 10.5, 3.5, 3.5, kGlass, false);
  outline(c, kOutline);
  // The glass of the bowl's lower part holds the potion, its top row lighter.
  for (int y = 10; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      Color& p = c.pixels[size_t(y) * c.width + x];
      if (p.r == kGlass.r && p.g == kGlass.g && p.b == kGlass.b)
        p = y == 10 ? kPotionLight : kPotion;
    }
  c.put(3, 9, kGlint);
  return c;
}

Canvas key() {
  Canvas c(16, 8);
  c.ellipse(4.5, 4, 2, 2, kGold, false);  // the bow, whose hole the outline fills
  c.put(4, 3, Color{0, 0, 0, 0});
  c.put(4, 4, Color{0, 0, 0, 0});
  c.rect(7, 3, 13, 3, kGold);  // the shaft and its two teeth
  c.rect(11, 4, 11, 5, kGold);
  c.rect(13, 4, 13, 5, kGold);
  outline(c, kOutline);
  c.put(3, 2, kGoldLight);
  return c;
}

Canvas tree() {
  Canvas c(40, 56);
  c.rect(17, 34, 22, 50, kBark);
  c.ellipse(20, 21, 15, 16, kLeaf, false);
  c.ellipse(8, 26, 5, 5, kLeaf, false);
  c.ellipse(32, 25, 5, 5, kLeaf, false);
  c.ellipse(20, 8, 8, 4.5, kLeaf, false);
  outline(c, kOutline);
  c.rect(21, 38, 22, 50, kBarkDark);
  c.ellipse(18, 19, 11, 12, kLeafMid, false);
  c.ellipse(30, 24, 3, 3, kLeafMid, false);
  c.ellipse(14, 13, 5, 4.5, kLeafLight, false);
  c.ellipse(25, 20, 3, 2.5, kLeafLight, false);
  ground_shadow(c, 20, 51.5, 11, 2.2);
  return c;
}

Canvas sign() {
  Canvas c(24, 20);
  c.rect(3, 3, 20, 11, kWood);
  c.rect(11, 12, 12, 16, kWoodDark);
  outline(c, kOutline);
  c.rect(4, 7, 19, 7, kWoodDark);  // the seam between its two planks
  c.rect(6, 5, 8, 5, kOutline);    // writing
  c.rect(10, 5, 15, 5, kOutline);
  c.rect(6, 9, 11, 9, kOutline);
  c.rect(13, 9, 17, 9, kOutline);
  ground_shadow(c, 12, 18, 6, 0.9);
  return c;
}

// One frame of the spark at x = ox: a 2 x 2 core with rays of `arm` pixels along the axes and
// `diagonal` along the diagonals, the rays' last pixel in `tip`.
void spark_frame(Canvas& c, int ox, int arm, int diagonal, Color core, Color ray, Color tip) {
  c.rect(ox + 7, 7, ox + 8, 8, core);
  for (int i = 1; i <= arm; ++i) {
    const Color r = i == arm ? tip : ray;
    c.rect(ox + 7 - i, 7, ox + 7 - i, 8, r);
    c.rect(ox + 8 + i, 7, ox + 8 + i, 8, r);
    c.rect(ox + 7, 7 - i, ox + 8, 7 - i, r);
    c.rect(ox + 7, 8 + i, ox + 8, 8 + i, r);
  }
  for (int i = 1; i <= diagonal; ++i) {
    const Color r = i == diagonal ? tip : ray;
    c.put(ox + 7 - i, 7 - i, r);
    c.put(ox + 8 + i, 7 - i, r);
    c.put(ox + 7 - i, 8 + i, r);
    c.put(ox + 8 + i, 8 + i, r);
  }
}

// Four frames of 16 x 16 side by side: the spark flares up and fades.
Canvas spark() {
  Canvas c(64, 16);
  spark_frame(c, 0, 2, 0, kSparkCore, kSparkRay, kSparkRay);
  spark_frame(c, 16, 4, 2, kSparkCore, kSparkRay, kSparkTip);
  spark_frame(c, 32, 6, 4, kSparkCore, kSparkRay, kSparkTip);
  const Color faded_core{255, 240, 180, 128}, faded{240, 140, 40, 96};
  spark_frame(c, 48, 6, 4, faded_core, Color{0, 0, 0, 0}, faded);
  return c;
}

// Writes `canvas` as `name` inside `dir`, making the folders of the name.
bool write_sprite(const std::string& dir, const std::string& name, const Canvas& canvas) {
  const std::filesystem::path path = dir + "/" + name;
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  return !error && write_png(path.string(), canvas);
}

bool write_sprites(const std::string& dir) {
  bool ok = true;
  for (int f = 0; f < kFrames; ++f)
    ok = ok && write_sprite(dir, "hero/walk_" + std::to_string(f) + ".png", hero_walk(f));
  // coin-copy.png has the coin's pixels: duplicates share one place in a sheet.
  return ok && write_sprite(dir, "items/coin.png", coin()) &&
         write_sprite(dir, "items/coin-copy.png", coin()) &&
         write_sprite(dir, "items/gem.png", gem()) &&
         write_sprite(dir, "items/potion.png", potion()) &&
         write_sprite(dir, "items/key.png", key()) && write_sprite(dir, "props/tree.png", tree()) &&
         write_sprite(dir, "props/sign.png", sign()) && write_sprite(dir, "fx/spark.png", spark());
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : "examples";
  Canvas body(kFrame * kFrames, kFrame), outfit(kFrame * kFrames, kFrame);
  for (int f = 0; f < kFrames; ++f) {
    draw_body(body, f * kFrame, f);
    draw_outfit(outfit, f * kFrame, f);
  }
  bool ok = write_png(dir + "/hero-body.png", body) &&
            write_png(dir + "/hero-outfit.png", outfit) &&
            write_png(dir + "/recolour.png", recolour()) &&
            write_png(dir + "/variants.png", variants()) && write_sprites(dir + "/sprites");
  if (!ok) std::fprintf(stderr, "make_examples: cannot write into %s\n", dir.c_str());
  return ok ? 0 : 1;
}
