// The area list: the CSV text that says which rectangle of which input goes where in which
// output image, and the two tables it makes (areas in file order, output images in order of
// first appearance of their suffix).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/table.h"

/// One row of the area list.
struct Area {
  int32_t outidx;  ///< index of its output image in the output table
  int32_t width;   ///< rectangle size, both > 0
  int32_t height;
  int32_t srcx;  ///< top-left corner in the input image, both >= 0
  int32_t srcy;
  int32_t dstx;  ///< top-left corner in the output image, both >= 0
  int32_t dsty;
  int32_t inputidx;    ///< input image number, counted from 0; not range-checked
  char operators[32];  ///< operator letters in written order, at most 31, zero-filled
};

/// Longest output suffix accepted, in bytes.
inline constexpr int kMaxSuffix = 255;

/// One output image: its suffix, its size and (once a run allocates it) its pixels.
struct OutputImage {
  char suffix[kMaxSuffix + 1];  ///< zero-terminated; empty for the suffix-less image
  int32_t width;
  int32_t height;
  uint8_t* pixels;  ///< RGBA, width * height * 4 bytes, or null
};

/// What an area list holds: its rows, its output images and the largest input index.
struct AreaList {
  Table<Area> areas;
  Table<OutputImage> outputs;
  int32_t max_inputidx = 0;
};

/// Why an area list could not be read.
enum class CsvError {
  kNone,
  kUnknownOperator,  ///< an operator letter that is none; `character` holds it
  kBadSuffix,        ///< a suffix longer than kMaxSuffix bytes or holding '/'
  kBadDimension,     ///< a size below 1, a negative position, a number beyond 32 bits
  kNoMemory,         ///< a table could not grow
};

/// The outcome of csv_parse: kNone, or the failure with the line its row starts on.
struct CsvResult {
  CsvError error = CsvError::kNone;
  int line = 0;
  char character = 0;
};

/// Reads the area list `text` (`size` bytes; it ends at its first zero byte) into `list`,
/// which must be empty, rounding every output image's size up to multiples of min_w x min_h
/// (both >= 1). On success (also for a text without rows) `list` holds the rows and images;
/// on failure it is released and empty. The output images' pixels are left null.
CsvResult csv_parse(const char* text, size_t size, int32_t min_w, int32_t min_h, AreaList* list);

/// Writes what went wrong as a line without its end, "Line 3: unknown operator 'x'", into
/// `text` (`size` bytes, 80 are always enough).
void csv_describe(const CsvResult& result, char* text, size_t size);

/// Fills the empty `list` for copy-all mode: one area and one output image, both of size
/// 0 x 0, which the caller sets to the first input's size. False when memory runs out.
bool csv_copy_all(AreaList* list);

/// Releases the tables of `list` (the output images' pixels included) and leaves it empty.
void area_list_free(AreaList* list);
