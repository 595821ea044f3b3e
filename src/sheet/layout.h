// Converting a "Kesmirth Layout" frame-grid text into an area list CSV.
#pragma once

#include <cstdint>

#include "base/byte_buffer.h"
#include "base/status.h"

/// Appends to `csv` the area list that the layout `text` (which ends at its first zero byte)
/// describes: one row per group of frames, each line's rows side by side in an output image
/// of its own, CR LF line ends; ok even when no frame line gave a row. Returns kBadInput, with
/// nothing appended, for a text without the "Kesmirth Layout" magic or without a header line
/// after it, and kNoMemory when the CSV could not grow (what it holds is then incomplete).
Status layout_parse(const char* text, ByteBuffer* csv);

/// Reads one number at `text` (after spaces) into *value, clamped to min..max, and returns
/// the position after it; at the end of the text stores nothing and returns `text`; null
/// for null. `value` may be null to only move. Never moves past the terminating zero.
const char* parse_num(const char* text, int32_t* value, int32_t min, int32_t max);
