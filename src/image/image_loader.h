// Decoding image files to RGBA, and the capture of the "Comment" text of PNG inputs.
#pragma once

#include <cstddef>
#include <cstdint>

/// Loads the image at `path` as 8-bit RGBA (a GIF with all frames stacked top to bottom).
/// Returns a new heap buffer (released with free) and sets *width and *height; on failure
/// returns null with both 0 and prints nothing. May set the run's input comment.
uint8_t* img_load(const char* path, int32_t* width, int32_t* height);

/// Walks the chunks of the PNG file in `bytes` (signature included) and returns the text of
/// its last zTXt "Comment" chunk before IEND, inflated and zero-terminated (owned by the
/// caller), the empty text when that chunk does not inflate (or inflates to more than
/// kMaxCommentBytes), or null when there is none. Never reads past `size` bytes.
char* img_comment(const uint8_t* bytes, size_t size);

/// Longest input comment kept, in bytes (the terminating zero not counted).
inline constexpr size_t kMaxCommentBytes = 8000000;
