// Decoding image files to RGBA, and the capture of the "Comment" text of PNG inputs.
#pragma once

#include <cstddef>
#include <cstdint>

/// Loads the image at `path` as 8-bit RGBA (a GIF with all frames stacked top to bottom).
/// Returns a new heap buffer (released with free) and sets *width and *height; on failure
/// returns null with both 0 and prints nothing. May set the run's input comment.
uint8_t* img_load(const char* path, int32_t* width, int32_t* height);
