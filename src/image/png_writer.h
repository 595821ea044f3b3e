// Writing images as indexed or truecolor PNG files.
#pragma once

#include <cstdio>

#include "base/image.h"
#include "base/status.h"

/// How an image is written.
struct PngOptions {
  bool indexed = true;            ///< a palette built from the pixels (else truecolor RGBA)
  bool write_empty = false;       ///< write an image in which nothing is visible, too
  const char* comment = nullptr;  ///< zTXt "Comment" text; null or empty for none
};

/// True when some pixel of `image` has an alpha of 3 or more; lower alphas count as invisible.
bool img_visible(const Image* image);

/// Writes `image` (width and height >= 1) to the open `file` as a PNG: 8 bits a sample, no
/// interlacing, every row unfiltered, zlib level 9; indexed through pal_color with every
/// palette entry's alpha in tRNS, or RGBA. An image with nothing visible is written only with
/// write_empty: otherwise nothing is written and the status is ok. Returns kBadInput with
/// libpng's message as the detail when libpng raised an error (what was written is then
/// incomplete), kNoMemory when memory ran out before the write began. The file's flush and
/// close are the caller's.
Status img_write_png(std::FILE* file, const Image* image, const PngOptions* options);
