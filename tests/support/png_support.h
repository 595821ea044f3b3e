// PNG files for the tests: building fixtures byte by byte (any colour type, any chunk), and
// reading back what the program wrote (its chunks, its raw rows, and its pixels through
// libpng).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// An RGBA picture held by a test.
struct Rgba {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  ///< width * height * 4 bytes

  Rgba() = default;
  Rgba(int w, int h, uint32_t fill = 0);
  /// The pixel at (x, y) as a packed colour R | G << 8 | B << 16 | A << 24.
  uint32_t at(int x, int y) const;
  void set(int x, int y, uint32_t color);
  bool operator==(const Rgba& other) const = default;
};

/// A packed colour R | G << 8 | B << 16 | A << 24.
constexpr uint32_t pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return r | g << 8 | b << 16 | a << 24;
}

/// A chunk: its four-letter type and its data.
struct PngChunk {
  std::string type;
  std::string data;
};

/// The bytes of a chunk with its length and CRC.
std::string png_chunk(const std::string& type, const std::string& data);

/// A zlib stream of `data` (level 6, with its Adler-32 trailer).
std::string zlib_compress(const std::string& data);

/// A PNG file from raw scanlines (without filter bytes; filter 0 is added), with `extra`
/// chunks placed after IHDR (and PLTE when given) and before IDAT.
std::string png_file(int width, int height, int bit_depth, int color_type,
                     const std::string& scanlines, const std::vector<PngChunk>& extra = {},
                     const std::string& plte = "");

/// An 8-bit RGBA PNG file of `image` with `extra` chunks before IDAT.
std::string png_file(const Rgba& image, const std::vector<PngChunk>& extra = {});

/// A zTXt chunk with `keyword` and `text` compressed.
PngChunk ztxt_chunk(const std::string& keyword, const std::string& text);

/// What a PNG file holds, as read back.
struct PngRead {
  bool ok = false;
  int width = 0, height = 0, bit_depth = 0, color_type = -1, interlace = -1;
  std::vector<PngChunk> chunks;  ///< every chunk in file order
  std::string raw;               ///< inflated image data: filter byte then row bytes, per row
  Rgba rgba;                     ///< the pixels as libpng decodes them to RGBA
  std::vector<uint8_t> indexes;  ///< a palette image's indexes as libpng unpacks them, a byte each
  /// The chunk types in order, joined by spaces ("IHDR PLTE tRNS IDAT IEND").
  std::string chunk_order() const;
  /// The data of the first chunk of `type`, or "" when absent.
  std::string chunk(const std::string& type) const;
};

/// Reads the PNG file at `path`; ok is false when it is missing or not a PNG.
PngRead read_png(const std::string& path);

/// Inflates a zlib stream; returns "" on failure.
std::string zlib_inflate(const std::string& stream);
