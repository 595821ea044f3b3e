// Checks that keep files the decoder version we build on mishandles away from it. Each
// mirrors how the decoder reads the file far enough to see the harmful case, and refuses
// only files the decoder would misread or refuse anyway.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/jpeg_checks.h"
#include "image/png_checks.h"

/// False when a binary PNM header holds a number too large for the decoder's int arithmetic
/// (it would overflow), or a sample maximum above 255 (16-bit samples are not supported).
/// Files that are not P5 or P6 pass.
bool pnm_header_ok(const uint8_t* data, size_t size);

/// False when a binary PNM holds fewer bytes of pixel data than its header's width x height x
/// channels: the decoder would leave the rest of its image unset and hand it over. Files that
/// are not P5 or P6, and headers pnm_header_ok refuses for an overflow, pass.
bool pnm_data_complete(const uint8_t* data, size_t size);

/// False when a BMP of 1, 4 or 8 bits a pixel has a pixel whose index lies past the palette
/// entries the file holds (or holds no entries at all): the decoder would take its colour from
/// a palette entry it never set. Files that are not such BMPs pass.
bool bmp_indexes_in_palette(const uint8_t* data, size_t size);

/// Every check above that refuses a file: false when any of them does.
bool decoder_checks_pass(const uint8_t* data, size_t size);

/// For a PNG with empty IDAT chunks (which make the decoder copy from a null pointer), fills
/// `without` with the file minus those chunks and returns true; they carry no image data.
bool png_drop_empty_data_chunks(const uint8_t* data, size_t size, std::vector<uint8_t>* without);
