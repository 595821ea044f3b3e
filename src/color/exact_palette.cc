/*
 * Turns the bytes of a palette file into an ordered list of entries. The format is chosen from the
 * name, then from the leading bytes. Binary formats are walked with callbacks that append to the
 * palette through an ExactSink, and the walk's end and the sink's result together give the answer;
 * text goes to the line readers. Appending continues from the palette's count, so the palette is
 * emptied before a reader runs.
 */
#include "color/exact_palette.h"

#include <cstring>

#include "color/exact_reader.h"
#include "color/palette_reader.h"
#include "color/palette_swatches.h"

namespace {

constexpr size_t kAseHeader = 12;

// The exact reader's sink: every entry kept, the first beyond 256 or in a colour model
// without conversion ending the walk.
struct ExactSink {
  ExactPalette* palette;
  // Changed only by a callback that returns false, so it tells why a walk was stopped from here.
  ExactPaletteResult result = ExactPaletteResult::kRead;

  SwatchSink sink();
};

bool keep_entry(void* context, uint32_t color) {
  auto* exact = static_cast<ExactSink*>(context);
  if (pal_exact_append(exact->palette, color)) return true;
  exact->result = ExactPaletteResult::kTooMany;
  return false;
}

bool refuse_model(void* context, const char*) {
  static_cast<ExactSink*>(context)->result = ExactPaletteResult::kUnsupportedColor;
  return false;
}

SwatchSink ExactSink::sink() {
  return SwatchSink{keep_entry, refuse_model, this};
}

// How reading a binary file ended, from the end of its walk and what the sink saw. The
// entry it fails at is the one after those kept.
ExactPaletteResult walked(SwatchEnd end, const ExactSink& exact) {
  ExactPalette* palette = exact.palette;
  if (end == SwatchEnd::kDone) {
    return palette->count == 0 ? ExactPaletteResult::kNoEntries : ExactPaletteResult::kRead;
  }
  const ExactPaletteResult result =
      end == SwatchEnd::kCutShort ? ExactPaletteResult::kMalformed : exact.result;
  // With 5 entries kept and a sixth in a refused colour model, this gives 6.
  if (result != ExactPaletteResult::kTooMany) palette->failed_at = palette->count + 1;
  return result;
}

ExactPaletteResult read_aco(ByteSpan file, ExactPalette* palette) {
  const uint8_t* header = file.at(0, 4);
  if (!header || header[0] != 0 || (header[1] != 1 && header[1] != 2)) {
    return ExactPaletteResult::kNotPalette;
  }
  // Refused on the declared count alone, before any entry is read: count bytes 01 01 mean 257.
  if (read_be16(header + 2) > kExactMostEntries) return ExactPaletteResult::kTooMany;
  ExactSink exact{palette};
  // The sink carries the address of `exact`, which must stay in place until the walk ends.
  return walked(pal_walk_aco(file, AcoNameLength::kWhole, exact.sink()), exact);
}

ExactPaletteResult read_ase(ByteSpan file, ExactPalette* palette) {
  const uint8_t* header = file.at(0, kAseHeader);
  if (!header) {
    palette->failed_at = 1;
    return ExactPaletteResult::kMalformed;
  }
  ExactSink exact{palette};
  return walked(pal_walk_ase(file, read_be32(header + 8), exact.sink()), exact);
}

ExactPaletteResult read_gif_table(ByteSpan file, ExactPalette* palette) {
  const uint8_t* flags = file.at(10, 1);
  // A file too short to have byte 10 ends here too.
  if (!flags || !(*flags & 0x80)) return ExactPaletteResult::kNotPalette;  // no global table
  ExactSink exact{palette};
  return walked(pal_walk_gif_table(file, exact.sink()), exact);
}

bool starts_with(ByteSpan file, const char* prefix) {
  const size_t length = std::strlen(prefix);
  const uint8_t* bytes = file.at(0, length);
  return bytes && std::memcmp(bytes, prefix, length) == 0;
}

// The text after a UTF-8 byte-order mark, or all of it.
ByteSpan text_of(ByteSpan file) {
  return starts_with(file, "\xef\xbb\xbf") ? ByteSpan{file.data + 3, file.size - 3} : file;
}

// Reads the file as its format says.
ExactPaletteResult read_format(ByteSpan file, const char* name, ExactPalette* palette,
                               const PalWarnings* warnings) {
  // Goes first because an ACO file has no signature, only a version number, to know it by.
  if (pal_has_aco_extension(name)) return read_aco(file, palette);
  if (starts_with(file, "ASEF")) return read_ase(file, palette);
  if (starts_with(file, "GIF8")) return read_gif_table(file, palette);
  const ByteSpan text = text_of(file);
  // A shorter prefix than the reader demands: "JASC-PAX" is malformed here, not tried as a hex
  // list.
  if (starts_with(text, "JASC-PA")) return pal_exact_read_jasc(text, palette, warnings);
  if (starts_with(text, "GIMP")) return pal_exact_read_gimp(text, palette);
  return pal_exact_read_hex(text, palette);
}

}  // namespace

ExactPaletteResult pal_read_exact(const uint8_t* data, size_t size, const char* name,
                                  ExactPalette* palette, const PalWarnings* warnings) {
  *palette = ExactPalette{};
  const ExactPaletteResult result = read_format(ByteSpan{data, size}, name, palette, warnings);
  // Drops entries kept before a failure but leaves `failed_at` for the caller.
  if (result != ExactPaletteResult::kRead) palette->count = 0;
  return result;
}

int pal_least_bit_depth(int count) {
  // For 17 entries the depth goes 1, 2, 4, 8, as 17 > 16; 16 entries stop at 4.
  int depth = 1;
  while (depth < 8 && count > 1 << depth) depth *= 2;
  return depth;
}
