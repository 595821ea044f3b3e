#include "image/decoder_checks.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/byte_span.h"
#include "image/decoder_bytes.h"

namespace {

// A binary PNM header as the decoder reads it: width, height and sample maximum, whether one
// of them overflowed the decoder's int, and where the pixel data starts.
struct PnmHeader {
  long values[3] = {0, 0, 0};
  bool overflow = false;
  size_t data_start = 0;
};

// False when the file is not a P5 or P6. The decoder's reading: white space and '#' comments
// between three decimal numbers, then the one byte after the last number, whatever it is.
bool read_pnm_header(const uint8_t* data, size_t size, PnmHeader* header) {
  if (size < 2 || data[0] != 'P' || (data[1] != '5' && data[1] != '6')) return false;
  size_t pos = 2;
  auto skip_blanks = [&] {
    for (;;) {
      while (pos < size && std::strchr(" \t\n\v\f\r", data[pos]) && data[pos]) ++pos;
      if (pos >= size || data[pos] != '#') return;
      while (pos < size && data[pos] != '\n' && data[pos] != '\r') ++pos;
    }
  };
  for (long& value : header->values) {
    skip_blanks();
    for (; pos < size && data[pos] >= '0' && data[pos] <= '9'; ++pos) {
      const int digit = data[pos] - '0';
      if (value > (INT_MAX - digit) / 10) header->overflow = true;
      if (header->overflow) return true;
      value = value * 10 + digit;
    }
  }
  header->data_start = pos + 1;
  return true;
}

// What the decoder takes from a BMP header for an image of palette indexes.
struct BmpIndexes {
  int64_t width = 0, height = 0;
  int bits = 0;           // 1, 4 or 8
  int64_t entries = 0;    // the palette entries the decoder reads from the file
  size_t data_start = 0;  // where the rows start
};

// False when the file is not a BMP of palette indexes that the decoder would decode.
bool read_bmp_indexes(const uint8_t* data, size_t size, BmpIndexes* bmp) {
  if (size < 2 || data[0] != 'B' || data[1] != 'M') return false;
  const int64_t offset = int32_t(decoder_le32(data, size, 10));
  const int64_t header = int32_t(decoder_le32(data, size, 14));
  if (offset < 0) return false;
  if (header != 12 && header != 40 && header != 56 && header != 108 && header != 124) return false;
  const bool core = header == 12;
  bmp->width = core ? decoder_le16(data, size, 18) : decoder_le32(data, size, 18);
  const int64_t height =
      core ? decoder_le16(data, size, 20) : int32_t(decoder_le32(data, size, 22));
  bmp->height = height < 0 ? -height : height;
  if (decoder_le16(data, size, core ? 22 : 26) != 1) return false;
  bmp->bits = int(decoder_le16(data, size, core ? 24 : 28));
  if (bmp->bits != 1 && bmp->bits != 4 && bmp->bits != 8) return false;
  if (!core && decoder_le32(data, size, 30) != 0) return false;  // other compressions: refused
  const int64_t limit = int64_t{1} << 24;                        // the decoder's largest side
  if (bmp->width > limit || bmp->height > limit) return false;
  // The decoder's own arithmetic, including its 24 for the 12-byte header.
  bmp->entries = core ? (offset - 14 - 24) / 3 : (offset - 14 - header) >> 2;
  if (bmp->entries == 0 || bmp->entries > 256) return false;  // the decoder refuses these
  bmp->data_start = size_t(offset);
  return true;
}

// Whether every index of the row at `pos` (read as the decoder reads it, zeros past the end)
// names one of the `entries` palette entries.
bool bmp_row_in_palette(const uint8_t* data, size_t size, size_t pos, const BmpIndexes& bmp) {
  for (int64_t x = 0; x < bmp.width; ++x) {
    const int per_byte = 8 / bmp.bits;
    const uint8_t byte = decoder_byte(data, size, pos + size_t(x / per_byte));
    const int shift = 8 - bmp.bits * int(x % per_byte + 1);
    if (((byte >> shift) & ((1 << bmp.bits) - 1)) >= bmp.entries) return false;
  }
  return true;
}

}  // namespace

bool pnm_header_ok(const uint8_t* data, size_t size) {
  PnmHeader header;
  return !read_pnm_header(data, size, &header) || (!header.overflow && header.values[2] <= 255);
}

bool pnm_data_complete(const uint8_t* data, size_t size) {
  PnmHeader header;
  if (!read_pnm_header(data, size, &header) || header.overflow) return true;
  const uint64_t channels = data[1] == '6' ? 3 : 1;
  const uint64_t needed = uint64_t(header.values[0]) * uint64_t(header.values[1]) * channels;
  return needed <= size - std::min(size, header.data_start);
}

bool bmp_indexes_in_palette(const uint8_t* data, size_t size) {
  BmpIndexes bmp;
  if (!read_bmp_indexes(data, size, &bmp) || bmp.width == 0 || bmp.height == 0) return true;
  // A palette of no entries at all (an offset inside the header) leaves every colour unset.
  if (bmp.entries < 0) return false;
  const int64_t row_bytes = (bmp.width * bmp.bits + 7) / 8;
  const int64_t stride = (row_bytes + 3) / 4 * 4;
  // Past the end the decoder reads index 0, which is in the palette.
  for (int64_t y = 0; y < bmp.height && bmp.data_start + size_t(y * stride) < size; ++y) {
    if (!bmp_row_in_palette(data, size, bmp.data_start + size_t(y * stride), bmp)) return false;
  }
  return true;
}

bool decoder_checks_pass(const uint8_t* data, size_t size) {
  return jpeg_tables_ok(data, size) && jpeg_components_decoded(data, size) &&
         pnm_header_ok(data, size) && pnm_data_complete(data, size) &&
         bmp_indexes_in_palette(data, size) && png_indexes_in_palette(data, size);
}

bool png_drop_empty_data_chunks(const uint8_t* data, size_t size, std::vector<uint8_t>* without) {
  static const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0) return false;
  const ByteSpan file{data, size};
  size_t kept_to = 0;  // the bytes before this offset are settled
  bool found = false;
  // The first chunk stays whatever it is: the decoder's "IHDR first" check must still see it.
  // The decoder reads a chunk once its length and type are there: an empty IDAT at the end of
  // a file cut short, without all of its CRC, is dropped too.
  for (size_t pos = 8, index = 0; const uint8_t *header = file.at(pos, 8); ++index) {
    const uint32_t length = read_be32(header);
    if (index > 0 && length == 0 && std::memcmp(header + 4, "IDAT", 4) == 0) {
      if (!found) without->clear();
      without->insert(without->end(), data + kept_to, data + pos);
      kept_to = std::min(pos + 12, size);
      found = true;
    }
    if (size_t{length} + 12 > size - pos) break;
    pos += size_t{length} + 12;
  }
  if (found) without->insert(without->end(), data + kept_to, data + size);
  return found;
}
