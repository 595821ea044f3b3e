// What the palette file readers share: the forced reader's buffer and the text readers that
// pal_parse dispatches to, and the tests of a file's format that both readers make.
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

/// The value of a hex digit, or -1 for any other character.
constexpr int pal_hex_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// True when `name` ends in ".aco" (in lower case, as the only sign of an ACO file).
bool pal_has_aco_extension(const char* name);
