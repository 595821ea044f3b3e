// Draws the bundled example's images: a small hero in two layers (body and outfit), four walk
// frames of 32 x 32 side by side in each layer; a replacement image for -r (a red shirt and
// fair hair) and a variant image for -p (the outfit's colours in eight variations).
// Deterministic, so that the committed files can be made again: make_examples <folder>
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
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

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : "examples";
  Canvas body(kFrame * kFrames, kFrame), outfit(kFrame * kFrames, kFrame);
  for (int f = 0; f < kFrames; ++f) {
    draw_body(body, f * kFrame, f);
    draw_outfit(outfit, f * kFrame, f);
  }
  bool ok =
      write_png(dir + "/hero-body.png", body) && write_png(dir + "/hero-outfit.png", outfit) &&
      write_png(dir + "/recolour.png", recolour()) && write_png(dir + "/variants.png", variants());
  if (!ok) std::fprintf(stderr, "make_examples: cannot write into %s\n", dir.c_str());
  return ok ? 0 : 1;
}
