// The one place a finished sheet, or the index image beside it, becomes PNG bytes: through
// libpng for the default compression (the bytes tavrolin writes), through the project's own
// encoder for --compress fast and best. Every kind gets the same chunks either way; only the
// image data differs.
#pragma once

#include <string>

#include "base/image.h"
#include "base/status.h"
#include "image/indexed_png.h"
#include "image/png_deflate.h"
#include "pack/write/write_options.h"

/// How a run's sheets are compressed: the compression and the threads it may use.
struct SheetEncoding {
  SheetCompression compress = SheetCompression::kDefault;
  int32_t jobs = 1;  ///< kFast's threads, 1 or more; the bytes never depend on it
  PngPieceLimit* piece_limit = nullptr;  ///< kFast's pieces at once across the sheets made side
                                         ///< by side, or none
};

/// The encoding the run's options ask for, its sheets made side by side: each sheet's pieces
/// on every thread of the run, `limit` (of as many counts as the run has threads, shared by
/// the sheets) keeping the pieces compressed at once to the run's threads. The bytes do not
/// depend on it.
SheetEncoding sheet_encoding(const WriteOptions& o, PngPieceLimit* limit);

/// Sets *bytes to `sheet` as an RGBA PNG with `comment` (null or empty for none). Returns
/// kBadInput for `name` when libpng fails, kNoMemory for `name` when memory runs out.
Status sheet_png_rgba(const Image& sheet, const SheetEncoding& how, const char* comment,
                      const std::string& name, std::string* bytes);

/// Sets *bytes to `sheet` indexed through tavrolin's quantiser (pal_color), as tavrolin writes
/// its indexed output. Fails as sheet_png_rgba does.
Status sheet_png_quantised(const Image& sheet, const SheetEncoding& how, const char* comment,
                           const std::string& name, std::string* bytes);

/// Sets *bytes to `sheet` as an indexed PNG whose palette is its own, entry for entry, at
/// `bit_depth`. Returns kBadInput for `name` when the image cannot be held at the depth (or
/// libpng fails), kNoMemory for `name` when memory runs out.
Status sheet_png_indexed(const IndexedImage& sheet, int bit_depth, const SheetEncoding& how,
                         const char* comment, const std::string& name, std::string* bytes);

/// Sets *bytes to the index image of `sheet` for palette-swap shaders (grey level the entry,
/// alpha the entry's). Fails as sheet_png_indexed does.
Status sheet_png_index_image(const IndexedImage& sheet, const SheetEncoding& how,
                             const std::string& name, std::string* bytes);
