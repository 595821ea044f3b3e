// The area list: the CSV text that says which rectangle of which input goes where in which
// output image, and the two tables it fills (areas in file order, output images in order of
// first appearance of their suffix).
#pragma once

#include <cstdint>

/// One row of the area list.
struct Area {
  int32_t outidx;     ///< index of its output image in the output table
  int32_t width;      ///< rectangle size, both > 0
  int32_t height;
  int32_t srcx;       ///< top-left corner in the input image, both >= 0
  int32_t srcy;
  int32_t dstx;       ///< top-left corner in the output image, both >= 0
  int32_t dsty;
  int32_t inputidx;   ///< input image number, counted from 0; not range-checked
  char operators[32]; ///< operator letters in written order, at most 31, zero-filled
};

/// Longest output suffix accepted, in bytes.
inline constexpr int kMaxSuffix = 255;

/// One output image: its suffix, its size and (once the driver allocates it) its pixels.
struct OutputImage {
  char suffix[kMaxSuffix + 1];  ///< zero-terminated; empty for the suffix-less image
  int32_t width;
  int32_t height;
  uint8_t* pixels;              ///< RGBA, width * height * 4 bytes, or null
};

/// Reads the area list at `path` ("-" for copy-all mode) into the run's area list and output
/// table and sets the run's max_inputidx, rounding sizes up to the run's min_w and min_h.
/// Returns 1 on success (also for a file without rows), 0 on failure: silently when the file
/// cannot be read or is empty, with a "Line %d: ..." message on standard error for a bad row.
/// Ends the process when memory runs out.
int csv_load(const char* path);
