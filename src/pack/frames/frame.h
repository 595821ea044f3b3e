// The records every stage of a packing run shares: the inputs, the frames (every sprite, or
// every cell of a sprite sheet cut by a grid, or every frame of an animated GIF) with their
// name, their source box and the trimmed box of it that is placed, where each frame went and
// the size of each sheet. The stages above pass these along rather than copies of their fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// One input file of the run, in the run's order (sorted by path bytes).
struct InputFile {
  std::string path;  ///< as it is opened and as the area list's header names it
  std::string name;  ///< its frames' name stem: the path relative to the folder given (or the
                     ///< file name), without its extension, "/" between folders
};

/// A rectangle of pixels: its corner and size.
struct FrameRect {
  int32_t x = 0, y = 0;
  int32_t w = 0, h = 0;
};

/// One frame.
struct Frame {
  std::string name;   ///< unique in the run: the input's name, "_k" for cut or GIF frames
  int32_t input = 0;  ///< index of its InputFile
  FrameRect source;   ///< the frame's rectangle in its decoded input image (a GIF's frames
                      ///< stacked top to bottom), its size before trimming
  FrameRect box;      ///< the placed box, relative to source's corner: all of it, or with
                      ///< trimming the box of its pixels whose alpha is above 0; its size is
                      ///< the frame's unrotated size in the sheet
  int32_t duplicate_of = -1;    ///< an earlier frame whose placed pixels are the same, or -1
  std::vector<uint8_t> pixels;  ///< the placed box's RGBA pixels, box.w * box.h * 4 bytes
                                ///< (empty for a duplicate, whose pixels are its original's)
  int32_t duration_ms = 0;      ///< the frame's delay in milliseconds as its GIF gives it, or 0
                                ///< for a frame with none: a still image or a GIF frame without
                                ///< a delay. A delay the GIF gives as 0 is 0 too (none, for the
                                ///< data file's own frame rate to decide) and one of 1 hundredth
                                ///< stays 10, though browsers play both as 100 ms.

  /// Whether the placed box is less than the whole frame.
  bool trimmed() const { return box.w != source.w || box.h != source.h; }
};

/// Where a frame went: its sheet and the top-left corner of its placed box there (inside its
/// extrusion); a rotated frame is turned a quarter turn clockwise, h wide and w high.
struct FramePlace {
  int32_t sheet = 0, x = 0, y = 0;
  bool rotated = false;
};

/// The point of a frame that engines place and turn it about: a fraction (0 to 1) of the
/// untrimmed frame's width and height.
struct FramePivot {
  double x = 0, y = 0;
};

/// A sheet's size.
struct SheetSize {
  int32_t width = 0, height = 0;
};
