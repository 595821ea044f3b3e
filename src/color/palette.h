// The colour table of the program and its one operation: pal_color, which is lookup and
// builder at once (the quantiser of indexed output, and the collector of image palettes).
#pragma once

#include <cstdint>

/// Up to 256 packed colours (R | G << 8 | B << 16 | A << 24); entries below count are in use.
struct Palette {
  uint32_t colors[256];
  int32_t count;
};

/// A distance larger than any that colours of 8-bit channels can be apart (3 * 2^24 + 1): the
/// start of every nearest-colour search.
inline constexpr int kFartherThanAnyDistance = 50331649;

/// Alpha argument of pal_color that leaves alpha out of every comparison.
inline constexpr int kIgnoreAlpha = -1;

/// Packs four channels into a colour.
constexpr uint32_t pack_rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return r | g << 8 | b << 16 | a << 24;
}

/// Returns the index of the entry that stands for (r, g, b, a), appending an entry while
/// there is room and none is near, else moving the nearest candidate halfway towards the
/// colour. a is 0..255, or kIgnoreAlpha. Never fails.
int pal_color(Palette* palette, int r, int g, int b, int a);

/// The add rule of the palette file readers: appends `color` unless an entry equals it in
/// all 32 bits. Returns false once the palette is full, which ends the reading.
bool pal_add(Palette* palette, uint32_t color);
