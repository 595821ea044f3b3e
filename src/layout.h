// Converting a "Kesmirth Layout" frame-grid file into an area list CSV.
#pragma once

/// Writes the area list CSV at `csv_path` from the layout file at `layout_path`.
/// Returns 1 when the CSV was written, 0 when the layout cannot be read or is not a layout,
/// or the CSV cannot be created (then nothing is touched). Prints nothing.
int layout_convert(const char* layout_path, const char* csv_path);
