#include "image/png_writer.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "color/palette.h"
#include "color/palette_index.h"
#include "image/png_setup.h"

namespace {

// Alpha values below this count as invisible.
constexpr uint8_t kVisibleAlpha = 3;

// Builds the image's palette pixel by pixel and stores each pixel's index; through the
// palette's index when there is one, else by pal_color itself (the same answers).
void index_pixels(const uint8_t* pixels, size_t pixel_count, uint8_t* indexes, Palette* palette,
                  PaletteIndex* index) {
  if (!index) {
    for (size_t i = 0; i < pixel_count; ++i) {
      const uint8_t* p = pixels + i * 4;
      indexes[i] = static_cast<uint8_t>(pal_color(palette, p[0], p[1], p[2], p[3]));
    }
    return;
  }
  pal_index_pixels(palette, index, pixels, pixel_count, indexes);
}

// The buffers of one write, released together on every way out.
struct WriteBuffers {
  png_bytep* rows;
  uint8_t* indexes;
  PaletteIndex* palette_index;  // null when it could not be had, or for truecolor
  void release() {
    std::free(rows);
    std::free(indexes);
    pal_index_free(palette_index);
  }
};

// The libpng part of the write. Kept free of objects with destructors: libpng's errors
// return here by longjmp.
bool write_png(png_structp png, png_infop info, std::FILE* file, const Image* image,
               const PngOptions* options, WriteBuffers buffers) {
  if (setjmp(png_jmpbuf(png))) return false;
  img_png_settings(png, file);
  const int32_t width = image->width, height = image->height;
  const size_t pixel_count = static_cast<size_t>(width) * static_cast<size_t>(height);
  int color_type = PNG_COLOR_TYPE_RGB_ALPHA;
  if (options->indexed) {
    Palette palette{};
    index_pixels(image->pixels, pixel_count, buffers.indexes, &palette, buffers.palette_index);
    for (int32_t y = 0; y < height; ++y) buffers.rows[y] = buffers.indexes + size_t(y) * width;
    png_color plte[256];
    png_byte trns[256];
    for (int i = 0; i < palette.count; ++i) {
      uint32_t c = palette.colors[i];
      plte[i] = png_color{png_byte(c), png_byte(c >> 8), png_byte(c >> 16)};
      trns[i] = png_byte(c >> 24);
    }
    png_set_PLTE(png, info, plte, palette.count);
    png_set_tRNS(png, info, trns, palette.count, nullptr);
    color_type = PNG_COLOR_TYPE_PALETTE;
  } else {
    for (int32_t y = 0; y < height; ++y) {
      buffers.rows[y] = image->pixels + size_t(y) * width * 4;
    }
  }
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, color_type,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  img_png_comment(png, info, options->comment);
  png_write_info(png, info);
  png_write_image(png, buffers.rows);
  png_write_end(png, info);
  return true;
}

}  // namespace

bool img_visible(const Image* image) {
  const size_t pixel_count = size_t(image->width) * size_t(image->height);
  for (size_t i = 0; i < pixel_count; ++i) {
    if (image->pixels[i * 4 + 3] >= kVisibleAlpha) return true;
  }
  return false;
}

Status img_write_png(std::FILE* file, const Image* image, const PngOptions* options) {
  if (!options->write_empty && !img_visible(image)) return status_ok();
  const size_t pixel_count = size_t(image->width) * size_t(image->height);
  WriteBuffers buffers{
      static_cast<png_bytep*>(mem_alloc(sizeof(png_bytep) * size_t(image->height))),
      static_cast<uint8_t*>(mem_alloc(pixel_count)), nullptr};
  if (!buffers.rows || !buffers.indexes) {
    buffers.release();
    return status_no_memory();
  }
  if (options->indexed) {
    const Palette empty{};
    buffers.palette_index = pal_index_create(&empty);
  }
  png_structp png;
  png_infop info;
  PngError error;
  if (!img_png_create(&error, &png, &info)) {
    buffers.release();
    return status_no_memory();
  }
  const bool written = write_png(png, info, file, image, options, buffers);
  png_destroy_write_struct(&png, &info);
  buffers.release();
  return written ? status_ok() : img_png_failure(error);
}
