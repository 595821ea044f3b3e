#include "image/png_encoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/memory.h"
#include "image/png_chunks.h"

namespace {

// The reason an indexed image cannot be written at `bit_depth`, or "" when it can.
std::string refusal(const IndexedImage* image, int bit_depth) {
  char text[120];
  const int count = image->palette->count;
  if (bit_depth != 1 && bit_depth != 2 && bit_depth != 4 && bit_depth != 8) {
    std::snprintf(text, sizeof text, "bit depth %d is none of 1, 2, 4 and 8", bit_depth);
    return text;
  }
  if (count < 1 || count > 1 << bit_depth) {
    std::snprintf(text, sizeof text, "a palette of %d entries at bit depth %d", count, bit_depth);
    return text;
  }
  const size_t pixel_count = size_t(image->width) * size_t(image->height);
  const uint8_t* beyond = std::find_if(image->indexes, image->indexes + pixel_count,
                                       [count](uint8_t index) { return index >= count; });
  if (beyond == image->indexes + pixel_count) return {};
  std::snprintf(text, sizeof text, "index %d at pixel %zu is beyond the palette's %d entries",
                int(*beyond), size_t(beyond - image->indexes), count);
  return text;
}

// A row's indexes packed at `depth` bits from the most significant bits on, the last byte
// padded with zeros, into `row`.
void pack_row(const uint8_t* indexes, int32_t width, int depth, uint8_t* row) {
  if (depth == 8) {
    std::memcpy(row, indexes, size_t(width));
    return;
  }
  const int per_byte = 8 / depth;
  std::memset(row, 0, (size_t(width) * size_t(depth) + 7) / 8);
  for (int32_t x = 0; x < width; ++x)
    row[x / per_byte] |= uint8_t(indexes[x] << (8 - depth - (x % per_byte) * depth));
}

// The filtered image data: each row after its filter byte 0, `row_bytes` a row; null when
// memory ran out.
uint8_t* filtered_rows(int32_t height, size_t row_bytes) {
  return static_cast<uint8_t*>(mem_alloc(size_t(height) * (row_bytes + 1)));
}

// The file around the compressed `rows`: signature, IHDR, the palette when there is one, the
// comment, IDAT and IEND.
Status assemble(const PngHeader& header, const ExactPalette* palette, const uint8_t* rows,
                size_t rows_length, const PngEncodeOptions* options, ByteBuffer* out) {
  ByteBuffer stream;
  Status status = img_png_deflate(rows, rows_length, options->compression,
                                  std::max(options->threads, 1), &stream);
  if (status.ok()) {
    img_png_signature(out);
    img_png_ihdr(out, header);
    if (palette) img_png_palette(out, palette);
    if (!img_png_comment_chunk(out, options->comment)) out->out_of_memory = true;
    img_png_idat(out, stream.data, stream.size);
    img_png_iend(out);
    if (out->out_of_memory) status = status_no_memory();
  }
  buffer_free(&stream);
  if (!status.ok()) buffer_free(out);
  return status;
}

}  // namespace

Status img_encode_indexed_png(const IndexedImage* image, int bit_depth,
                              const PngEncodeOptions* options, ByteBuffer* out) {
  const std::string refused = refusal(image, bit_depth);
  if (!refused.empty()) return status_bad_input({}, refused);
  const size_t row_bytes = (size_t(image->width) * size_t(bit_depth) + 7) / 8;
  HeapPtr<uint8_t> rows(filtered_rows(image->height, row_bytes));
  if (!rows) return status_no_memory();
  for (int32_t y = 0; y < image->height; ++y) {
    uint8_t* row = rows.get() + size_t(y) * (row_bytes + 1);
    row[0] = 0;
    pack_row(image->indexes + size_t(y) * size_t(image->width), image->width, bit_depth, row + 1);
  }
  const PngHeader header{image->width, image->height, bit_depth, PngColorType::kPalette};
  return assemble(header, image->palette, rows.get(), size_t(image->height) * (row_bytes + 1),
                  options, out);
}

Status img_encode_rgba_png(const Image* image, const PngEncodeOptions* options, ByteBuffer* out) {
  const size_t row_bytes = size_t(image->width) * 4;
  HeapPtr<uint8_t> rows(filtered_rows(image->height, row_bytes));
  if (!rows) return status_no_memory();
  for (int32_t y = 0; y < image->height; ++y) {
    uint8_t* row = rows.get() + size_t(y) * (row_bytes + 1);
    row[0] = 0;
    std::memcpy(row + 1, image->pixels + size_t(y) * row_bytes, row_bytes);
  }
  const PngHeader header{image->width, image->height, 8, PngColorType::kRgba};
  return assemble(header, nullptr, rows.get(), size_t(image->height) * (row_bytes + 1), options,
                  out);
}
