// What the palette file readers share: the reading buffer and the text readers that
// pal_parse dispatches to.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/byte_span.h"
#include "color/palette.h"

/// Size of the reading buffer; it holds at most one byte less of the file, then zeros.
inline constexpr size_t kPaletteBuffer = 16384;

/// The text readers; each reads `text` (kPaletteBuffer bytes) into an empty palette.
void pal_read_jasc(ByteSpan text, Palette* palette);
void pal_read_gimp(ByteSpan text, Palette* palette);
void pal_read_hex(ByteSpan text, Palette* palette);
