#include "image/png_writer.h"

#include <png.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "base/memory.h"
#include "color/palette.h"
#include "color/palette_index.h"
#include "tavrolin/process_end.h"
#include "tavrolin/run_state.h"

namespace {

// Alpha values below this count as invisible.
constexpr uint8_t kVisibleAlpha = 3;

bool has_visible_pixel(const uint8_t* pixels, size_t pixel_count) {
  for (size_t i = 0; i < pixel_count; ++i) {
    if (pixels[i * 4 + 3] >= kVisibleAlpha) return true;
  }
  return false;
}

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

// Removes a file this call created and could not complete; only regular files, so that a
// device named as output is left alone.
void discard_file(std::FILE* file, bool regular, const char* path) {
  std::fclose(file);
  if (regular) std::remove(path);
}

// libpng allocates through the program's allocator, so that running out of memory inside
// it is handled (and can be tested) like anywhere else.
png_voidp png_allocate(png_structp, png_alloc_size_t size) { return mem_alloc(size); }
void png_release(png_structp, png_voidp block) { std::free(block); }

bool is_regular(std::FILE* file) {
  struct stat info;
  return fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
}

// The libpng part of the write. Kept free of objects with destructors: libpng's errors
// return here by longjmp.
bool write_png(png_structp png, png_infop info, std::FILE* file, const uint8_t* pixels,
               int32_t width, int32_t height, WriteBuffers buffers) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_compression_level(png, 9);
  png_set_compression_strategy(png, 0);
  png_set_filter(png, 0, PNG_FILTER_NONE);
  const size_t pixel_count = static_cast<size_t>(width) * static_cast<size_t>(height);
  int color_type = PNG_COLOR_TYPE_RGB_ALPHA;
  if (g_run.opt_indexed) {
    Palette palette{};
    index_pixels(pixels, pixel_count, buffers.indexes, &palette, buffers.palette_index);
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
      buffers.rows[y] = const_cast<png_bytep>(pixels) + size_t(y) * width * 4;
    }
  }
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, color_type,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_text comment{};
  if (g_run.input_comment && g_run.input_comment[0]) {
    comment.compression = PNG_TEXT_COMPRESSION_zTXt;
    comment.key = const_cast<png_charp>("Comment");
    comment.text = g_run.input_comment;
    comment.text_length = 0;
    png_set_text(png, info, &comment, 1);
  }
  png_write_info(png, info);
  png_write_image(png, buffers.rows);
  png_write_end(png, info);
  return true;
}

}  // namespace

SaveResult img_save(const uint8_t* pixels, int32_t width, int32_t height, const char* path) {
  const size_t pixel_count = static_cast<size_t>(width) * static_cast<size_t>(height);
  WriteBuffers buffers{static_cast<png_bytep*>(mem_alloc(sizeof(png_bytep) * size_t(height))),
                       nullptr, nullptr};
  if (!g_run.opt_empty && !has_visible_pixel(pixels, pixel_count)) {
    buffers.release();
    return kSaveEmpty;
  }
  if (!buffers.rows) fatal_no_memory(true);
  buffers.indexes = static_cast<uint8_t*>(mem_alloc(pixel_count));
  if (!buffers.indexes) {
    buffers.release();
    fatal_no_memory(true);
  }
  std::FILE* file = std::fopen(path, "wb+");
  if (!file) {
    buffers.release();
    std::fputs("\r\n", stdout);
    std::fflush(stdout);
    std::fprintf(stderr, "Unable to write %s\r\n", path);
    process_end(kExitFailure);
  }
  const bool regular = is_regular(file);
  if (g_run.opt_indexed) {
    const Palette empty{};
    buffers.palette_index = pal_index_create(&empty);
  }
  png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr,
                                              nullptr, png_allocate, png_release);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    // libpng cannot create its structures only when memory runs out.
    png_destroy_write_struct(&png, nullptr);
    buffers.release();
    discard_file(file, regular, path);
    fatal_no_memory(true);
  }
  bool written = write_png(png, info, file, pixels, width, height, buffers);
  png_destroy_write_struct(&png, &info);
  buffers.release();
  // A failing final flush or close (a full disk) is a failed write too.
  if (!written || std::fflush(file) != 0 || std::ferror(file)) {
    discard_file(file, regular, path);
    return kSaveFailed;
  }
  if (std::fclose(file) != 0) {
    if (regular) std::remove(path);
    return kSaveFailed;
  }
  return kSaveWritten;
}
