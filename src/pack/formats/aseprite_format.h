// Aseprite's JSON export, as Phaser's load.aseprite and anims.createFromAseprite read it: one
// file per sheet, its frames keyed by their place in the file ("0", "1", ...), each with its
// "duration", and meta "frameTags". Every animation (format_animations) is a tag over its
// frames, which stand together in playing order; then each frame in none is a one-frame tag
// named by the frame, so that every frame can be found by name. Without animations every
// frame is a one-frame tag, in the run's order. Aseprite never turns a frame, so this form
// holds none, and it has no per-frame pivot (its pivots belong to slices), so none is written.
#pragma once

#include <vector>

#include "base/status.h"
#include "pack/formats/format.h"

/// Sets *files to one file per sheet (input.data_files[s]). Fails with kBadInput naming the
/// first data file when an animation's frames lie on two sheets ("the animation NAME has
/// frames on two sheets, ...") or a frame in no animation has an animation's name ("NAME
/// names both a frame and an animation, ..."), before making any file; or naming a sheet's
/// file as format_json_sheet fails for it, *files then holding the files before it.
Status format_aseprite(const FormatInput& input, std::vector<FormatFile>* files);
