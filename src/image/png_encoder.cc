#include "image/png_encoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/memory.h"
#include "color/palette.h"
#include "color/palette_index.h"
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

// What goes between IHDR and the comment: the palette and its alphas, or nothing.
struct PaletteChunks {
  const ExactPalette* palette = nullptr;  ///< null for none
  PngTrns trns = PngTrns::kUpToLastTranslucent;
};

// The file around the compressed `rows`: signature, IHDR, the palette when there is one, the
// comment, IDAT and IEND.
Status assemble(const PngHeader& header, PaletteChunks palette, const uint8_t* rows,
                size_t rows_length, const PngEncodeOptions* options, ByteBuffer* out) {
  ByteBuffer stream;
  Status status = img_png_deflate(rows, rows_length, options->compression,
                                  std::max(options->threads, 1), options->piece_limit, &stream);
  if (status.ok()) {
    img_png_signature(out);
    img_png_ihdr(out, header);
    if (palette.palette) img_png_palette(out, palette.palette, palette.trns);
    if (!img_png_comment_chunk(out, options->comment)) out->out_of_memory = true;
    img_png_idat(out, stream.data, stream.size);
    img_png_iend(out);
    if (out->out_of_memory) status = status_no_memory();
  }
  buffer_free(&stream);
  if (!status.ok()) buffer_free(out);
  return status;
}

// The file of indexes the caller has checked, at `bit_depth`, with the alphas `trns` says.
Status encode_indexes(const IndexedImage* image, int bit_depth, PngTrns trns,
                      const PngEncodeOptions* options, ByteBuffer* out) {
  const size_t row_bytes = (size_t(image->width) * size_t(bit_depth) + 7) / 8;
  HeapPtr<uint8_t> rows(filtered_rows(image->height, row_bytes));
  if (!rows) return status_no_memory();
  for (int32_t y = 0; y < image->height; ++y) {
    uint8_t* row = rows.get() + size_t(y) * (row_bytes + 1);
    row[0] = 0;
    pack_row(image->indexes + size_t(y) * size_t(image->width), image->width, bit_depth, row + 1);
  }
  const PngHeader header{image->width, image->height, bit_depth, PngColorType::kPalette};
  return assemble(header, PaletteChunks{image->palette, trns}, rows.get(),
                  size_t(image->height) * (row_bytes + 1), options, out);
}

// Sets *palette to the colours pal_color gives the pixels, in its order, and `indexes` to
// each pixel's entry: through the palette's index when there is one (the same answers).
void quantise(const Image* image, uint8_t* indexes, ExactPalette* palette) {
  const size_t pixel_count = size_t(image->width) * size_t(image->height);
  Palette colors{};
  const Palette empty{};
  PaletteIndex* index = pal_index_create(&empty);
  if (index) {
    pal_index_pixels(&colors, index, image->pixels, pixel_count, indexes);
  } else {
    for (size_t i = 0; i < pixel_count; ++i) {
      const uint8_t* p = image->pixels + i * 4;
      indexes[i] = uint8_t(pal_color(&colors, p[0], p[1], p[2], p[3]));
    }
  }
  pal_index_free(index);
  *palette = ExactPalette{};
  palette->count = colors.count;
  std::copy(colors.colors, colors.colors + colors.count, palette->entries);
}

}  // namespace

Status img_encode_indexed_png(const IndexedImage* image, int bit_depth,
                              const PngEncodeOptions* options, ByteBuffer* out) {
  const std::string refused = refusal(image, bit_depth);
  if (!refused.empty()) return status_bad_input({}, refused);
  return encode_indexes(image, bit_depth, PngTrns::kUpToLastTranslucent, options, out);
}

Status img_encode_quantised_png(const Image* image, const PngEncodeOptions* options,
                                ByteBuffer* out) {
  HeapPtr<uint8_t> indexes(
      static_cast<uint8_t*>(mem_alloc(size_t(image->width) * size_t(image->height))));
  if (!indexes) return status_no_memory();
  ExactPalette palette;
  quantise(image, indexes.get(), &palette);
  const IndexedImage indexed{indexes.get(), image->width, image->height, &palette};
  return encode_indexes(&indexed, 8, PngTrns::kEveryEntry, options, out);
}

Status img_encode_index_image_png(const IndexedImage* image, const PngEncodeOptions* options,
                                  ByteBuffer* out) {
  const std::string refused = refusal(image, 8);
  if (!refused.empty()) return status_bad_input({}, refused);
  const size_t row_bytes = size_t(image->width) * 2;
  HeapPtr<uint8_t> rows(filtered_rows(image->height, row_bytes));
  if (!rows) return status_no_memory();
  for (int32_t y = 0; y < image->height; ++y) {
    uint8_t* row = rows.get() + size_t(y) * (row_bytes + 1);
    const uint8_t* indexes = image->indexes + size_t(y) * size_t(image->width);
    row[0] = 0;
    for (int32_t x = 0; x < image->width; ++x) {
      row[1 + 2 * x] = indexes[x];
      row[2 + 2 * x] = uint8_t(image->palette->entries[indexes[x]] >> 24);
    }
  }
  const PngHeader header{image->width, image->height, 8, PngColorType::kGreyAlpha};
  PngEncodeOptions uncommented = *options;
  uncommented.comment = nullptr;
  return assemble(header, PaletteChunks{}, rows.get(), size_t(image->height) * (row_bytes + 1),
                  &uncommented, out);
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
  return assemble(header, PaletteChunks{}, rows.get(), size_t(image->height) * (row_bytes + 1),
                  options, out);
}
