/*
 * Writes PNG files chunk by chunk and reads them back in two ways, by walking the chunks by hand
 * and by having libpng decode the same bytes. To write, the rows get their filter bytes, are
 * compressed and are wrapped as IDAT between the other chunks. To read, the IDAT data is joined
 * and inflated, then libpng decodes the file to RGBA and, for palette images, a second time to
 * indexes. An early return leaves a partly filled result whose `ok` is still false.
 */
#include "support/png_support.h"

#include <png.h>
#include <zlib.h>

#include <cstring>

#include "support/test_support.h"

Rgba::Rgba(int w, int h, uint32_t fill) : width(w), height(h), pixels(size_t(w) * h * 4) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) set(x, y, fill);
}

uint32_t Rgba::at(int x, int y) const {
  // The position must lie inside the picture. With a width of 4, pixel (1, 2) starts at byte (2 *
  // 4 + 1) * 4 = 36.
  const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void Rgba::set(int x, int y, uint32_t color) {
  uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(color >> (8 * i));
}

namespace {

std::string be32(uint32_t v) {
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

uint32_t read_be32(const std::string& s, size_t at) {
  // The cast to uint8_t comes first because char may be signed: a byte 0x89 would otherwise widen
  // to 0xffffff89 and spoil the other bytes.
  auto b = [&](size_t i) { return uint32_t(uint8_t(s[at + i])); };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

struct MemoryReader {
  const std::string* file;
  size_t at;
};

void read_from_memory(png_structp png, png_bytep out, size_t length) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  // png_error does not return; it jumps to the setjmp in decode, so the copy below is not reached.
  if (reader->at + length > reader->file->size()) png_error(png, "read past the end");
  std::memcpy(out, reader->file->data() + reader->at, length);
  reader->at += length;
}

// Decodes `file` with libpng, the transformations set by `transform`, into `samples`: the
// rows one after the other without gaps. False on libpng's errors.
bool decode(const std::string& file, void (*transform)(png_structp), std::vector<uint8_t>* samples,
            int* width, int* height) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  MemoryReader reader{&file, 0};
  std::vector<png_bytep> rows;
  // An error in a later libpng call lands here with a non-zero value. `png` and `info` were set
  // before this point, so they can still be released.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, read_from_memory);
  png_read_info(png, info);
  transform(png);
  png_set_interlace_handling(png);
  // Applies the transformations to `info`, so the row size read below is that of the output. Three
  // 2-bit palette pixels take 1 byte in the file but 12 after to_rgba.
  png_read_update_info(png, info);
  *width = int(png_get_image_width(png, info));
  *height = int(png_get_image_height(png, info));
  const size_t row_bytes = png_get_rowbytes(png, info);
  samples->assign(row_bytes * size_t(*height), 0);
  // These pointers go into `samples`, which must not be resized until the image is read.
  for (int y = 0; y < *height; ++y) rows.push_back(samples->data() + size_t(y) * row_bytes);
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// To 8-bit RGBA with libpng's own transformations, without any gamma correction, so that the
// samples are compared as stored.
void to_rgba(png_structp png) {
  // Expansion turns palettes into RGB, low-depth grey into 8 bits and tRNS into alpha. The opaque
  // filler at the end then reaches only images that still have no alpha.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
}

// A palette image's indexes, one byte a pixel whatever the bit depth.
void to_index_bytes(png_structp png) {
  // At 2 bits a pixel, the byte 0x1b becomes the indexes 0, 1, 2, 3.
  png_set_packing(png);
}

}  // namespace

std::string png_chunk(const std::string& type, const std::string& data) {
  std::string body = type + data;
  // The CRC covers the type and the data but not the length, and the length counts the data alone.
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
  return be32(uint32_t(data.size())) + body + be32(uint32_t(crc));
}

std::string zlib_compress(const std::string& data) {
  // The worst-case size goes in, and compress2 replaces it with the real one, to which the string
  // is then cut.
  uLongf size = compressBound(uLong(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(data.data()), uLong(data.size()), 6);
  out.resize(size);
  return out;
}

std::string zlib_inflate(const std::string& stream) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return "";
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = uInt(stream.size());
  std::string out;
  char buffer[65536];
  int status = Z_OK;
  // A truncated stream ends the loop too, as inflate reports Z_BUF_ERROR once it can make no
  // progress. The output gathered so far is then dropped.
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    status = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
  }
  inflateEnd(&z);
  return status == Z_STREAM_END ? out : "";
}

std::string png_file(int width, int height, int bit_depth, int color_type,
                     const std::string& scanlines, const std::vector<PngChunk>& extra,
                     const std::string& plte) {
  std::string ihdr =
      be32(width) + be32(height) + char(bit_depth) + char(color_type) + std::string(3, '\0');
  // The row size comes from the data, not from the width and depth, so `scanlines` must hold
  // `height` equal rows: 12 bytes at height 3 give rows of 4.
  size_t row_bytes = height ? scanlines.size() / height : 0;
  std::string filtered;
  for (int y = 0; y < height; ++y) filtered += '\0' + scanlines.substr(y * row_bytes, row_bytes);
  std::string file = "\x89PNG\r\n\x1a\n" + png_chunk("IHDR", ihdr);
  if (!plte.empty()) file += png_chunk("PLTE", plte);
  for (const PngChunk& c : extra) file += png_chunk(c.type, c.data);
  return file + png_chunk("IDAT", zlib_compress(filtered)) + png_chunk("IEND", "");
}

std::string png_file(const Rgba& image, const std::vector<PngChunk>& extra) {
  std::string rows(image.pixels.begin(), image.pixels.end());
  return png_file(image.width, image.height, 8, 6, rows, extra);
}

PngChunk ztxt_chunk(const std::string& keyword, const std::string& text) {
  // The first zero ends the keyword; the second is the compression method, deflate.
  return {"zTXt", keyword + std::string(2, '\0') + zlib_compress(text)};
}

std::string PngRead::chunk_order() const {
  std::string order;
  for (const PngChunk& c : chunks) order += (order.empty() ? "" : " ") + c.type;
  return order;
}

std::string PngRead::chunk(const std::string& type) const {
  for (const PngChunk& c : chunks)
    if (c.type == type) return c.data;
  return "";
}

PngRead read_png(const std::string& path) {
  PngRead result;
  std::string file = read_file(path);
  if (file.size() < 8 || file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return result;
  std::string idat;
  // The 12 bytes are the length, type and CRC around the data, so an empty chunk takes exactly 12.
  // The CRC is stepped over here.
  for (size_t at = 8; at + 12 <= file.size();) {
    uint32_t length = read_be32(file, at);
    if (at + 12 + length > file.size()) return result;
    PngChunk c{file.substr(at + 4, 4), file.substr(at + 8, length)};
    // One zlib stream may be split over several IDAT chunks, so it is inflated only after they are
    // joined.
    if (c.type == "IDAT") idat += c.data;
    result.chunks.push_back(c);
    at += 12 + length;
  }
  std::string ihdr = result.chunk("IHDR");
  if (ihdr.size() != 13) return result;
  result.width = int(read_be32(ihdr, 0));
  result.height = int(read_be32(ihdr, 4));
  result.bit_depth = uint8_t(ihdr[8]);
  result.color_type = uint8_t(ihdr[9]);
  result.interlace = uint8_t(ihdr[12]);
  result.raw = zlib_inflate(idat);

  if (!decode(file, to_rgba, &result.rgba.pixels, &result.rgba.width, &result.rgba.height)) {
    return result;
  }
  int width, height;
  if (result.color_type == 3 && !decode(file, to_index_bytes, &result.indexes, &width, &height)) {
    return result;
  }
  result.ok = true;
  return result;
}
