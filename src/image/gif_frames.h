// Counting the frames of a GIF from its block structure, without decoding any of them: what
// a caller needs to know how large the decoded frame stack would be before asking for it.
#pragma once

#include <cstddef>
#include <cstdint>

/// The number of image descriptors in the GIF file in `data` (`size` bytes): the frames that
/// decoding it would stack. Walks the blocks up to the trailer or the end of the data, whichever
/// comes first, and never reads past `size` bytes; 0 for data that is not a GIF.
int64_t img_gif_frame_count(const uint8_t* data, size_t size);
