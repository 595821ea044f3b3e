// The data file that game engines read beside packed sheets: the JSON texture-atlas form, in
// which each frame has its box in the sheet, whether it lies rotated, and where that box sits
// in the untrimmed frame, and "meta" names the sheet's image. It comes as one file per sheet,
// the frames keyed by name ("hash", which PixiJS and Phaser's load.atlas read) or listed with
// a "filename" ("array", for Phaser's load.atlas), keyed by their place ("0", "1", ...) with
// each frame's "duration" and the animations as meta "frameTags" (Aseprite's export, which
// Phaser's load.aseprite and createFromAseprite read), or as one multi-atlas file that lists
// every sheet under "textures" (Phaser's load.multiatlas).
//
// The bytes depend on the input alone: keys in a fixed order, frames in the order given,
// two-space indentation, UTF-8 as it is (quotes, backslashes and control characters escaped),
// and a final newline. Memory running out throws std::bad_alloc (from the JSON library and the
// standard containers), which the program catches once, at its top.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "pack/formats/animations.h"
#include "pack/frames/frame.h"

/// One frame as the engines see it, in the records of the run's frames (frame.h).
struct DataFrame {
  std::string name;  ///< the engines' key for it (UTF-8; Aseprite's listing keys by place
                     ///< instead), unique in the file
  FramePlace place;  ///< the top-left corner of its box in the sheet, and whether the box lies
                     ///< turned a quarter turn clockwise (its sheet is the DataSheet's)
  FrameRect box;     ///< the box's corner in the untrimmed frame, its size unrotated (a
                     ///< rotated box covers h x w)
  FrameRect source;  ///< the untrimmed frame: its size (its corner is not written)
  int32_t duration_ms = 0;  ///< how long it shows: "duration", written in Aseprite's listing

  /// Whether the box is less than the whole frame.
  bool trimmed() const { return box.w != source.w || box.h != source.h; }
};

/// The exact palette of an indexed sheet, written as meta "palette" and "bitDepth".
struct DataPalette {
  std::string file;       ///< the palette file, relative to the data file's folder (UTF-8)
  int32_t bit_depth = 8;  ///< the bits per pixel of the sheet's image
};

/// One sheet and its frames, in the order they are written.
struct DataSheet {
  std::string image;                   ///< its image file as the data file refers to it:
                                       ///< relative to the data file's folder (UTF-8)
  int32_t width = 0, height = 0;       ///< the image's size
  std::vector<DataFrame> frames;       ///< its frames
  std::optional<DataPalette> palette;  ///< for a sheet in an exact palette; else none
};

/// How a one-sheet data file holds its frames.
enum class FrameListing {
  kHash,      ///< "frames" is an object keyed by frame name
  kArray,     ///< "frames" is an array of objects, each with its "filename"
  kPixi,      ///< as kHash, with "animations" beside "frames" and the pivot as each frame's
              ///< "anchor", where PixiJS's spritesheet reads them
  kAseprite,  ///< Aseprite's: "frames" keyed by place ("0", "1", ...), each with its
              ///< "duration", and meta "frameTags" (always, empty or not)
};

/// One of Aseprite's frame tags: an animation played forward over the frames at places
/// `from` to `to` of its file.
struct DataTag {
  std::string name;  ///< the animation's name (UTF-8)
  int32_t from = 0, to = 0;
  bool operator==(const DataTag&) const = default;
};

/// What a one-sheet data file says besides the sheet.
struct DataFileOptions {
  FrameListing listing = FrameListing::kHash;
  std::string version;                      ///< meta "version": the program's version
  std::vector<std::string> related_packs;   ///< meta "related_multi_packs", written when not
                                            ///< empty: the run's other data files, relative to
                                            ///< this one's folder, which PixiJS then loads too
  std::optional<FramePivot> pivot;          ///< each frame's "pivot" (Phaser) or, in PixiJS's
                                            ///< form, "anchor"; none writes none
  std::vector<FormatAnimation> animations;  ///< "animations", written in PixiJS's form when
                                            ///< not empty: each name's frames, in order
  std::vector<DataTag> tags;                ///< meta "frameTags", written in Aseprite's form
  bool premultiplied = false;               ///< meta "premultiplied": true, written when set
};

/// Makes in *out the bytes of the data file of one sheet. Returns kBadInput (no path; *out
/// left as it was) when a text given (a name, file name, version, related pack or tag) is not
/// UTF-8 ("TEXT is not UTF-8, which a JSON data file must be"), or two frames share a name
/// ("two frames are named NAME").
Status format_json_sheet(const DataSheet& sheet, const DataFileOptions& options, std::string* out);

/// Makes in *out the bytes of one multi-atlas data file for all `sheets`, in their order, each
/// with its frames listed; `version` is meta "version". Fails as format_json_sheet does, also
/// when two frames of different sheets share a name (the engine keeps the frames of all of
/// them under one key). A `pivot` is written as each frame's "pivot"; `premultiplied` as meta
/// "premultiplied": true.
Status format_json_multi_atlas(const std::vector<DataSheet>& sheets, const std::string& version,
                               std::string* out, const std::optional<FramePivot>& pivot = {},
                               bool premultiplied = false);
