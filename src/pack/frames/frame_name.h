// The names of frames: what an input's name may hold, and the name of each of its frames.
#pragma once

#include <cstdint>
#include <string>

/// Why `stem` cannot name frames, as the end of a message ("the frame name is not valid
/// UTF-8", "the frame name holds a control character": a byte below 0x20, or 0x7f), or ""
/// when it can.
std::string frames_name_problem(const std::string& stem);

/// The name of frame `frame` of `frames` (an animated GIF's), cell `cell` of the input named
/// `stem`: the stem, "_frame" added when frames > 1, then "_cell" when a grid cut it (`cut`),
/// also into one cell, so that a grid's frames are named alike whatever the image's size.
std::string frames_frame_name(const std::string& stem, int64_t frame, int64_t frames, int64_t cell,
                              bool cut);
