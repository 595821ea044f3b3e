// Reading palette files: ACO and ASE swatches, JASC-PAL, GIMP palettes, hex colour lists,
// the colour table of a GIF. A file that is an ordinary image gives the colours of its
// pixels (pal_from_pixels); decoding it is its caller's (img_decode_palette).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/image.h"
#include "color/palette.h"

/// Where a palette reader reports what it passes over (a colour model it does not know, as
/// "unsupported color space 07"); reading goes on. Null, or a null `warn`, ignores them.
struct PalWarnings {
  void (*warn)(void* context, const char* message);
  void* context;
};

/// Where the colours of a palette file are to come from.
enum class PalSource {
  kParsed,  ///< read from the file's bytes (none when the palette's count is 0)
  kImage,   ///< the file is an ordinary image: its colours are pal_from_pixels' of it
};

/// Empties `palette` and fills it from the first bytes of a palette file (`size` of them;
/// only the first 16383 are looked at, so the caller need read no more). `name` is the file's
/// name, whose extension tells an ACO file. Returns kImage, with the palette empty, for a file
/// that is none of the palette formats and not all zeros at its start.
PalSource pal_parse(const uint8_t* data, size_t size, const char* name, Palette* palette,
                    const PalWarnings* warnings);

/// Empties `palette` and fills it with the distinct R, G, B of `image` in pixel order, alpha
/// left out (each entry opaque), at most 256 of them.
void pal_from_pixels(const Image* image, Palette* palette);
