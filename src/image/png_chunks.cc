/*
 * Serialises PNG chunks onto the end of a growing buffer, with every chunk passing through
 * img_png_chunk for its framing and CRC. Nothing here tracks which chunks were already written, so
 * the caller must call in file order: signature, IHDR, palette, comment, IDAT, IEND. Append
 * failures stay in the buffer's flag, which lets a caller check once at the end.
 */
#include "image/png_chunks.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "base/memory.h"
#include "image/png_deflate.h"

namespace {

void put_be32(uint8_t* at, uint32_t value) {
  at[0] = uint8_t(value >> 24);
  at[1] = uint8_t(value >> 16);
  at[2] = uint8_t(value >> 8);
  at[3] = uint8_t(value);
}

void append_be32(ByteBuffer* out, uint32_t value) {
  uint8_t bytes[4];
  put_be32(bytes, value);
  buffer_append(out, bytes, 4);
}

}  // namespace

void img_png_signature(ByteBuffer* out) {
  static const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  buffer_append(out, kSignature, sizeof kSignature);
}

void img_png_chunk(ByteBuffer* out, const char* type, const uint8_t* data, size_t length) {
  append_be32(out, uint32_t(length));
  buffer_append(out, type, 4);
  buffer_append(out, data, length);
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
  // crc32 takes a uInt length: the data goes through in parts that fit one.
  for (size_t done = 0; done < length;) {
    // At most 2^30 bytes a turn; the running CRC carries over, so the split leaves the result
    // unchanged.
    const size_t part = std::min<size_t>(length - done, 1u << 30);
    crc = crc32(crc, data + done, uInt(part));
    done += part;
  }
  append_be32(out, uint32_t(crc));
}

void img_png_ihdr(ByteBuffer* out, const PngHeader& header) {
  uint8_t data[13];
  put_be32(data, uint32_t(header.width));
  put_be32(data + 4, uint32_t(header.height));
  data[8] = uint8_t(header.bit_depth);
  data[9] = uint8_t(header.color_type);
  data[10] = 0;  // deflate
  data[11] = 0;  // adaptive filtering (every row of ours has filter 0)
  data[12] = 0;  // no interlacing
  img_png_chunk(out, "IHDR", data, sizeof data);
}

void img_png_palette(ByteBuffer* out, const ExactPalette* palette, PngTrns trns_length) {
  uint8_t plte[3 * kExactMostEntries] = {};
  uint8_t trns[kExactMostEntries] = {};
  int trns_count = 0;
  for (int i = 0; i < palette->count; ++i) {
    // An entry holds red in its lowest byte and alpha in its highest: 0x80030201 gives PLTE 1, 2,
    // 3 and alpha 128.
    const uint32_t c = palette->entries[i];
    plte[3 * i] = uint8_t(c);
    plte[3 * i + 1] = uint8_t(c >> 8);
    plte[3 * i + 2] = uint8_t(c >> 16);
    trns[i] = uint8_t(c >> 24);
    // Alphas 255, 0, 255 give a count of 2 for kUpToLastTranslucent, dropping the opaque tail, and
    // 3 for kEveryEntry.
    if (trns[i] != 255 || trns_length == PngTrns::kEveryEntry) trns_count = i + 1;
  }
  img_png_chunk(out, "PLTE", plte, 3 * size_t(palette->count));
  if (trns_count > 0) img_png_chunk(out, "tRNS", trns, size_t(trns_count));
}

bool img_png_comment_chunk(ByteBuffer* out, const char* comment) {
  if (!comment || !comment[0]) return true;
  static const char kKeyword[] = "Comment";  // with its null, then compression method 0
  ByteBuffer data;
  buffer_append(&data, kKeyword, sizeof kKeyword);
  const uint8_t method = 0;
  buffer_append(&data, &method, 1);
  // The stream lands behind the keyword and method byte; on failure `out` gets no part of the
  // chunk.
  const bool packed =
      img_png_deflate_text(reinterpret_cast<const uint8_t*>(comment), std::strlen(comment), &data)
          .ok() &&
      !data.out_of_memory;
  if (packed) img_png_chunk(out, "zTXt", data.data, data.size);
  buffer_free(&data);
  return packed && !out->out_of_memory;
}

void img_png_idat(ByteBuffer* out, const uint8_t* data, size_t length) {
  size_t done = 0;
  // Tests after the body so that empty data still makes one chunk; 2.5 MiB makes three, the last
  // of 0.5 MiB.
  do {
    const size_t part = std::min(length - done, kIdatChunkBytes);
    img_png_chunk(out, "IDAT", data + done, part);
    done += part;
  } while (done < length);
}

void img_png_iend(ByteBuffer* out) {
  img_png_chunk(out, "IEND", nullptr, 0);
}
