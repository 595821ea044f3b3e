// Decoding a run's inputs into its frames: each input whole, or cut by a grid, or frame by
// frame for an animated GIF; named, trimmed, transparent ones kept small or dropped, and
// repeats found.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "pack/frames/frame.h"
#include "pack/frames/pixel_hash.h"

/// A grid cell size, both >= 1; 0 x 0 (or any size below 1) for no grid.
struct GridSize {
  int32_t w = 0;
  int32_t h = 0;
  bool operator==(const GridSize&) const = default;
};

/// A grid for one file, or for every input inside one folder.
struct PathGrid {
  GridSize grid;
  std::string path;
};

/// A grid that cuts inputs into frames: for every input, or for one file or folder.
struct GridSpec {
  int32_t w = 0, h = 0;
  std::string path;  ///< empty for every input
};

/// The most pixels an input may decode to unless said: 16384 x 16384, beyond any real sheet.
constexpr int64_t kFramesMaxInputPixels = int64_t{16384} * 16384;

/// What becomes of a frame whose every alpha is 0.
enum class EmptyFrames {
  kOnePixel,  ///< kept as a trimmed frame of its first pixel: box 1 x 1 at 0,0
  kWhole,     ///< kept whole, unless trimming makes it kOnePixel
  kDropped,   ///< left out, its name with it
};

/// How the inputs become frames.
struct FrameOptions {
  GridSize grid;                     ///< for the inputs that no path grid names
  std::vector<PathGrid> path_grids;  ///< in the order given: the last one that matches wins
  bool trim = false;                 ///< place only the box of the pixels whose alpha is above 0
  EmptyFrames empty = EmptyFrames::kOnePixel;        ///< frames whose every alpha is 0
  int64_t max_input_pixels = kFramesMaxInputPixels;  ///< the most pixels an input may decode
                                                     ///< to, a GIF's frames all counted
  int32_t jobs = 1;  ///< the threads that decode inputs side by side (1 or less: one)
};

/// What frames_read made.
struct FrameSet {
  std::vector<Frame> frames;           ///< input by input, each input's in reading order
  std::vector<PixelHash> hashes;       ///< one per frame: frames_hash_box of its placed box
                                       ///< (a duplicate's is its original's)
  std::optional<std::string> comment;  ///< the first "Comment" text captured, in input order
};

/// The grid that applies to the input at `path`: the last of `options.path_grids` whose path
/// is that file or a folder holding it (both compared as normalised absolute paths), else
/// the default grid.
GridSize frames_grid_for(const FrameOptions& options, const std::string& path);

/// Whether the grid path `path` is the path of one of `inputs` or of a folder holding one,
/// compared as frames_grid_for compares them; false when it names none, a typing slip say.
bool frames_grid_path_matches(const std::string& path, const std::vector<InputFile>& inputs);

/// Reads and decodes every input, up to `options.jobs` side by side, each decoded image
/// released once its frames are cut, and fills `out` with their frames, in input order and the
/// same whatever the number of threads (so is the failure: the first input's in order):
/// - an input's image is cut by its grid (frames_grid_for) into cells in reading order, and an
///   animated GIF (more than one frame) into its frames first, each then cut by the grid;
/// - a frame is named after its input, with "_k" for GIF frame k when there are several and
///   "_j" for cell j of a grid, also of a grid that makes one cell (frame k's cell j is
///   "name_k_j");
/// - a frame whose every alpha is 0 places a 1 x 1 box at 0,0 (its first pixel, which empty
///   frames of the same hidden colour share as duplicates), or with EmptyFrames::kWhole and
///   no `trim` its whole rectangle, or with EmptyFrames::kDropped is left out;
/// - a GIF frame's delay (img_gif_frame_delays) in milliseconds is the duration_ms of every
///   frame cut from it, of a GIF of one frame too; 0 for the frames of any other input;
/// - a frame whose placed box holds the same pixels as an earlier one's gets that frame as
///   duplicate_of, and no pixels of its own.
/// Fails with `out` emptied, the status naming the input's path: kSystemError for one that
/// cannot be read, kNoMemory, or kBadInput with the detail "its header declares WxH pixels,
/// beyond the limit of N pixels (--max-input-pixels)" (for a GIF of several frames "F frames
/// of WxH pixels", refused before anything is decoded), "not an image this program reads",
/// "WxH is not a multiple of the grid WxH" (the image's size, or a GIF's canvas, then the
/// grid) or frames_name_problem's text (frame_name.h); or kBadInput with no path and the
/// detail "PATH and PATH both give the frame name "NAME"".
Status frames_read(const std::vector<InputFile>& inputs, const FrameOptions& options,
                   FrameSet* out);
