// The colour option files of a packing run: a forced palette, a replacement image and a
// variant image, read as tavrolin reads its -f, -r and -p files; or an exact palette with the
// palettes of its swaps.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/image.h"
#include "color/exact_palette.h"
#include "color/palette.h"
#include "pack/pack_options.h"

/// The exact palette of a run and what goes with it.
struct ExactFiles {
  ExactPalette palette{};
  int32_t transparent = -1;         ///< the entry transparent pixels take, or -1 for none
  int32_t bit_depth = 8;            ///< the sheets' bits a pixel
  std::vector<ExactPalette> swaps;  ///< --swap-palette's, each as long as `palette`
};

/// What the colour options loaded. The images are on the C heap (option_files_free).
struct OptionFiles {
  std::optional<ExactFiles> exact;  ///< with --exact-palette
  Palette palette{};                ///< count 0 when no --palette
  Image replacement{};
  Image variant{};
  std::optional<std::string> comment;  ///< the first "Comment" of the two images, in that order
  std::string warnings;                ///< the palette reader's, one "FILE: ...\n" line each
};

/// How loading ended.
enum class OptionFilesResult { kLoaded, kFailed, kNoMemory };

/// Loads --palette or --exact-palette (with --swap-palette), --replace and --variant when
/// given. On kFailed `error` says which file and why ("FILE: no colour in this palette file",
/// "FILE: a variant image is 8 x 16 pixels, not 9 x 9", ...).
OptionFilesResult option_files_load(const PackCommand& command, OptionFiles* files,
                                    std::string* error);

/// Releases the images.
void option_files_free(OptionFiles* files);
