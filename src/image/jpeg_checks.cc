#include "image/jpeg_checks.h"

#include <algorithm>

#include "base/byte_span.h"
#include "image/decoder_bytes.h"

namespace {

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
    const uint8_t id = decoder_byte(data, size, pos++);
    if ((id >> 4) > 1 || (id & 15) > 3) return true;  // the decoder stops here
    long codes = 0;
    for (int i = 0; i < 16; ++i) codes += decoder_byte(data, size, pos++);
    if (codes > 256) return false;
    ((id >> 4) ? state->ac : state->dc) |= 1u << (id & 15);
    pos += size_t(codes);
    length -= 17 + codes;
  }
  return true;
}

void read_dqt(const uint8_t* data, size_t size, size_t pos, long length, JpegState* state) {
  while (length > 0) {
    const uint8_t id = decoder_byte(data, size, pos++);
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
  state->height =
      uint32_t{decoder_byte(data, size, pos + 3)} << 8 | decoder_byte(data, size, pos + 4);
  state->width =
      uint32_t{decoder_byte(data, size, pos + 5)} << 8 | decoder_byte(data, size, pos + 6);
  const int count = decoder_byte(data, size, pos + 7);
  state->components = count <= 4 ? count : 0;  // more: the decoder refuses the file
  for (int i = 0; i < state->components; ++i) {
    state->id[i] = decoder_byte(data, size, pos + 8 + 3 * size_t(i));
    state->sampling[i] = decoder_byte(data, size, pos + 9 + 3 * size_t(i));
    state->quant_of[i] = decoder_byte(data, size, pos + 10 + 3 * size_t(i));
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
  const int count = decoder_byte(data, size, pos);
  const size_t bands = pos + 1 + 2 * size_t(count);
  const int spectral_start = decoder_byte(data, size, bands);
  const int approximation_high = decoder_byte(data, size, bands + 2) >> 4;
  const bool uses_dc = !state.progressive || (spectral_start == 0 && approximation_high == 0);
  const bool uses_ac = !state.progressive || spectral_start != 0;
  for (int i = 0; i < count; ++i) {
    const uint8_t id = decoder_byte(data, size, pos + 1 + 2 * size_t(i));
    const uint8_t tables = decoder_byte(data, size, pos + 2 + 2 * size_t(i));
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

// Starts the scan at `pos`, noting the components it would set whole: any scan of a baseline
// frame, and the first DC scan of a progressive one, which also clears the other
// coefficients (a later scan only refines what such a scan set); and the restart markers it
// needs for that.
void start_scan(const uint8_t* data, size_t size, size_t pos, JpegState* state) {
  const int count = decoder_byte(data, size, pos);
  const size_t bands = pos + 1 + 2 * size_t(count);
  const bool first_dc =
      decoder_byte(data, size, bands) == 0 && decoder_byte(data, size, bands + 2) >> 4 == 0;
  int first = -1;
  for (int i = 0; i < count; ++i) {
    const uint8_t id = decoder_byte(data, size, pos + 1 + 2 * size_t(i));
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
          uint32_t{decoder_byte(data, size, pos + 2)} << 8 | decoder_byte(data, size, pos + 3);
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
