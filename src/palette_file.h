// Reading palette files (-f): swatch files, palette texts, GIF colour tables, any image.
#pragma once

#include "palette.h"

/// Empties `palette` and fills it from the file at `path`; a count of 0 afterwards means the
/// file gave no colour. Prints only the unsupported colour space warnings (standard output).
void pal_load(const char* path, Palette* palette);
