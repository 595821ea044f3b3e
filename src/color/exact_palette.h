// Exact palettes: a palette file read entry for entry, in the file's order and duplicates
// included, for indexed output whose palette is the file itself. Unlike pal_parse, which
// keeps each colour once from the first 16383 bytes and falls back to an image's colours,
// this reader takes the whole file and accepts only the palette formats.
#pragma once

#include <cstddef>
#include <cstdint>

#include "color/palette_file.h"

/// The most entries an exact palette holds: those of an 8-bit indexed PNG.
inline constexpr int kExactMostEntries = 256;

/// A palette file's entries as packed colours (R | G << 8 | B << 16 | A << 24).
struct ExactPalette {
  uint32_t entries[kExactMostEntries];
  int32_t count;  ///< 1..256 when read, 0 after any other result
  /// On kMalformed and kUnsupportedColor, where reading stopped: the line (from 1) of a text
  /// file, or the first entry (from 1) of a binary one that was not read whole. 0 otherwise.
  int32_t failed_at;
};

/// How pal_read_exact ended. Reading allocates nothing, so it never runs out of memory.
enum class ExactPaletteResult {
  kRead,              ///< the palette holds every entry of the file
  kNotPalette,        ///< none of the palette formats (an ordinary image included)
  kTooMany,           ///< more than 256 entries
  kNoEntries,         ///< a palette file without any entry (an empty file too)
  kMalformed,         ///< a palette format, but cut short or with a line that reads as none
  kUnsupportedColor,  ///< an entry in a colour model that is not converted (ACO's or ASE's Lab)
};

/// Empties `palette` and fills it with every entry of the palette file in `data` (all `size`
/// bytes), in order. `name` is the file's name, whose ".aco" ending tells an ACO file as for
/// pal_parse. The formats and their rules:
///  - ACO: the first section (version 1 or 2); RGB, HSB, CMYK, grey and wide CMYK records.
///  - ASE: every colour entry in RGB, CMYK or grey, groups passed over.
///  - GIF: every entry of the global colour table (a GIF without one is kNotPalette).
///  - JASC-PAL: the lines "JASC-PAL", a version, a count, then one "R G B" line per entry. A
///    count that differs from the entries listed is reported through `warnings`; the entries
///    listed are the palette.
///  - GIMP: the line "GIMP Palette", then "R G B" lines, each with an optional name after a
///    blank; "Name:" and "Columns:" lines and "#" comments are passed over.
///  - Hex lists: one entry a line, RRGGBB or 8 digits with alpha, "#" before them optional,
///    a ";" comment after them allowed; ";" lines are comments. 8 digits are AARRGGBB in
///    Paint.NET's lists (those whose first line is a ";" comment), RRGGBBAA in every other. A
///    text whose first line is neither an entry nor a comment is no hex list (kNotPalette).
/// Text may start with a UTF-8 byte-order mark, ends its lines with LF, CR LF or CR, and
/// separates with spaces or tabs; decimal values are 0..255. Only hex lists carry alpha: every
/// other entry is opaque.
ExactPaletteResult pal_read_exact(const uint8_t* data, size_t size, const char* name,
                                  ExactPalette* palette, const PalWarnings* warnings);

/// The smallest PNG bit depth (1, 2, 4 or 8) whose indexes reach `count` entries (1..256).
int pal_least_bit_depth(int count);
