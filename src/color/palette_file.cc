#include "color/palette_file.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "color/palette_reader.h"
#include "image/image_loader.h"

namespace {

constexpr uint32_t kOpaque = 255;

// The channel rule: truncate toward zero and keep the low 8 bits of that integer.
uint32_t channel(double value) {
  if (!std::isfinite(value)) return 0;
  double low = std::fmod(std::trunc(value), 256.0);
  return static_cast<uint32_t>(low < 0 ? low + 256 : low);
}

uint32_t grey(uint32_t level) {
  return pack_rgba(level, level, level, kOpaque);
}

// ---- ACO swatches: big-endian records of a colour space and four 16-bit values.

constexpr size_t kAcoHeader = 4, kAcoValues = 10, kAcoNameLength = 13, kAcoV2Fixed = 14;

void warn(const PalWarnings* warnings, const char* message) {
  if (warnings && warnings->warn) warnings->warn(warnings->context, message);
}

// Converts one record; returns false for an unsupported colour space, which it reports.
bool aco_color(const uint8_t* record, uint32_t* color, const PalWarnings* warnings) {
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
      auto ink = [v4](uint32_t v) { return channel(255.0 * (v / 65535.0) * (v4 / 65535.0)); };
      *color = pack_rgba(ink(v1), ink(v2), ink(v3), kOpaque);
      return true;
    }
    case 8:
      *color = grey(channel(v1 * 255.0 / 10000.0));
      return true;
    case 9: {
      const float k = float(v4) / 10000.0f;
      auto ink = [k](uint32_t v) {
        const float c = float(v) / 10000.0f;
        return channel(double(1 - c) * 255.0 * double(1 - k));
      };
      *color = pack_rgba(ink(v1), ink(v2), ink(v3), kOpaque);
      return true;
    }
    default: {
      char message[32];
      std::snprintf(message, sizeof message, "unsupported color space %02x", record[1]);
      warn(warnings, message);
      return false;
    }
  }
}

void read_aco(ByteSpan file, Palette* palette, const PalWarnings* warnings) {
  const bool version2 = file.data[1] == 2;
  const uint32_t records = read_be16(file.data + 2);
  uint64_t offset = kAcoHeader;
  for (uint32_t i = 0; i < records && i < 256; ++i) {
    const uint8_t* record = file.at(offset, kAcoValues);
    if (!record || palette->count >= 256) return;
    uint32_t color;
    if (aco_color(record, &color, warnings) && !pal_add(palette, color)) return;
    if (!version2) {
      offset += kAcoValues;
      continue;
    }
    // Only the low byte of the name's length is used; the name itself is not read.
    const uint8_t* length = file.at(offset + kAcoNameLength, 1);
    if (!length) return;
    offset += kAcoV2Fixed + 2 * uint64_t{*length};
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

// Reads the colour entry at `entry`; returns false when its bytes run past the buffer.
bool ase_entry(ByteSpan file, uint64_t entry, Palette* palette, bool* full,
               const PalWarnings* warnings) {
  const uint8_t* name_length = file.at(entry + 6, 2);
  if (!name_length) return false;
  const uint64_t model_at = entry + 8 + 2 * uint64_t{read_be16(name_length)};
  const uint8_t* model = file.at(model_at, 4);
  if (!model) return false;
  size_t values = model[0] == 'G' ? 1 : model[0] == 'R' ? 3 : model[0] == 'C' ? 4 : 0;
  if (values == 0) {
    char message[40];
    std::snprintf(message, sizeof message, "unsupported color space '%c%c%c%c'", model[0], model[1],
                  model[2], model[3]);
    warn(warnings, message);
    return true;
  }
  const uint8_t* v = file.at(model_at + 4, 4 * values);
  if (!v) return false;
  uint32_t color;
  if (values == 1) {
    color = grey(ase_channel(read_be_float(v)));
  } else if (values == 3) {
    color = pack_rgba(ase_channel(read_be_float(v)), ase_channel(read_be_float(v + 4)),
                      ase_channel(read_be_float(v + 8)), kOpaque);
  } else {
    float k = read_be_float(v + 12);
    color = pack_rgba(ase_ink(read_be_float(v), k), ase_ink(read_be_float(v + 4), k),
                      ase_ink(read_be_float(v + 8), k), kOpaque);
  }
  *full = !pal_add(palette, color);
  return true;
}

void read_ase(ByteSpan file, Palette* palette, const PalWarnings* warnings) {
  const uint32_t blocks = read_be16(file.data + 10);
  uint64_t offset = 12;
  for (uint32_t i = 0; i < blocks && palette->count < 256; ++i) {
    const uint8_t* header = file.at(offset, 6);
    if (!header) return;
    if (header[0] == 0x00 && header[1] == 0x01) {
      bool full = false;
      if (!ase_entry(file, offset, palette, &full, warnings) || full) return;
    }
    offset += 6 + uint64_t{read_be32(header + 2)};
  }
}

// ---- GIF: the global colour table, as it stands.

void read_gif_table(ByteSpan file, Palette* palette) {
  const int entries = 2 << (file.data[10] & 7);
  const uint8_t* table = file.at(13, 3 * size_t(entries));  // always inside the buffer
  if (!table) return;
  for (int i = 0; i < entries; ++i) {
    const uint8_t* rgb = table + 3 * i;
    palette->colors[i] = pack_rgba(rgb[0], rgb[1], rgb[2], kOpaque);
  }
  palette->count = entries;
}

bool is_hex_digit(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool has_aco_extension(const char* path) {
  const char* dot = std::strrchr(path, '.');
  return dot && std::strcmp(dot, ".aco") == 0;
}

}  // namespace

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

PalSource pal_parse(const uint8_t* data, size_t size, const char* name, Palette* palette,
                    const PalWarnings* warnings) {
  *palette = Palette{};
  // The readers see at most the first kPaletteBuffer - 1 bytes, then zeros.
  uint8_t buffer[kPaletteBuffer] = {};
  std::memcpy(buffer, data, size < kPaletteBuffer - 1 ? size : kPaletteBuffer - 1);
  const ByteSpan text{buffer, kPaletteBuffer};

  if (has_aco_extension(name)) {
    read_aco(text, palette, warnings);
  } else if (std::memcmp(buffer, "ASEF", 4) == 0) {
    read_ase(text, palette, warnings);
  } else if (std::memcmp(buffer, "JASC-PA", 7) == 0) {
    pal_read_jasc(text, palette);
  } else if (std::memcmp(buffer, "GIMP", 4) == 0) {
    pal_read_gimp(text, palette);
  } else if (std::memcmp(buffer, "GIF8", 4) == 0 && (buffer[10] & 0x80)) {
    read_gif_table(text, palette);
  } else if (is_hex_digit(buffer[0]) || buffer[0] == ';') {
    pal_read_hex(text, palette);
  } else if (std::memcmp(buffer, "\0\0\0\0", 4) != 0) {
    return PalSource::kImage;
  }
  return PalSource::kParsed;
}

void pal_from_pixels(const Image* image, Palette* palette) {
  *palette = Palette{};
  if (!image->pixels || image->width <= 0 || image->height <= 0) return;
  const size_t count = size_t(image->width) * size_t(image->height);
  for (size_t i = 0; i < count && palette->count < 256; ++i) {
    const uint8_t* p = image->pixels + i * 4;
    pal_color(palette, p[0], p[1], p[2], kIgnoreAlpha);
  }
}

PalFileResult pal_read_file(const uint8_t* data, size_t size, const char* name, Palette* palette,
                            const PalWarnings* warnings) {
  if (pal_parse(data, size, name, palette, warnings) == PalSource::kParsed) {
    return PalFileResult::kRead;
  }
  DecodedImage decoded;
  const DecodeResult result = img_decode_file(data, size, &decoded);
  pal_from_pixels(&decoded.image, palette);
  std::free(decoded.image.pixels);
  std::free(decoded.comment);
  return result == DecodeResult::kNoMemory ? PalFileResult::kNoMemory : PalFileResult::kRead;
}
