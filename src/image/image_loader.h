// Decoding image files to RGBA, and the capture of the "Comment" text of PNG inputs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/image.h"
#include "base/status.h"
#include "color/palette.h"

/// A decoded file: its pixels and the "Comment" text it carried.
struct DecodedImage {
  Image image{};            ///< 8-bit RGBA on the C heap (released with free)
  char* comment = nullptr;  ///< the PNG's captured "Comment" text (free), or null for none
};

/// Decodes the image file in `data` (`size` bytes) to 8-bit RGBA: a GIF with all its frames
/// stacked top to bottom, any other format as the decoder reads it, 16-bit samples reduced to
/// their high byte. For a PNG, also captures its "Comment" text (img_comment). On failure
/// `out` is left empty and the status is kNoMemory when memory ran out while decoding, else
/// kBadInput ("not an image this program reads": not an image the decoder reads, damaged, or
/// beyond the image size limit).
Status img_decode_file(const uint8_t* data, size_t size, DecodedImage* out);

/// Empties `palette` and fills it with the colours of the image file in `data` (`size`
/// bytes), decoded by img_decode_file and taken by pal_from_pixels: how a palette file that
/// pal_parse finds to be an ordinary image gives its colours. The image's comment is never
/// kept. Fails as img_decode_file does, the palette then empty.
Status img_decode_palette(const uint8_t* data, size_t size, Palette* palette);

/// Walks the chunks of the PNG file in `bytes` (signature included) and returns the text of
/// its last zTXt "Comment" chunk before IEND, inflated and zero-terminated (owned by the
/// caller), the empty text when that chunk does not inflate (or inflates to more than
/// kMaxCommentBytes), or null when there is none. Never reads past `size` bytes.
char* img_comment(const uint8_t* bytes, size_t size);

/// Longest input comment kept, in bytes (the terminating zero not counted).
inline constexpr size_t kMaxCommentBytes = 8000000;
