// The frames of a packing run: every sprite, or every cell of a sprite sheet cut by a grid,
// or every frame of an animated GIF, with its name, where its pixels come from and the box of
// them that is placed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// One input file of the run, in the run's order (sorted by path bytes).
struct InputFile {
  std::string path;  ///< as it is opened and as the area list's header names it
  std::string name;  ///< its frames' name stem: the path relative to the folder given (or the
                     ///< file name), without its extension, "/" between folders
};

/// One frame.
struct Frame {
  std::string name;             ///< unique in the run: the input's name, "_k" for cut or GIF frames
  int32_t input = 0;            ///< index of its InputFile
  int32_t x = 0, y = 0;         ///< the frame's rectangle in its decoded input image (a GIF's
  int32_t source_w = 0;         ///< frames stacked top to bottom); source_w x source_h is the
  int32_t source_h = 0;         ///< size before trimming
  int32_t trim_x = 0;           ///< the placed box within that rectangle: all of it, or with
  int32_t trim_y = 0;           ///< trimming the box of its pixels whose alpha is above 0
  int32_t w = 0, h = 0;         ///< the placed box's size, unrotated
  int32_t duplicate_of = -1;    ///< an earlier frame whose placed pixels are the same, or -1
  std::vector<uint8_t> pixels;  ///< the placed box's RGBA pixels, w * h * 4 bytes (empty for a
                                ///< duplicate, whose pixels are its original's)

  bool trimmed() const { return w != source_w || h != source_h; }
};
