// The one interface of the data-file formats: a format is given the run's sheets and frames,
// with the settings it needs, and returns each of its files' name and bytes. It writes nothing:
// the writing stage writes what it returns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "pack/frames/frame.h"

/// What a format is given.
struct FormatInput {
  const std::vector<Frame>& frames;
  const std::vector<FramePlace>& places;  ///< one per frame
  const std::vector<SheetSize>& sheets;   ///< the sheets' sizes, in order
  std::vector<std::string> sheet_files;   ///< each sheet's image file, as written
  std::vector<std::string> data_files;    ///< the data file of each sheet, as written: the
                                          ///< first as given, the others numbered
  std::string version;                    ///< the program's version
  std::string exact_palette;              ///< the sheets' exact palette file, or empty
  int32_t bit_depth = 8;                  ///< with an exact palette, the sheets' bits a pixel
  bool array_format = false;              ///< frames listed, not keyed by name
  bool multi_atlas = false;               ///< one file for every sheet
  bool pixi_form = false;                 ///< PixiJS's form: keyed by name, with animations
                                          ///< and each frame's anchor
  bool animations = true;                 ///< in PixiJS's form, the frames' animations
  std::optional<FramePivot> pivot;        ///< every frame's pivot, or none to write none
};

/// One file a format makes.
struct FormatFile {
  std::string name;  ///< its path, one of FormatInput::data_files
  std::string bytes;
};

/// A format: sets *files to the files it makes for `input`, in the order they are to be
/// written. Returns kBadInput for the file that cannot hold the input, *files then holding the
/// files before it (which are written all the same, as one sheet's file does not depend on
/// the next).
using FormatWriter = Status (*)(const FormatInput& input, std::vector<FormatFile>* files);

/// The JSON texture-atlas format (data_file.h): one file per sheet, each naming the others, or
/// one multi-atlas file. Fails for a name or file name that is not UTF-8 ("NAME is not UTF-8,
/// which a JSON data file must be") or two frames of a file that share a name ("two frames
/// are named NAME").
Status format_json(const FormatInput& input, std::vector<FormatFile>* files);
