// Writing images as indexed or truecolor PNG files.
#pragma once

#include <cstdio>

#include "base/image.h"

/// How an image is written.
struct PngOptions {
  bool indexed = true;            ///< a palette built from the pixels (else truecolor RGBA)
  bool write_empty = false;       ///< write an image in which nothing is visible, too
  const char* comment = nullptr;  ///< zTXt "Comment" text; null or empty for none
};

/// What img_write_png did.
enum class PngResult {
  kWritten,   ///< the whole file was written
  kEmpty,     ///< nothing visible and write_empty not set: nothing was written
  kFailed,    ///< libpng raised an error, or the input was refused: PngStatus::error says which
  kNoMemory,  ///< memory ran out
};

struct PngStatus {
  PngResult result = PngResult::kWritten;
  char error[200] = {};  ///< the message of kFailed
};

/// True when some pixel of `image` has an alpha of 3 or more; lower alphas count as invisible.
bool img_visible(const Image* image);

/// Writes `image` (width and height >= 1) to the open `file` as a PNG: 8 bits a sample, no
/// interlacing, every row unfiltered, zlib level 9; indexed through pal_color with every
/// palette entry's alpha in tRNS, or RGBA. The file's flush and close are the caller's.
PngStatus img_write_png(std::FILE* file, const Image* image, const PngOptions* options);
