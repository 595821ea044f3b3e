// What the writing stage takes of a run's settings: the files to write, how the sheets are
// made, and what the area list's header records of the packing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pack/formats/format.h"
#include "pack/frames/frame.h"
#include "pack/frames/frames.h"

/// How the sheets' image data is compressed.
enum class SheetCompression {
  kDefault,  ///< one zlib level-9 stream a sheet, as libpng writes it (tavrolin rebuilds the
             ///< same bytes where the sheet is quantised)
  kFast,     ///< fixed-size pieces compressed on several threads, the bytes the same for any
             ///< number of them (tavrolin rebuilds the same pixels)
  kBest,     ///< the smallest files this program makes, at a cost a build can bear
};

/// The settings the writers need, as the command line gave them.
struct WriteOptions {
  std::string sheet;                ///< the first sheet's file; more add -1, -2, ...
  std::vector<DataRequest> data;    ///< the data files: each one's first file and its form
  bool multi_atlas = false;         ///< one JSON data file lists every sheet
  bool animations = true;           ///< the data files name the frames' animations
  int32_t fps = 10;                 ///< the speed of frames with no duration of their own
  std::optional<FramePivot> pivot;  ///< every frame's pivot, or none
  std::string css_prefix;           ///< put before every CSS class name
  std::string list;                 ///< the area list, or empty for none
  std::string depfile;              ///< the dependency file, or empty for none
  std::string swap_index;           ///< the first index image's file, or empty for none
  std::string swap_lut;             ///< the lookup image's file, or empty for none
  std::string version;              ///< the program's version, which the list and data files record
  int32_t jobs = 1;                 ///< the threads a run may use, 1 or more
  SheetCompression compress = SheetCompression::kDefault;

  // The packing, as the area list's header records it.
  std::vector<GridSpec> grids;  ///< in the order given
  bool trim = false, rotate = false, pot = false;
  int32_t max_w = 2048, max_h = 2048;
  int32_t padding = 0, border = 0, extrude = 0;

  // The colours, and the files they come from (for the list's rebuilding command, the data
  // file's palette and the depfile).
  bool truecolor = false;                  ///< sheets in RGBA, not indexed
  bool quantize = false;                   ///< indexed sheets through tavrolin's quantiser
  bool premultiplied = false;              ///< the sheets' RGB multiplied by their alpha
  bool bleed = false;                      ///< transparent pixels take their frame's colours
  bool strict_palette = false;             ///< every colour must be an exact palette entry
  std::string palette;                     ///< the forced palette file, or empty
  std::string replace;                     ///< the replacement image, or empty
  std::string variant;                     ///< the variant image, or empty
  std::string exact_palette;               ///< the exact palette file, or empty
  std::vector<std::string> swap_palettes;  ///< the swap palettes' files, in order
};

/// Whether the sheets are quantised as tavrolin quantises its indexed output: with --quantize,
/// and with its own colour files (--palette, --replace and --variant), which tavrolin applies,
/// unless the sheets are truecolor or take an exact palette. Otherwise an indexed sheet holds
/// its colours exactly.
inline bool write_quantised(const WriteOptions& o) {
  const bool tavrolin_colors = !o.palette.empty() || !o.replace.empty() || !o.variant.empty();
  return !o.truecolor && o.exact_palette.empty() && (o.quantize || tavrolin_colors);
}
