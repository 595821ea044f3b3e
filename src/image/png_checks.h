// Checks of a PNG file for what the decoder version we build on mishandles, refusing only
// files the decoder would misread or refuse anyway.
#pragma once

#include <cstddef>
#include <cstdint>

/// False when a palette PNG has a pixel whose index lies past the entries of its PLTE chunk:
/// the decoder keeps the palette in a stack array and would take that colour from an entry it
/// never set. Files that are not palette PNGs, that are too large to load or that the decoder
/// cannot inflate pass.
bool png_indexes_in_palette(const uint8_t* data, size_t size);
