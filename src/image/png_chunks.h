// PNG files put together chunk by chunk in memory: the signature, IHDR, PLTE and tRNS, a zTXt
// "Comment", the image data's IDAT chunks and IEND, each with its length and CRC. The image
// data comes compressed from the caller (image/png_deflate.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/byte_buffer.h"
#include "color/exact_palette.h"

/// The PNG colour types the writers make.
enum class PngColorType : uint8_t {
  kPalette = 3,    ///< indexes into PLTE
  kGreyAlpha = 4,  ///< 8-bit grey and alpha
  kRgba = 6,       ///< 8-bit R, G, B, A
};

/// What IHDR says of an image; never interlaced.
struct PngHeader {
  int32_t width;   ///< 1 or more
  int32_t height;  ///< 1 or more
  int bit_depth;   ///< 1, 2, 4 or 8 for kPalette; 8 for kGreyAlpha and kRgba
  PngColorType color_type;
};

/// The most bytes of image data one IDAT chunk holds; longer data goes into several.
inline constexpr size_t kIdatChunkBytes = size_t{1} << 20;

/// Appends the 8-byte PNG signature; on failure `out->out_of_memory` is set.
void img_png_signature(ByteBuffer* out);

/// Appends a chunk of `type` (four letters) with `length` bytes of `data`: length, type, data,
/// and the CRC of type and data. On failure `out->out_of_memory` is set.
void img_png_chunk(ByteBuffer* out, const char* type, const uint8_t* data, size_t length);

/// Appends IHDR for `header`; on failure `out->out_of_memory` is set.
void img_png_ihdr(ByteBuffer* out, const PngHeader& header);

/// How many alphas tRNS holds.
enum class PngTrns : uint8_t {
  kUpToLastTranslucent,  ///< up to the last entry whose alpha is below 255; none when none is
  kEveryEntry,           ///< one an entry, opaque ones too (as img_write_png writes them)
};

/// Appends PLTE with every entry of `palette` in order, then tRNS with the alphas `trns` says.
/// On failure `out->out_of_memory` is set.
void img_png_palette(ByteBuffer* out, const ExactPalette* palette, PngTrns trns);

/// Appends a zTXt chunk "Comment" with `comment` compressed as libpng compresses text
/// (img_png_deflate_text); nothing when `comment` is null or empty. False when memory ran out
/// (for the compression or in `out`).
bool img_png_comment_chunk(ByteBuffer* out, const char* comment);

/// Appends the zlib stream `data` as IDAT chunks of at most kIdatChunkBytes each (one empty
/// chunk when `length` is 0); on failure `out->out_of_memory` is set.
void img_png_idat(ByteBuffer* out, const uint8_t* data, size_t length);

/// Appends IEND; on failure `out->out_of_memory` is set.
void img_png_iend(ByteBuffer* out);
