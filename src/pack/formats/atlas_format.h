// The libGDX / Spine texture atlas (.atlas): one text file that lists every sheet as a page
// (its image file relative to the .atlas's folder, size, format, filter, wrap and whether its
// colours are premultiplied) and under each page its regions: a name, "bounds: x,y,w,h" in
// the sheet, for a trimmed frame "offsets: x,y,w,h" (the box's corner from the untrimmed
// frame's left and BOTTOM edge, and the untrimmed size), and for a frame of an animation
// "index: N" under the animation's name, which libGDX's findRegions and Spine's sequences read.
// This is the form with "bounds" and "offsets" that the Spine 4 runtimes and current libGDX
// read; fields sit unindented, one "key: value" a line, pages apart by a blank line.
//
// Neither reader can hold a frame turned clockwise: their "rotate: 90" is a quarter turn
// counter-clockwise, so --rotate is refused for this form and the writer refuses a turned
// frame.
#pragma once

#include <vector>

#include "base/status.h"
#include "pack/formats/format.h"

/// Sets *files to the one .atlas (input.data_files[0]) that lists every sheet. Returns
/// kBadInput naming that file, *files then empty, when a frame lies turned ("NAME lies
/// turned clockwise, which a .atlas cannot hold"), when a region name or page file cannot be
/// a line of the atlas ("NAME cannot be a region name of the .atlas: it holds a ':'", or
/// a line break, a blank at either end, bytes that are not UTF-8, or no character at all), when
/// an animation frame's number is past 2147483647, or when two regions would share a name
/// and index ("two regions of the .atlas are named NAME with index N").
Status format_atlas(const FormatInput& input, std::vector<FormatFile>* files);
