// Checks of a JPEG file for what the decoder version we build on mishandles. Each walks the
// file's markers as the decoder reads them, and refuses only files the decoder would misread
// or refuse anyway.
#pragma once

#include <cstddef>
#include <cstdint>

/// False when a JPEG defines a Huffman table with more than 256 codes (which the decoder
/// would write past its tables for), or when a scan decodes with a Huffman or quantisation
/// table that no segment before it defined (the decoder would compute indexes from memory it
/// never set). Files that are not JPEG pass.
bool jpeg_tables_ok(const uint8_t* data, size_t size);

/// False when a JPEG's frame has a component that no scan before the end marker decodes
/// whole (any scan naming it in a baseline file, a first DC scan in a progressive one; with a
/// restart interval, only a scan that holds a restart marker after every interval but the
/// last): the decoder would hand over that component's buffer as the heap left it. Files that
/// are not JPEG, or hold no frame, pass.
bool jpeg_components_decoded(const uint8_t* data, size_t size);
