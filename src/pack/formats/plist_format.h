// cocos2d's sprite-frame property list, format 3 (.plist): for each sheet an XML property list
// whose "frames" dictionary holds, by frame name, the frame's box in the sheet ("textureRect",
// its size unturned), whether it lies turned a quarter turn clockwise ("textureRotated"), its
// trimmed and untrimmed sizes, and the offset from the untrimmed frame's centre to the trimmed
// box's centre ("spriteOffset", y up), and with a pivot the "anchor" that cocos2d places and
// turns the sprite about (from the frame's bottom-left corner); "metadata" names the sheet's
// image, relative to the data file's folder. cocos2d's SpriteFrameCache reads these keys, and the
// keys are written in the sorted order that property lists keep.
//
// An offset is a whole number of half pixels, as the difference of two centres is: a half is
// written "0.5", "-1.5", which cocos2d reads as the float it is. The bytes depend on the input
// alone: tab indentation, frames in the order given, names XML-escaped, a final newline.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/status.h"
#include "pack/formats/format.h"

/// Makes one property list per sheet, at data_files[s], listing that sheet's frames.
/// Returns kBadInput, the status naming the data file, for a frame name or image file name
/// that is not UTF-8 ("NAME is not UTF-8, which a .plist data file must be") or holds a
/// character that XML 1.0 cannot ("NAME holds U+0001, which a .plist data file cannot
/// hold"); *files then holds the files of the sheets before it.
Status format_plist(const FormatInput& input, std::vector<FormatFile>* files);

/// `halves` half pixels as the property list writes them: "3" for 6, "-0.5" for -1, "0" for 0.
std::string format_plist_halves(int32_t halves);
