// Godot's SpriteFrames resource, in its text form (.tres): the resource that Godot's
// AnimatedSprite plays. One file for every sheet: each sheet an external texture, named
// relative to the file's folder (which Godot resolves against the resource's own folder), each
// frame an AtlasTexture of its region of a sheet (frames whose places and sizes agree share
// one), a trimmed frame with the margin that gives back its untrimmed size and offset, and the
// animations of godot_animations.h. Godot 4's text (format=3) by default, Godot 3's (format=2)
// for DataForm::kGodot3.
//
// What it cannot hold: a turned frame (an AtlasTexture's region is upright; the form's row
// refuses --rotate), a pivot (SpriteFrames has none: the node that plays it has its offset)
// and premultiplied colours (a property of the material that draws the sprite, not of the
// resource): it writes nothing of either. It writes no "default" animation, which Godot makes
// only for a SpriteFrames created empty.
#pragma once

#include <vector>

#include "base/status.h"
#include "pack/formats/format.h"

/// Sets *files to the one SpriteFrames file (data_files[0]) of `input`'s sheets and frames.
/// Returns kBadInput for that file, *files then empty, when a name (a frame's, or a sheet's
/// file name) is not UTF-8 ("NAME is not UTF-8, which a Godot resource must be") or is both a
/// frame's name and an animation's (godot_animations.h).
Status format_godot(const FormatInput& input, std::vector<FormatFile>* files);
