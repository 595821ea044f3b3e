// What the exact palette reader's parts share: the adding of an entry and the text formats
// that pal_read_exact dispatches to.
#pragma once

#include <cstdint>

#include "base/byte_span.h"
#include "color/exact_entries.h"
#include "color/palette_file.h"

/// Appends `color` to `palette`; false, adding nothing, when it holds 256 entries already.
inline bool pal_exact_append(ExactPalette* palette, uint32_t color) {
  if (palette->count >= kExactMostEntries) return false;
  palette->entries[palette->count++] = color;
  return true;
}

/// The text readers: each reads all of `text` (what follows any byte-order mark) into an
/// empty palette and answers as pal_read_exact does.
ExactPaletteResult pal_exact_read_jasc(ByteSpan text, ExactPalette* palette,
                                       const PalWarnings* warnings);
ExactPaletteResult pal_exact_read_gimp(ByteSpan text, ExactPalette* palette);
/// kNotPalette when the first line that is not blank is neither an entry nor a comment.
ExactPaletteResult pal_exact_read_hex(ByteSpan text, ExactPalette* palette);
