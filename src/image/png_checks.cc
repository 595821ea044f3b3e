#include "image/png_checks.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "base/byte_span.h"
#include "base/image.h"

namespace {

// What the decoder takes from a palette PNG's chunks.
struct PalettePng {
  uint32_t width = 0, height = 0;
  int depth = 0;
  bool interlaced = false;
  size_t entries = 0;
  std::vector<uint8_t> compressed;  // the IDAT chunks' data, in order
};

// False when the file is not a palette PNG whose chunks the decoder would read whole.
bool read_palette_png(const uint8_t* data, size_t size, PalettePng* png) {
  static const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  const ByteSpan file{data, size};
  const uint8_t* ihdr = file.at(8, 8 + 13);
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0 || !ihdr) return false;
  if (read_be32(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0 || ihdr[17] != 3) {
    return false;
  }
  png->width = read_be32(ihdr + 8);
  png->height = read_be32(ihdr + 12);
  png->depth = ihdr[16];
  if (png->depth != 1 && png->depth != 2 && png->depth != 4 && png->depth != 8) return false;
  png->interlaced = ihdr[20] == 1;
  for (size_t pos = 8; const uint8_t* header = file.at(pos, 8);) {
    const uint32_t length = read_be32(header);
    const uint8_t* body = file.at(pos + 8, length);
    if (!body) return false;                                    // the decoder runs out of data
    if (std::memcmp(header + 4, "CgBI", 4) == 0) return false;  // raw deflate: not looked at
    if (std::memcmp(header + 4, "PLTE", 4) == 0) png->entries = length / 3;
    if (std::memcmp(header + 4, "IDAT", 4) == 0) {
      png->compressed.insert(png->compressed.end(), body, body + length);
    }
    if (std::memcmp(header + 4, "IEND", 4) == 0) break;
    pos += 12 + size_t{length};
  }
  return png->entries > 0 && png->entries < (size_t{1} << png->depth);
}

// The sub-images the decoder reads the pixels in: the image itself, or the 7 Adam7 passes.
struct Pass {
  uint32_t width, height;
};

std::vector<Pass> passes(const PalettePng& png) {
  if (!png.interlaced) return {{png.width, png.height}};
  static const uint32_t x0[7] = {0, 4, 0, 2, 0, 1, 0}, y0[7] = {0, 0, 4, 0, 2, 0, 1};
  static const uint32_t dx[7] = {8, 8, 4, 4, 2, 2, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
  std::vector<Pass> list;
  for (int p = 0; p < 7; ++p) {
    const uint32_t w = png.width > x0[p] ? (png.width - x0[p] + dx[p] - 1) / dx[p] : 0;
    const uint32_t h = png.height > y0[p] ? (png.height - y0[p] + dy[p] - 1) / dy[p] : 0;
    if (w > 0 && h > 0) list.push_back({w, h});
  }
  return list;
}

size_t row_bytes(uint32_t width, int depth) {
  return (size_t{width} * size_t(depth) + 7) / 8;
}

// Inflates up to `wanted` bytes of the image data; fewer when the stream ends or breaks first.
std::vector<uint8_t> inflate_data(const std::vector<uint8_t>& compressed, size_t wanted) {
  std::vector<uint8_t> raw(wanted);
  z_stream stream = {};
  if (compressed.empty() || inflateInit(&stream) != Z_OK) return {};
  stream.next_in = const_cast<uint8_t*>(compressed.data());
  stream.avail_in = uInt(compressed.size());
  stream.next_out = raw.data();
  stream.avail_out = uInt(wanted);
  inflate(&stream, Z_FINISH);
  raw.resize(wanted - stream.avail_out);
  inflateEnd(&stream);
  return raw;
}

int paeth(int a, int b, int c) {
  const int p = a + b - c, pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p,
            pc = p > c ? p - c : c - p;
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes the filter of `row` (one byte a pixel step, as for every palette depth) against
// `prior`, the row above it unfiltered (zeros above the first); false for a filter the
// decoder refuses.
bool unfilter(int filter, std::vector<uint8_t>* row, const std::vector<uint8_t>& prior) {
  uint8_t* x = row->data();
  for (size_t i = 0; i < row->size(); ++i) {
    const int left = i > 0 ? x[i - 1] : 0, up = prior[i], corner = i > 0 ? prior[i - 1] : 0;
    switch (filter) {
      case 0:
        break;
      case 1:
        x[i] = uint8_t(x[i] + left);
        break;
      case 2:
        x[i] = uint8_t(x[i] + up);
        break;
      case 3:
        x[i] = uint8_t(x[i] + ((left + up) >> 1));
        break;
      case 4:
        x[i] = uint8_t(x[i] + paeth(left, up, corner));
        break;
      default:
        return false;
    }
  }
  return true;
}

bool row_in_palette(const std::vector<uint8_t>& row, uint32_t width, const PalettePng& png) {
  const int per_byte = 8 / png.depth, mask = (1 << png.depth) - 1;
  for (uint32_t x = 0; x < width; ++x) {
    const int shift = 8 - png.depth * (int(x % uint32_t(per_byte)) + 1);
    if (size_t((row[x / uint32_t(per_byte)] >> shift) & mask) >= png.entries) return false;
  }
  return true;
}

}  // namespace

bool png_indexes_in_palette(const uint8_t* data, size_t size) {
  PalettePng png;
  if (!read_palette_png(data, size, &png) || !image_size_ok(png.width, png.height)) return true;
  const std::vector<Pass> list = passes(png);
  size_t wanted = 0;
  for (const Pass& pass : list) wanted += (row_bytes(pass.width, png.depth) + 1) * pass.height;
  const std::vector<uint8_t> raw = inflate_data(png.compressed, wanted);
  if (raw.size() < wanted) return true;  // the decoder finds too few pixels
  size_t at = 0;
  for (const Pass& pass : list) {
    const size_t bytes = row_bytes(pass.width, png.depth);
    std::vector<uint8_t> prior(bytes, 0), row(bytes);
    for (uint32_t y = 0; y < pass.height; ++y, at += bytes + 1) {
      std::memcpy(row.data(), raw.data() + at + 1, bytes);
      if (!unfilter(raw[at], &row, prior)) return true;  // the decoder refuses the file
      if (!row_in_palette(row, pass.width, png)) return false;
      prior.swap(row);
    }
  }
  return true;
}
