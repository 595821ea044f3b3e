/*
 * Fills a Palette either from the bytes of a palette file or from an image's pixels. pal_parse
 * picks a reader by the name's ending or the opening bytes, and the ACO, ASE and GIF walks hand
 * their colours back through the sink callbacks below. An answer of kImage means that no format
 * matched and the palette is still empty.
 */
#include "color/palette_file.h"

#include <cstdlib>
#include <cstring>

#include "color/palette_reader.h"
#include "color/palette_swatches.h"

namespace {

void warn(const PalWarnings* warnings, const char* message) {
  if (warnings && warnings->warn) warnings->warn(warnings->context, message);
}

// The forced reader's sinks: the swatch formats keep each colour once (pal_add), a GIF's
// colour table is kept as it stands; entries in other colour models are reported and passed
// over.
struct ForcedSink {
  Palette* palette;
  const PalWarnings* warnings;
};

bool add_color(void* context, uint32_t color) {
  return pal_add(static_cast<ForcedSink*>(context)->palette, color);
}
bool append_color(void* context, uint32_t color) {
  Palette* palette = static_cast<ForcedSink*>(context)->palette;
  palette->colors[palette->count++] = color;
  return true;
}
bool pass_over(void* context, const char* message) {
  warn(static_cast<ForcedSink*>(context)->warnings, message);
  return true;
}

}  // namespace

bool pal_has_aco_extension(const char* name) {
  // The last dot decides and case counts: "a.b.aco" matches, "a.aco.txt" and "A.ACO" do not.
  const char* dot = std::strrchr(name, '.');
  return dot && std::strcmp(dot, ".aco") == 0;
}

PalSource pal_parse(const uint8_t* data, size_t size, const char* name, Palette* palette,
                    const PalWarnings* warnings) {
  *palette = Palette{};
  // The readers see at most the first kPaletteBuffer - 1 bytes, then zeros.
  uint8_t buffer[kPaletteBuffer] = {};
  // Short input leaves zeros behind it, so the signature tests and the reads at byte 10 stay
  // inside the buffer even when size is 0.
  std::memcpy(buffer, data, size < kPaletteBuffer - 1 ? size : kPaletteBuffer - 1);
  const ByteSpan text{buffer, kPaletteBuffer};

  ForcedSink forced{palette, warnings};
  const SwatchSink adding{add_color, pass_over, &forced};
  if (pal_has_aco_extension(name)) {
    pal_walk_aco(text, AcoNameLength::kLowByte, adding);
  } else if (std::memcmp(buffer, "ASEF", 4) == 0) {
    pal_walk_ase(text, read_be16(buffer + 10), adding);
  } else if (std::memcmp(buffer, "JASC-PA", 7) == 0) {
    pal_read_jasc(text, palette);
  } else if (std::memcmp(buffer, "GIMP", 4) == 0) {
    pal_read_gimp(text, palette);
  } else if (std::memcmp(buffer, "GIF8", 4) == 0 && (buffer[10] & 0x80)) {
    // Bit 0x80 of byte 10 flags a global colour table. A GIF without one ends as kImage, since "G"
    // is no hex digit either.
    pal_walk_gif_table(text, SwatchSink{append_color, pass_over, &forced});
  } else if (pal_hex_value(buffer[0]) >= 0 || buffer[0] == ';') {
    pal_read_hex(text, palette);
  } else if (std::memcmp(buffer, "\0\0\0\0", 4) != 0) {
    // Four leading zero bytes, which empty input also gives, miss this branch and return kParsed
    // with no entries.
    return PalSource::kImage;
  }
  return PalSource::kParsed;
}

void pal_from_pixels(const Image* image, Palette* palette) {
  *palette = Palette{};
  if (!image->pixels || image->width <= 0 || image->height <= 0) return;
  const size_t count = size_t(image->width) * size_t(image->height);
  // Stops at 256 entries because a full palette makes pal_color move existing entries instead of
  // appending.
  for (size_t i = 0; i < count && palette->count < 256; ++i) {
    const uint8_t* p = image->pixels + i * 4;
    pal_color(palette, p[0], p[1], p[2], kIgnoreAlpha);
  }
}
