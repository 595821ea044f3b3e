// Writing output images as indexed or truecolor PNG files.
#pragma once

#include <cstdint>

/// What img_save did.
enum SaveResult : int {
  kSaveFailed = -1,  ///< libpng or the file failed; the partial file was removed
  kSaveEmpty = 0,    ///< nothing visible and -e not given: no file touched
  kSaveWritten = 1,  ///< the file was written completely
};

/// Writes the RGBA image (pixels, width, height) to `path` as a PNG, indexed unless the run's
/// opt_indexed is 0, with the run's input comment. Ends the process when the file cannot be
/// created (status 2) or memory runs out (status 1).
SaveResult img_save(const uint8_t* pixels, int32_t width, int32_t height, const char* path);
