// CSS sprites (.css): one style sheet for every sheet of the run, with one class a frame that
// draws the frame as its element's background: the sheet's image at the frame's corner,
// unrepeated, the element the trimmed box's size. The class is the frame's name (after a
// prefix of the run's choosing) escaped as CSS.escape() does, so that an element's class
// attribute holds the name as it is. A trimmed frame also records, in custom properties, its
// untrimmed size (--source-width, --source-height) and where the trimmed box lies in it
// (--offset-x, --offset-y, from its top-left corner), all in px, for a page to lay it out by.
//
// CSS cannot draw a turned frame, and has no pivot or animation of frames to write: a run that
// turns frames is refused before it gets here, and the pivot and animations are left out.
// The bytes depend on the input alone: UTF-8 as it is, frames in the order given.
#pragma once

#include <string>
#include <vector>

#include "base/status.h"
#include "pack/formats/format.h"

/// Makes the one style sheet, at data_files[0], of every sheet's frames. Returns kBadInput,
/// the status naming the data file, for a frame name or the class prefix that is not UTF-8
/// ("NAME is not UTF-8, which a .css data file must be"), *files then empty.
Status format_css(const FormatInput& input, std::vector<FormatFile>* files);

/// `ident` (UTF-8) escaped as CSSOM's CSS.escape() escapes it, to stand in a selector as that
/// identifier: "hero\/walk_0" for "hero/walk_0", "\31 up" for "1up". Bytes that are not UTF-8
/// are copied as they are.
std::string format_css_ident(const std::string& ident);

/// `path` (a relative URL path) as the text of a CSS url("..."): every byte but letters,
/// digits and -._~/!$&'()*+,;=@ percent-encoded (so ":", "?", "#", "%", quotes, backslashes,
/// spaces and non-ASCII bytes too), so that it reads as one path whatever it holds.
std::string format_css_url(const std::string& path);
