// What the palette file readers share: the reading buffer, the add rule, and the readers
// that pal_load dispatches to.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/byte_span.h"
#include "color/palette.h"

/// Size of the reading buffer; it holds at most one byte less of the file, then zeros.
inline constexpr size_t kPaletteBuffer = 16384;

/// Adds `color` unless an entry equals it in all 32 bits; returns false once the palette is
/// full, which ends the reading.
bool pal_add(Palette* palette, uint32_t color);

/// The text readers; each reads `text` (kPaletteBuffer bytes) into an empty palette.
void pal_read_jasc(ByteSpan text, Palette* palette);
void pal_read_gimp(ByteSpan text, Palette* palette);
void pal_read_hex(ByteSpan text, Palette* palette);
