// Writing indexed PNG files whose palette is given: every entry of an exact palette, in its
// order, at the bit depth asked for. The indexes are the caller's (pal_exact_index_plain's
// rule, or a faster search that gives its answers).
#pragma once

#include <cstdint>
#include <cstdio>

#include "color/exact_palette.h"
#include "image/png_writer.h"

/// An image of palette indexes.
struct IndexedImage {
  const uint8_t* indexes;       ///< width * height bytes, one a pixel, rows top to bottom
  int32_t width;                ///< 1 or more
  int32_t height;               ///< 1 or more
  const ExactPalette* palette;  ///< the entries; every index is below their count
};

/// How an indexed image is written.
struct IndexedPngOptions {
  int bit_depth = 8;              ///< 1, 2, 4 or 8 (pal_least_bit_depth of the palette's count)
  const char* comment = nullptr;  ///< zTXt "Comment" text; null or empty for none
};

/// Writes `image` to the open `file` as an indexed PNG: PLTE holds every entry of the palette
/// in order, used or not; tRNS holds the alphas up to the last entry whose alpha is below 255
/// and is left out when there is none; the rows are packed at the bit depth (pixels from the
/// most significant bits on, the last byte of a row padded with zeros), with no interlacing,
/// unfiltered, at zlib level 9. Writes nothing and returns kBadInput, saying why in its detail,
/// for a bit depth other than 1, 2, 4 and 8, a palette of more entries than the bit depth
/// reaches (or of none), or an index that is not below the palette's count; kBadInput with
/// libpng's message when libpng raised an error, kNoMemory when memory ran out before the
/// write began. The file's flush and close are the caller's.
Status img_write_indexed_png(std::FILE* file, const IndexedImage* image,
                             const IndexedPngOptions* options);

/// Writes `image` to the open `file` as an index image for palette-swap shaders: 8-bit grey
/// and alpha, the grey level of a pixel its index, its alpha that of its entry; no
/// interlacing, unfiltered, zlib level 9. Refuses as img_write_indexed_png does an index that
/// is not below the palette's count (the bit depth is 8), and fails as it does. The flush and
/// close are the caller's.
Status img_write_index_image_png(std::FILE* file, const IndexedImage* image);
