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

/// The data-file formats, each a module of this folder.
enum class DataForm {
  kJsonHash,   ///< the JSON texture atlas, frames keyed by name (or with --multi-atlas listed
               ///< in one file for every sheet)
  kJsonArray,  ///< the JSON texture atlas, frames listed with a "filename"
  kPixi,       ///< PixiJS's JSON: keyed by name, with animations and each frame's anchor
  kAseprite,   ///< Aseprite's JSON: frames with durations, animations as frame tags
  kGodot4,     ///< a Godot 4 SpriteFrames resource (.tres text)
  kGodot3,     ///< a Godot 3 SpriteFrames resource (.tres text, format=2)
  kAtlas,      ///< the libGDX / Spine texture atlas text (.atlas)
  kPlist,      ///< cocos2d's property list, format 3 (.plist)
  kCss,        ///< CSS sprites: one class per frame (.css)
};

/// One data file asked for: its path (the first sheet's; more sheets number it) and format.
struct DataRequest {
  std::string path;
  DataForm form = DataForm::kJsonHash;
  bool operator==(const DataRequest&) const = default;
};

/// What a format is given.
struct FormatInput {
  const std::vector<Frame>& frames;
  const std::vector<FramePlace>& places;  ///< one per frame
  const std::vector<SheetSize>& sheets;   ///< the sheets' sizes, in order
  std::vector<std::string> sheet_files;   ///< each sheet's image file, as written
  std::vector<std::string> data_files;    ///< the data file of each sheet, as written: the
                                          ///< first as given, the others numbered; a format
                                          ///< that lists every sheet in one file writes the
                                          ///< first only
  std::string version;                    ///< the program's version
  DataForm form = DataForm::kJsonHash;    ///< the format asked for
  std::string exact_palette = {};         ///< the sheets' exact palette file, or empty
  int32_t bit_depth = 8;                  ///< with an exact palette, the sheets' bits a pixel
  bool multi_atlas = false;               ///< the JSON forms: one file for every sheet
  bool animations = true;                 ///< the frames' animations, where the form has them
  std::optional<FramePivot> pivot = {};   ///< every frame's pivot, or none to write none
  int32_t fps = 10;                       ///< the frames per second of a frame with no duration
                                          ///< of its own (Frame::duration_ms 0)
  bool premultiplied = false;             ///< the sheets' RGB is premultiplied by alpha
  std::string css_prefix = {};            ///< CSS: put before every class name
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

/// The format that writes `form`; never null.
FormatWriter format_writer_of(DataForm form);

/// The form a data file at `path` is written in, by its extension (compared without regard to
/// case): ".tres" Godot (`godot3` for Godot 3's text), ".atlas", ".plist", ".css"; any other
/// (".json", or none) the `json` form given, as every data file was before there were others.
DataForm format_form_of_path(const std::string& path, DataForm json, bool godot3);

/// The format's name in messages ("the JSON hash", "Godot's SpriteFrames", ...).
const char* format_form_name(DataForm form);

/// Whether the form can hold a frame turned a quarter turn.
bool format_form_turns(DataForm form);

/// The JSON texture-atlas format (data_file.h): one file per sheet, each naming the others, or
/// one multi-atlas file. Fails for a name or file name that is not UTF-8 ("NAME is not UTF-8,
/// which a JSON data file must be") or two frames of a file that share a name ("two frames
/// are named NAME").
Status format_json(const FormatInput& input, std::vector<FormatFile>* files);
