// What every PNG file the program writes shares: libpng's write structures over the program's
// allocator, with libpng's errors kept for the caller, and the settings and comment of the
// file. For the writers of src/image only.
#pragma once

#include <png.h>

#include <cstdio>

#include "base/status.h"

/// The text of the error libpng raised during a write.
struct PngError {
  char text[200] = {};
};

/// Creates libpng's write structures: they allocate through mem_alloc, and an error keeps its
/// text in `error` and returns to the caller's setjmp point. False, with nothing left to
/// destroy, only when memory runs out.
bool img_png_create(PngError* error, png_structp* png, png_infop* info);

/// The failure of a write that libpng ended with `error`.
Status img_png_failure(const PngError& error);

/// The settings of every file, made after the caller's setjmp: written to `file`, zlib level 9
/// with the default strategy, every row unfiltered.
void img_png_settings(png_structp png, std::FILE* file);

/// A zTXt "Comment" chunk of `comment`, unless it is null or empty; after the caller's setjmp.
void img_png_comment(png_structp png, png_infop info, const char* comment);
