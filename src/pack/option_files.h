// The colour option files of a packing run: a forced palette, a replacement image and a
// variant image, read as tavrolin reads its -f, -r and -p files.
#pragma once

#include <optional>
#include <string>

#include "base/image.h"
#include "color/palette.h"
#include "pack/pack_options.h"

/// What the colour options loaded. The images are on the C heap (option_files_free).
struct OptionFiles {
  Palette palette{};  ///< count 0 when no --palette
  Image replacement{};
  Image variant{};
  std::optional<std::string> comment;  ///< the first "Comment" of the two images, in that order
  std::string warnings;                ///< the palette reader's, one "FILE: ...\n" line each
};

/// How loading ended.
enum class OptionFilesResult { kLoaded, kFailed, kNoMemory };

/// Loads --palette, --replace and --variant when given. On kFailed `error` says which file and
/// why ("FILE: no colour in this palette file", "FILE: a variant image is 8 x 16 pixels, not
/// 9 x 9", ...).
OptionFilesResult option_files_load(const PackCommand& command, OptionFiles* files,
                                    std::string* error);

/// Releases the images.
void option_files_free(OptionFiles* files);
