// Decoding image files to RGBA, and the capture of the "Comment" text of PNG inputs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/image.h"

/// What img_decode_file made of a file's bytes.
enum class DecodeResult {
  kDecoded,
  kBadFile,   ///< not an image the decoder reads, damaged, or beyond the image size limit
  kNoMemory,  ///< memory ran out while decoding
};

/// A decoded file: its pixels and the "Comment" text it carried.
struct DecodedImage {
  Image image{};            ///< 8-bit RGBA on the C heap (released with free)
  char* comment = nullptr;  ///< the PNG's captured "Comment" text (free), or null for none
};

/// Decodes the image file in `data` (`size` bytes) to 8-bit RGBA: a GIF with all its frames
/// stacked top to bottom, any other format as the decoder reads it, 16-bit samples reduced to
/// their high byte. For a PNG, also captures its "Comment" text (img_comment). On failure
/// `out` is left empty.
DecodeResult img_decode_file(const uint8_t* data, size_t size, DecodedImage* out);

/// Walks the chunks of the PNG file in `bytes` (signature included) and returns the text of
/// its last zTXt "Comment" chunk before IEND, inflated and zero-terminated (owned by the
/// caller), the empty text when that chunk does not inflate (or inflates to more than
/// kMaxCommentBytes), or null when there is none. Never reads past `size` bytes.
char* img_comment(const uint8_t* bytes, size_t size);

/// Longest input comment kept, in bytes (the terminating zero not counted).
inline constexpr size_t kMaxCommentBytes = 8000000;
