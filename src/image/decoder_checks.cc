#include "image/decoder_checks.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/byte_span.h"

namespace {

// The byte at `pos`, or 0 past the end, as the decoder reads it.
uint8_t byte_at(const uint8_t* data, size_t size, size_t pos) {
  return pos < size ? data[pos] : 0;
}

// What the decoder has been told so far: the tables defined (bit t for table t) and the
// frame's components with their quantisation tables.
struct JpegState {
  unsigned dc = 0, ac = 0, quant = 0;
  bool progressive = false;
  int components = 0;
  uint8_t id[4] = {};
  uint8_t quant_of[4] = {};
  uint8_t sampling[4] = {};  // horizontal factor << 4 | vertical factor
  uint32_t width = 0, height = 0;
  uint32_t restart_interval = 0;  // MCUs between restart markers, or 0
  unsigned decoded = 0;           // bit c: a scan set every block of component c
  bool tables_ok = true;
  // The scan being walked: the components it sets whole, and the restart markers it needs
  // for that and has met so far.
  unsigned scan_sets = 0;
  uint64_t scan_needs = 0, scan_restarts = 0;
};

// Reads the tables of a DHT segment as the decoder does, from `pos` with `length` bytes
// after the length field, noting the tables defined. False at a table of more than 256 codes,
// which the decoder would write past its tables for. The values are not looked at: a DC
// value above 15 is harmless until a block decodes it, and the decoder refuses the file there.
bool read_dht(const uint8_t* data, size_t size, size_t pos, long length, JpegState* state) {
  while (length > 0) {
    const uint8_t id = byte_at(data, size, pos++);
    if ((id >> 4) > 1 || (id & 15) > 3) return true;  // the decoder stops here
    long codes = 0;
    for (int i = 0; i < 16; ++i) codes += byte_at(data, size, pos++);
    if (codes > 256) return false;
    ((id >> 4) ? state->ac : state->dc) |= 1u << (id & 15);
    pos += size_t(codes);
    length -= 17 + codes;
  }
  return true;
}

void read_dqt(const uint8_t* data, size_t size, size_t pos, long length, JpegState* state) {
  while (length > 0) {
    const uint8_t id = byte_at(data, size, pos++);
    if ((id >> 4) > 1 || (id & 15) > 3) return;  // the decoder stops here
    state->quant |= 1u << (id & 15);
    const long entries = (id >> 4) ? 128 : 64;
    pos += size_t(entries);
    length -= 1 + entries;
  }
}

// `pos` is at the segment's length field.
void read_frame(const uint8_t* data, size_t size, size_t pos, uint8_t marker, JpegState* state) {
  state->progressive = marker == 0xc2;
  state->height = uint32_t{byte_at(data, size, pos + 3)} << 8 | byte_at(data, size, pos + 4);
  state->width = uint32_t{byte_at(data, size, pos + 5)} << 8 | byte_at(data, size, pos + 6);
  const int count = byte_at(data, size, pos + 7);
  state->components = count <= 4 ? count : 0;  // more: the decoder refuses the file
  for (int i = 0; i < state->components; ++i) {
    state->id[i] = byte_at(data, size, pos + 8 + 3 * size_t(i));
    state->sampling[i] = byte_at(data, size, pos + 9 + 3 * size_t(i));
    state->quant_of[i] = byte_at(data, size, pos + 10 + 3 * size_t(i));
  }
}

// How many MCUs the decoder counts down the restart interval with in a scan of `count`
// components, the first of them `component`: the component's own blocks when it is alone,
// else the frame's MCUs.
uint64_t scan_mcus(const JpegState& state, int count, int component) {
  int h_max = 1, v_max = 1;
  for (int c = 0; c < state.components; ++c) {
    h_max = std::max(h_max, state.sampling[c] >> 4);
    v_max = std::max(v_max, state.sampling[c] & 15);
  }
  if (count != 1) {
    const uint64_t mcu_w = 8u * unsigned(h_max), mcu_h = 8u * unsigned(v_max);
    return (state.width + mcu_w - 1) / mcu_w * ((state.height + mcu_h - 1) / mcu_h);
  }
  const uint64_t h = state.sampling[component] >> 4, v = state.sampling[component] & 15;
  const uint64_t x = (state.width * h + unsigned(h_max) - 1) / unsigned(h_max);
  const uint64_t y = (state.height * v + unsigned(v_max) - 1) / unsigned(v_max);
  return ((x + 7) >> 3) * ((y + 7) >> 3);
}

// Ends the scan being walked: its components count as set only when it met a restart marker
// at the end of each restart interval but the last (without one, the decoder ends the scan
// there and leaves the rest of its blocks unwritten).
void end_scan(JpegState* state) {
  if (state->scan_restarts >= state->scan_needs) state->decoded |= state->scan_sets;
  state->scan_sets = 0;
  state->scan_needs = state->scan_restarts = 0;
}

// False when the scan starting at `pos` decodes with a table that no segment before it
// defined: the decoder would read its uninitialised tables, and indexes computed from them
// run past its arrays. A baseline scan uses both Huffman tables of each component, a
// progressive one only the DC table (first DC scans) or only the AC table (AC scans).
bool scan_tables_defined(const uint8_t* data, size_t size, size_t pos, const JpegState& state) {
  const int count = byte_at(data, size, pos);
  const size_t bands = pos + 1 + 2 * size_t(count);
  const int spectral_start = byte_at(data, size, bands);
  const int approximation_high = byte_at(data, size, bands + 2) >> 4;
  const bool uses_dc = !state.progressive || (spectral_start == 0 && approximation_high == 0);
  const bool uses_ac = !state.progressive || spectral_start != 0;
  for (int i = 0; i < count; ++i) {
    const uint8_t id = byte_at(data, size, pos + 1 + 2 * size_t(i));
    const uint8_t tables = byte_at(data, size, pos + 2 + 2 * size_t(i));
    int component = 0;
    while (component < state.components && state.id[component] != id) ++component;
    if (component == state.components) return true;  // the decoder refuses the file
    const unsigned quant = state.quant_of[component], dc = tables >> 4, ac = tables & 15;
    if (quant > 3 || dc > 3 || ac > 3) return true;  // likewise
    if (!(state.quant >> quant & 1)) return false;
    if (uses_dc && !(state.dc >> dc & 1)) return false;
    if (uses_ac && !(state.ac >> ac & 1)) return false;
  }
  return true;
}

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

// Little-endian numbers as the decoder reads them: bytes past the end count as 0.
uint32_t le16_at(const uint8_t* data, size_t size, size_t pos) {
  return uint32_t{byte_at(data, size, pos)} | uint32_t{byte_at(data, size, pos + 1)} << 8;
}

uint32_t le32_at(const uint8_t* data, size_t size, size_t pos) {
  return le16_at(data, size, pos) | le16_at(data, size, pos + 2) << 16;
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
  const int64_t offset = int32_t(le32_at(data, size, 10));
  const int64_t header = int32_t(le32_at(data, size, 14));
  if (offset < 0) return false;
  if (header != 12 && header != 40 && header != 56 && header != 108 && header != 124) return false;
  const bool core = header == 12;
  bmp->width = core ? le16_at(data, size, 18) : le32_at(data, size, 18);
  const int64_t height = core ? le16_at(data, size, 20) : int32_t(le32_at(data, size, 22));
  bmp->height = height < 0 ? -height : height;
  if (le16_at(data, size, core ? 22 : 26) != 1) return false;
  bmp->bits = int(le16_at(data, size, core ? 24 : 28));
  if (bmp->bits != 1 && bmp->bits != 4 && bmp->bits != 8) return false;
  if (!core && le32_at(data, size, 30) != 0) return false;  // other compressions: refused
  const int64_t limit = int64_t{1} << 24;                   // the decoder's largest side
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
    const uint8_t byte = byte_at(data, size, pos + size_t(x / per_byte));
    const int shift = 8 - bmp.bits * int(x % per_byte + 1);
    if (((byte >> shift) & ((1 << bmp.bits) - 1)) >= bmp.entries) return false;
  }
  return true;
}

// Starts the scan at `pos`, noting the components it would set whole: any scan of a baseline
// frame, and the first DC scan of a progressive one, which also clears the other
// coefficients (a later scan only refines what such a scan set); and the restart markers it
// needs for that.
void start_scan(const uint8_t* data, size_t size, size_t pos, JpegState* state) {
  const int count = byte_at(data, size, pos);
  const size_t bands = pos + 1 + 2 * size_t(count);
  const bool first_dc = byte_at(data, size, bands) == 0 && byte_at(data, size, bands + 2) >> 4 == 0;
  int first = -1;
  for (int i = 0; i < count; ++i) {
    const uint8_t id = byte_at(data, size, pos + 1 + 2 * size_t(i));
    for (int c = 0; c < state->components; ++c) {
      if (state->id[c] != id) continue;
      if (first < 0) first = c;
      if (!state->progressive || first_dc) state->scan_sets |= 1u << c;
    }
  }
  if (first < 0 || state->restart_interval == 0) return;
  const uint64_t intervals =
      (scan_mcus(*state, count, first) + state->restart_interval - 1) / state->restart_interval;
  state->scan_needs = intervals > 0 ? intervals - 1 : 0;
}

// Walks a JPEG's markers as the decoder reads them, up to its end marker, noting the tables
// and the scans. Files that are not JPEG leave the state as it starts.
JpegState walk_jpeg(const uint8_t* data, size_t size) {
  JpegState state;
  // The decoder takes a start marker after any number of 0xff fill bytes.
  size_t pos = 0;
  while (pos < size && data[pos] == 0xff) ++pos;
  if (pos == 0 || pos >= size || data[pos] != 0xd8) return state;
  ++pos;
  // Every marker the decoder could act on stands after an 0xff; walking segment by segment,
  // and byte by byte through padding and entropy-coded data, finds them all.
  while (pos < size) {
    if (data[pos] != 0xff) {
      ++pos;
      continue;
    }
    while (pos < size && data[pos] == 0xff) ++pos;
    if (pos >= size) break;
    const uint8_t marker = data[pos++];
    if (marker >= 0xd0 && marker <= 0xd7) ++state.scan_restarts;
    if (marker == 0x00 || marker == 0x01 || marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7)) {
      continue;  // no length follows
    }
    end_scan(&state);
    if (marker == 0xd9 || pos + 2 > size) break;
    const size_t length = read_be16(data + pos);
    const long body = long(length) - 2;
    if (marker == 0xc4 && !read_dht(data, size, pos + 2, body, &state)) {
      state.tables_ok = false;
      return state;
    }
    if (marker == 0xdb) read_dqt(data, size, pos + 2, body, &state);
    if (marker >= 0xc0 && marker <= 0xc2) read_frame(data, size, pos, marker, &state);
    if (marker == 0xda) {
      if (!scan_tables_defined(data, size, pos + 2, state)) {
        state.tables_ok = false;
        return state;
      }
      start_scan(data, size, pos + 2, &state);
    }
    if (marker == 0xdd) {
      state.restart_interval =
          uint32_t{byte_at(data, size, pos + 2)} << 8 | byte_at(data, size, pos + 3);
    }
    pos += length;
  }
  end_scan(&state);
  return state;
}

}  // namespace

bool jpeg_tables_ok(const uint8_t* data, size_t size) {
  return walk_jpeg(data, size).tables_ok;
}

bool jpeg_components_decoded(const uint8_t* data, size_t size) {
  const JpegState state = walk_jpeg(data, size);
  return state.decoded == (1u << state.components) - 1;
}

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
         bmp_indexes_in_palette(data, size);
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
