// Exact palettes: a palette file read entry for entry, in the file's order and duplicates
// included, for indexed output whose palette is the file itself. Unlike pal_parse, which
// keeps each colour once from the first 16383 bytes and falls back to an image's colours,
// this reader takes the whole file and accepts only the palette formats.
#pragma once

#include <cstddef>
#include <cstdint>

#include "color/exact_entries.h"
#include "color/palette_file.h"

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
