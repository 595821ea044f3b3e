#include "image/indexed_png.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>

#include "base/memory.h"
#include "image/png_setup.h"

namespace {

// Refuses what the file could not hold, with the reason in `error`; true when refused.
bool refused(const IndexedImage* image, int bit_depth, PngError* error) {
  const int count = image->palette->count;
  if (bit_depth != 1 && bit_depth != 2 && bit_depth != 4 && bit_depth != 8) {
    std::snprintf(error->text, sizeof error->text, "bit depth %d is none of 1, 2, 4 and 8",
                  bit_depth);
    return true;
  }
  if (count < 1 || count > 1 << bit_depth) {
    std::snprintf(error->text, sizeof error->text, "a palette of %d entries at bit depth %d", count,
                  bit_depth);
    return true;
  }
  // The largest index first, in a pass the compiler vectorises; the pixel of the first index
  // beyond the entries is looked for only when there is one.
  const size_t pixel_count = size_t(image->width) * size_t(image->height);
  uint8_t largest = 0;
  for (size_t i = 0; i < pixel_count; ++i) largest = std::max(largest, image->indexes[i]);
  if (largest < count) return false;
  for (size_t i = 0; i < pixel_count; ++i) {
    if (image->indexes[i] >= count) {
      std::snprintf(error->text, sizeof error->text,
                    "index %d at pixel %zu is beyond the palette's %d entries",
                    int(image->indexes[i]), i, count);
      return true;
    }
  }
  return false;
}

// PLTE with every entry, and tRNS up to the last entry that is not opaque, if any.
void set_palette(png_structp png, png_infop info, const ExactPalette* palette) {
  png_color plte[kExactMostEntries] = {};
  png_byte trns[kExactMostEntries] = {};
  int trns_count = 0;
  for (int i = 0; i < palette->count; ++i) {
    const uint32_t c = palette->entries[i];
    plte[i] = png_color{png_byte(c), png_byte(c >> 8), png_byte(c >> 16)};
    trns[i] = png_byte(c >> 24);
    if (trns[i] != 255) trns_count = i + 1;
  }
  png_set_PLTE(png, info, plte, palette->count);
  if (trns_count > 0) png_set_tRNS(png, info, trns, trns_count, nullptr);
}

// The libpng part of the write. Kept free of objects with destructors: libpng's errors
// return here by longjmp.
bool write_indexed(png_structp png, png_infop info, std::FILE* file, const IndexedImage* image,
                   const IndexedPngOptions* options, png_bytep* rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  img_png_settings(png, file);
  png_set_IHDR(png, info, png_uint_32(image->width), png_uint_32(image->height), options->bit_depth,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  set_palette(png, info, image->palette);
  img_png_comment(png, info, options->comment);
  png_write_info(png, info);
  // libpng packs the one-byte indexes into the bit depth's bits as it writes each row.
  if (options->bit_depth < 8) png_set_packing(png);
  for (int32_t y = 0; y < image->height; ++y) {
    rows[y] = const_cast<png_bytep>(image->indexes + size_t(y) * size_t(image->width));
  }
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

// The grey-and-alpha rows of an index image, one at a time through `row`, 2 bytes a pixel.
bool write_index_image(png_structp png, png_infop info, std::FILE* file, const IndexedImage* image,
                       png_bytep row) {
  if (setjmp(png_jmpbuf(png))) return false;
  img_png_settings(png, file);
  png_set_IHDR(png, info, png_uint_32(image->width), png_uint_32(image->height), 8,
               PNG_COLOR_TYPE_GRAY_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < image->height; ++y) {
    const uint8_t* indexes = image->indexes + size_t(y) * size_t(image->width);
    for (int32_t x = 0; x < image->width; ++x) {
      row[2 * x] = indexes[x];
      row[2 * x + 1] = png_byte(image->palette->entries[indexes[x]] >> 24);
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

Status img_write_index_image_png(std::FILE* file, const IndexedImage* image) {
  PngError error;
  if (refused(image, 8, &error)) return img_png_failure(error);
  auto* row = static_cast<png_bytep>(mem_alloc(2 * size_t(image->width)));
  png_structp png;
  png_infop info;
  if (!row || !img_png_create(&error, &png, &info)) {
    std::free(row);
    return status_no_memory();
  }
  const bool written = write_index_image(png, info, file, image, row);
  png_destroy_write_struct(&png, &info);
  std::free(row);
  return written ? status_ok() : img_png_failure(error);
}

Status img_write_indexed_png(std::FILE* file, const IndexedImage* image,
                             const IndexedPngOptions* options) {
  PngError error;
  if (refused(image, options->bit_depth, &error)) return img_png_failure(error);
  auto* rows = static_cast<png_bytep*>(mem_alloc(sizeof(png_bytep) * size_t(image->height)));
  png_structp png;
  png_infop info;
  if (!rows || !img_png_create(&error, &png, &info)) {
    std::free(rows);
    return status_no_memory();
  }
  const bool written = write_indexed(png, info, file, image, options, rows);
  png_destroy_write_struct(&png, &info);
  std::free(rows);
  return written ? status_ok() : img_png_failure(error);
}
