// tavrolin-pack's command line: what to read, how to pack it, what to write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "pack/formats/format.h"
#include "pack/frames/frame.h"
#include "pack/frames/frames.h"
#include "pack/write/write_options.h"

/// Everything the command line says.
struct PackCommand {
  std::vector<std::string> inputs;  ///< files and folders, as given
  std::string sheet;                ///< --sheet: the first sheet's file; more add -1, -2, ...
  std::vector<DataRequest> data;    ///< --data, in the order given: each data file's path
                                    ///< (the first sheet's) and form
  bool animations = true;           ///< unless --no-animations: the frames' animations
  int32_t fps = 10;                 ///< --fps: the speed of frames with no duration of their own
  std::optional<FramePivot> pivot;  ///< --pivot X,Y, or none
  std::string css_prefix;           ///< --css-prefix: put before every CSS class name
  bool multi_atlas = false;         ///< --multi-atlas: one data file listing every sheet
  std::string list;                 ///< --list: the area list, read first when it exists
  bool repack = false;              ///< --repack: ignore the earlier list's places
  std::string depfile;              ///< --depfile
  std::vector<GridSpec> grids;      ///< --grid, in the order given
  bool keep_empty = false, trim = false, rotate = false, pot = false;
  bool skip_empty = false;  ///< --skip-empty: leave out the frames in which nothing is visible
  int32_t max_w = 2048, max_h = 2048;
  int64_t max_input_pixels = kFramesMaxInputPixels;  ///< --max-input-pixels
  int32_t padding = 0, border = 0, extrude = 0;
  bool truecolor = false;
  bool quantize = false;           ///< --quantize: indexed sheets through tavrolin's quantiser
  bool premultiply = false;        ///< --premultiply: RGB multiplied by alpha
  bool bleed = false;              ///< --bleed: transparent pixels take their frame's colours
  std::string palette;             ///< --palette: forced palette file (as tavrolin's -f)
  std::string replace;             ///< --replace: replacement image (as -r)
  std::string variant;             ///< --variant: variant image (as -p)
  std::string exact_palette;       ///< --exact-palette: the sheets' palette, entry for entry
  int32_t transparent_index = -1;  ///< --transparent-index, or -1
  bool strict_palette = false;     ///< --strict-palette: every colour must be an entry
  int32_t bit_depth = 0;           ///< --bit-depth (1, 2, 4 or 8), or 0 for the least
  std::string swap_index;          ///< --swap-index: the first index image's file
  std::string swap_lut;            ///< --swap-lut: the lookup image's file
  std::vector<std::string> swap_palettes;  ///< --swap-palette, in the order given
  int32_t jobs = 0;  ///< -j, --jobs: the threads to use, or 0 for every core the process may use
  SheetCompression compress = SheetCompression::kDefault;  ///< --compress
  bool quiet = false;
};

/// What a command line asks for besides its settings.
enum class CommandAction {
  kRun,      ///< `command` holds a run to make
  kHelp,     ///< --help: the help text is to be printed, status 0
  kVersion,  ///< --version
};

/// Parses argv (argv[0] is the program) into *command and *action. Returns kBadInput with no
/// path when the command line is refused, the detail the message without the program's name in
/// front ("--padding: 'x' is not a number from 0 to 1024").
Status pack_parse_command(int argc, char** argv, PackCommand* command, CommandAction* action);

/// The --help text: the synopsis and every option, one line each.
extern const char kPackHelp[];

/// The program's version, as --version prints it and the area list's header records it.
extern const char kPackVersion[];
