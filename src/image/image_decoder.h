// The image decoder (stb_image) behind img_load. Its implementation is compiled in one file
// of ours, image_decoder.cc, configured without Radiance HDR; nothing else includes it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/image.h"
#include "base/status.h"

/// Decodes a PNG, JPEG, GIF (first frame), TGA, BMP, PNM (sample maximum up to 255), PSD or
/// PIC image in memory to 8-bit RGBA, 16-bit samples reduced to their high byte, into `out`
/// (pixels on the C heap). On failure `out` is left empty and the status is kNoMemory when
/// an allocation of the call failed, else kBadInput.
Status img_decode(const uint8_t* data, size_t size, Image* out);

/// Decodes every frame of a GIF in memory, each the whole canvas as composed after that
/// frame, stacked top to bottom: the height is the canvas height times the frame count.
/// Fails as img_decode does; a stack beyond the program's image size limit is kBadInput.
Status img_decode_gif(const uint8_t* data, size_t size, Image* out);

/// Reads only the header of the image in memory: sets the size it declares (a GIF's canvas)
/// and returns true, or returns false when the header cannot be read.
bool img_declared_size(const uint8_t* data, size_t size, int32_t* width, int32_t* height);
