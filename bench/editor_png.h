// PNG files as an image editor saves them, for the inputs that the benchmarks draw: libpng at
// zlib's default level with its default filters, 8 bits a channel.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>

/// Writes `width` x `height` RGBA pixels (4 bytes each, rows top to bottom) to `path`, as an
/// RGB file when `opaque` (the alpha bytes left out), else as RGBA. False when the file cannot
/// be written.
inline bool write_editor_png(const std::filesystem::path& path, const uint8_t* rgba, int width,
                             int height, bool opaque) {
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
  png_set_compression_level(png, 6);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
               opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  if (opaque) png_set_filler(png, 0, PNG_FILLER_AFTER);  // the fourth byte of each pixel
  for (int y = 0; y < height; ++y) png_write_row(png, rgba + size_t(y) * size_t(width) * 4);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}
