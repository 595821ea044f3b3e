// Counting the frames of a GIF and reading their delays from its block structure, without
// decoding any of them: what a caller needs to know how large the decoded frame stack would be
// before asking for it, and how long each of its frames is shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/// The number of image descriptors in the GIF file in `data` (`size` bytes): the frames that
/// decoding it would stack. Walks the blocks up to the trailer or the end of the data, whichever
/// comes first, and never reads past `size` bytes; 0 for data that is not a GIF.
int64_t img_gif_frame_count(const uint8_t* data, size_t size);

/// The delay of each image descriptor of the GIF file in `data` (`size` bytes), in hundredths
/// of a second as its graphic control extension gives it: one value per descriptor that
/// img_gif_frame_count counts, in order; 0 for a descriptor that no graphic control extension
/// (of the standard 4 bytes) precedes since the one before it, the last of several counting.
/// 0 is also what a GIF writes for "no delay", which players show as 100 ms, as they do 1.
/// Walks the blocks as img_gif_frame_count does, never past `size` bytes; empty for data that
/// is not a GIF. Throws std::bad_alloc when memory runs out.
std::vector<int32_t> img_gif_frame_delays(const uint8_t* data, size_t size);
