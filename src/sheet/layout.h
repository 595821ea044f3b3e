// Converting a "Kesmirth Layout" frame-grid file into an area list CSV.
#pragma once

#include <cstdint>

/// Writes the area list CSV at `csv_path` from the layout file at `layout_path`.
/// Returns 1 when the CSV was written, 0 when the layout cannot be read or is not a layout
/// (then the CSV is not touched), or the CSV cannot be created or written. Prints nothing.
int layout_convert(const char* layout_path, const char* csv_path);

/// Reads one number at `text` (after spaces) into *value, clamped to min..max, and returns
/// the position after it; at the end of the text stores nothing and returns `text`; null
/// for null. `value` may be null to only move. Never moves past the terminating zero.
const char* parse_num(const char* text, int32_t* value, int32_t min, int32_t max);
