// Whole PNG files made in memory by the project's own chunk writer, so that the image data
// can be compressed in ways libpng does not offer: in pieces on several threads, or by
// libdeflate. The rows are unfiltered and never interlaced, as the libpng writers make them.
#pragma once

#include "base/byte_buffer.h"
#include "base/image.h"
#include "base/status.h"
#include "image/indexed_png.h"
#include "image/png_deflate.h"

/// How a file is made.
struct PngEncodeOptions {
  PngCompression compression = PngCompression::kZlib9;
  int threads = 1;                ///< kPieces' threads, 1 or more; the bytes never depend on it
  const char* comment = nullptr;  ///< zTXt "Comment" text; null or empty for none
  PngPieceLimit* piece_limit = nullptr;  ///< kPieces' limit shared with other images, or none
};

/// Sets `out` (empty on entry) to the PNG file of `image` as an indexed PNG at `bit_depth`:
/// PLTE with every palette entry in order, tRNS as img_write_indexed_png writes it, the rows
/// packed at the bit depth. Returns kBadInput, saying why in its detail and with `out` empty,
/// for a bit depth other than 1, 2, 4 and 8, a palette of more entries than the bit depth
/// reaches (or of none), or an index that is not below the palette's count; kNoMemory, with
/// `out` empty, when memory runs out.
Status img_encode_indexed_png(const IndexedImage* image, int bit_depth,
                              const PngEncodeOptions* options, ByteBuffer* out);

/// Sets `out` (empty on entry) to the PNG file of `image` (width and height >= 1) as
/// img_write_png writes it indexed: 8-bit indexes through pal_color, PLTE with its colours in
/// its order, tRNS with every entry's alpha. Returns kNoMemory, with `out` empty, when memory
/// runs out.
Status img_encode_quantised_png(const Image* image, const PngEncodeOptions* options,
                                ByteBuffer* out);

/// Sets `out` (empty on entry) to the index image of `image` as img_write_index_image_png
/// writes it: 8-bit grey and alpha, the grey level a pixel's index, its alpha its entry's; no
/// comment is written. Returns kBadInput, saying why and with `out` empty, for an index that
/// is not below the palette's count (or a palette of none or of more than 256 entries);
/// kNoMemory, with `out` empty, when memory runs out.
Status img_encode_index_image_png(const IndexedImage* image, const PngEncodeOptions* options,
                                  ByteBuffer* out);

/// Sets `out` (empty on entry) to the PNG file of `image` (width and height >= 1) as 8-bit
/// RGBA. Returns kNoMemory, with `out` empty, when memory runs out.
Status img_encode_rgba_png(const Image* image, const PngEncodeOptions* options, ByteBuffer* out);
