// The area list: the CSV text that says which rectangle of which input goes where in which
// output image, and the two tables it makes (areas in file order, output images in order of
// first appearance of their suffix). Its reader and its writer are both here, so that one
// module owns the format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/byte_buffer.h"
#include "base/status.h"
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

/// Where a row's name stands in the list's text: the bytes after the comma that ends its
/// suffix, up to the end of its line. `present` is false for a row that stops before.
struct CsvName {
  size_t offset;
  size_t length;
  bool present;
};

/// Reads the area list `text` (`size` bytes; it ends at its first zero byte) into `list`,
/// which must be empty, rounding every output image's size up to multiples of min_w x min_h
/// (both >= 1). When `names` is given (empty), it receives one CsvName per row, in row order.
/// On success (also for a text without rows) `list` holds the rows and images; the output
/// images' pixels are left null. Returns kOk; kBadInput whose detail is the message of the
/// first bad row, "Line 3: unknown operator 'x'"; or kNoMemory when a table could not grow.
/// On failure `list` and `names` are released and empty.
Status csv_parse(const char* text, size_t size, int32_t min_w, int32_t min_h, AreaList* list,
                 Table<CsvName>* names = nullptr);

/// Appends one row to `out`: the area's seven numbers, its operators, `suffix` in the ninth
/// field and, when `name` is not null, the name in a tenth, then a line feed. The area's
/// outidx is not written; the suffix and the name are written as they are, so the caller keeps
/// them to what csv_parse reads back (no line end in either, no comma in the suffix). A failed
/// append sets out->out_of_memory.
void csv_write_row(ByteBuffer* out, const Area& area, std::string_view suffix,
                   const std::string_view* name = nullptr);

/// Appends a comment line to `out`: "# ", `text`, a line feed. A failed append sets
/// out->out_of_memory.
void csv_write_comment(ByteBuffer* out, std::string_view text);

/// Fills the empty `list` for copy-all mode: one area and one output image, both of size
/// 0 x 0, which the caller sets to the first input's size. False when memory runs out.
bool csv_copy_all(AreaList* list);

/// Releases the tables of `list` (the output images' pixels included) and leaves it empty.
void area_list_free(AreaList* list);
