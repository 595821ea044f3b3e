// Converting a "Kesmirth Layout" frame-grid text into an area list CSV.
#pragma once

#include <cstdint>

#include "base/byte_buffer.h"

/// What layout_parse made of a text.
enum class LayoutResult {
  kConverted,  ///< the CSV was appended, even when no frame line gave a row
  kNotLayout,  ///< no "Kesmirth Layout" magic, or no header line after it
  kNoMemory,   ///< the CSV could not grow; what it holds is incomplete
};

/// Appends to `csv` the area list that the layout `text` (which ends at its first zero byte)
/// describes: one row per group of frames, each line's rows side by side in an output image
/// of its own, CR LF line ends. Nothing is appended for a text that is not a layout.
LayoutResult layout_parse(const char* text, ByteBuffer* csv);

/// Reads one number at `text` (after spaces) into *value, clamped to min..max, and returns
/// the position after it; at the end of the text stores nothing and returns `text`; null
/// for null. `value` may be null to only move. Never moves past the terminating zero.
const char* parse_num(const char* text, int32_t* value, int32_t min, int32_t max);
