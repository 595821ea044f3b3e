/*
 * Walks the colour entries of ACO and ASE swatch files and of a GIF colour table, turning each
 * into an opaque packed colour that goes straight to the caller's sink. The walkers get their
 * bytes through file.at and end with kCutShort as soon as it gives null, so colours handed over
 * before that point stay handed over. The sink's callbacks return whether to go on, and a false
 * one ends the walk with kStopped. Nothing is kept between calls.
 */
#include "color/palette_swatches.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "color/palette.h"

namespace {

constexpr uint32_t kOpaque = 255;

// The channel rule: truncate toward zero and keep the low 8 bits of that integer.
uint32_t channel(double value) {
  if (!std::isfinite(value)) return 0;
  // Values wrap instead of clamping: 300.7 becomes 300 and then 44. fmod keeps the sign of its
  // first argument, so -1.5 becomes -1 and then 255.
  double low = std::fmod(std::trunc(value), 256.0);
  return static_cast<uint32_t>(low < 0 ? low + 256 : low);
}

uint32_t grey(uint32_t level) {
  return pack_rgba(level, level, level, kOpaque);
}

// Hands one entry to the sink: its colour when it was converted, else the report in `message`
// of a model without conversion.
bool hand_over(const SwatchSink& sink, bool converted, uint32_t color, const char* message) {
  return converted ? sink.color(sink.context, color) : sink.unsupported(sink.context, message);
}

// ---- ACO swatches: big-endian records of a colour space and four 16-bit values.

constexpr size_t kAcoHeader = 4, kAcoValues = 10, kAcoV2Fixed = 14;
constexpr uint32_t kAcoMostRecords = 256;

// Converts one record; false for an unsupported colour space, named in `message`.
bool aco_color(const uint8_t* record, uint32_t* color, char (&message)[32]) {
  const uint32_t v1 = read_be16(record + 2), v2 = read_be16(record + 4), v3 = read_be16(record + 6),
                 v4 = read_be16(record + 8);
  switch (record[1]) {
    case 0:
      *color = pack_rgba(v1 >> 8, v2 >> 8, v3 >> 8, kOpaque);
      return true;
    case 1:
      *color = hsv2rgb(255, int(v1 >> 8), int(v2 >> 8), int(v3 >> 8));
      return true;
    case 2: {
      // Here 65535 stands for no ink and 0 for full ink, the reverse of case 9, so the values
      // multiply directly: 32768 with v4 at 65535 gives 127.
      auto ink = [v4](uint32_t v) { return channel(255.0 * (v / 65535.0) * (v4 / 65535.0)); };
      *color = pack_rgba(ink(v1), ink(v2), ink(v3), kOpaque);
      return true;
    }
    case 8:
      *color = grey(channel(v1 * 255.0 / 10000.0));
      return true;
    case 9: {
      // Ink runs from 0 (none) to 10000 (full): 2500 without black leaves 0.75 * 255, cut to 191.
      const float k = float(v4) / 10000.0f;
      auto ink = [k](uint32_t v) {
        const float c = float(v) / 10000.0f;
        return channel(double(1 - c) * 255.0 * double(1 - k));
      };
      *color = pack_rgba(ink(v1), ink(v2), ink(v3), kOpaque);
      return true;
    }
    default:
      std::snprintf(message, sizeof message, "unsupported color space %02x", record[1]);
      return false;
  }
}

// ---- ASE swatches: blocks, of which colour entries hold a model and float values.

// The values are floats; the products are made in double precision.
uint32_t ase_channel(float v) {
  return channel(double(v) * 255.0);
}
uint32_t ase_ink(float ink, float black) {
  return channel(double(1 - ink) * 255.0 * double(1 - black));
}

float read_be_float(const uint8_t* p) {
  uint32_t bits = read_be32(p);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The colour of `values` floats at `v` in the model whose first letter is G, R or C.
uint32_t ase_color(const uint8_t* v, size_t values) {
  if (values == 1) return grey(ase_channel(read_be_float(v)));
  if (values == 3) {
    return pack_rgba(ase_channel(read_be_float(v)), ase_channel(read_be_float(v + 4)),
                     ase_channel(read_be_float(v + 8)), kOpaque);
  }
  float k = read_be_float(v + 12);
  return pack_rgba(ase_ink(read_be_float(v), k), ase_ink(read_be_float(v + 4), k),
                   ase_ink(read_be_float(v + 8), k), kOpaque);
}

// Reads the colour entry at `entry`.
SwatchEnd ase_entry(ByteSpan file, uint64_t entry, const SwatchSink& sink) {
  const uint8_t* name_length = file.at(entry + 6, 2);
  if (!name_length) return SwatchEnd::kCutShort;
  // The name's length counts 16-bit units, so a length of 4 puts the model at entry + 16 and its
  // values at entry + 20.
  const uint64_t model_at = entry + 8 + 2 * uint64_t{read_be16(name_length)};
  const uint8_t* model = file.at(model_at, 4);
  if (!model) return SwatchEnd::kCutShort;
  // Only the first letter chooses the model. Any other letter leaves 0 values, which goes to the
  // sink as a report, and the walk can continue.
  size_t values = model[0] == 'G' ? 1 : model[0] == 'R' ? 3 : model[0] == 'C' ? 4 : 0;
  char message[40] = "";
  uint32_t color = 0;
  if (values == 0) {
    std::snprintf(message, sizeof message, "unsupported color space '%c%c%c%c'", model[0], model[1],
                  model[2], model[3]);
  } else {
    const uint8_t* v = file.at(model_at + 4, 4 * values);
    if (!v) return SwatchEnd::kCutShort;
    color = ase_color(v, values);
  }
  return hand_over(sink, values != 0, color, message) ? SwatchEnd::kDone : SwatchEnd::kStopped;
}

}  // namespace

// Splits the hue 0..255 into six regions of 43 steps, the last only 41, with f as the position
// inside the region scaled to 0..252. Hue 100 at full s and v is region 2 with f = 84, which gives
// p = 0 and t = 85, so the colour is (0, 255, 85). With s at 0 the hue plays no part and the
// result is the grey v.
uint32_t hsv2rgb(int a, int h, int s, int v) {
  int r = v, g = v, b = v;
  if (s != 0) {
    const int region = h / 43;
    const int f = (h - 43 * region) * 6;
    const int p = ((255 - s) * v + 127) >> 8;
    const int q = ((255 - ((s * f + 127) >> 8)) * v + 127) >> 8;
    const int t = ((255 - (((255 - f) * s + 127) >> 8)) * v + 127) >> 8;
    switch (region) {
      case 0:
        r = v, g = t, b = p;
        break;
      case 1:
        r = q, g = v, b = p;
        break;
      case 2:
        r = p, g = v, b = t;
        break;
      case 3:
        r = p, g = q, b = v;
        break;
      case 4:
        r = t, g = p, b = v;
        break;
      default:
        r = v, g = p, b = q;
        break;
    }
  }
  return pack_rgba(uint32_t(r), uint32_t(g), uint32_t(b), uint32_t(a));
}

SwatchEnd pal_walk_aco(ByteSpan file, AcoNameLength names, const SwatchSink& sink) {
  const uint8_t* header = file.at(0, kAcoHeader);
  if (!header) return SwatchEnd::kCutShort;
  const bool version2 = header[1] == 2;
  const uint32_t records = read_be16(header + 2);
  uint64_t offset = kAcoHeader;
  for (uint32_t i = 0; i < records && i < kAcoMostRecords; ++i) {
    const uint8_t* record = file.at(offset, kAcoValues);
    if (!record) return SwatchEnd::kCutShort;
    char message[32] = "";
    uint32_t color = 0;
    const bool converted = aco_color(record, &color, message);
    // The colour goes out before the name's length is read, so a file that ends right after a
    // record's values still yields that colour.
    if (!hand_over(sink, converted, color, message)) return SwatchEnd::kStopped;
    if (!version2) {
      offset += kAcoValues;
      continue;
    }
    // The name: a 32-bit count of 16-bit characters, then the characters, which are not read.
    const uint8_t* length = file.at(offset + kAcoValues, 4);
    if (!length) return SwatchEnd::kCutShort;
    // Length bytes 00 00 01 02 mean 258 characters when read whole, but 2 when only the last byte
    // counts. The 64-bit offset keeps twice a 32-bit count from wrapping.
    const uint64_t characters = names == AcoNameLength::kWhole ? read_be32(length) : length[3];
    offset += kAcoV2Fixed + 2 * characters;
  }
  return SwatchEnd::kDone;
}

SwatchEnd pal_walk_ase(ByteSpan file, uint32_t blocks, const SwatchSink& sink) {
  uint64_t offset = 12;
  for (uint32_t i = 0; i < blocks; ++i) {
    const uint8_t* header = file.at(offset, 6);
    if (!header) return SwatchEnd::kCutShort;
    if (header[0] == 0x00 && header[1] == 0x01) {
      const SwatchEnd end = ase_entry(file, offset, sink);
      if (end != SwatchEnd::kDone) return end;
    }
    // The stored length leaves out the 6 header bytes. Each step therefore moves forward by at
    // least 6, and a `blocks` count too large for the file ends in kCutShort.
    offset += 6 + uint64_t{read_be32(header + 2)};
  }
  return SwatchEnd::kDone;
}

SwatchEnd pal_walk_gif_table(ByteSpan file, const SwatchSink& sink) {
  const uint8_t* flags = file.at(10, 1);
  if (!flags) return SwatchEnd::kCutShort;
  // The low three bits give 2 to 256 entries: 7 means 256, or 768 bytes. The table is fetched in
  // one piece, so a truncated one yields no colours at all.
  const int entries = 2 << (*flags & 7);
  const uint8_t* table = file.at(13, 3 * size_t(entries));
  if (!table) return SwatchEnd::kCutShort;
  for (int i = 0; i < entries; ++i) {
    const uint8_t* rgb = table + 3 * i;
    if (!sink.color(sink.context, pack_rgba(rgb[0], rgb[1], rgb[2], kOpaque))) {
      return SwatchEnd::kStopped;
    }
  }
  return SwatchEnd::kDone;
}
