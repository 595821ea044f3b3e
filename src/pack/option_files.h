// The colour option files of a packing run: a forced palette, a replacement image and a
// variant image, read as tavrolin reads its -f, -r and -p files; or an exact palette with the
// palettes of its swaps.
#pragma once

#include "base/status.h"
#include "pack/pack_options.h"
#include "pack/write/color_files.h"

/// Loads --palette or --exact-palette (with --swap-palette), --replace and --variant when
/// given into *colors (the images freed again on failure). Returns kNoMemory, kSystemError
/// for a file that cannot be read, or kBadInput saying which file and why ("no colour in this
/// palette file", "a variant image is 8 x 16 pixels, not 9 x 9", ...).
Status option_files_load(const PackCommand& command, ColorFiles* colors);

/// Releases the images.
void option_files_free(ColorFiles* colors);
