// The animations that frame names spell: frames named a stem and a number ("walk_0",
// "walk-1", "run01") form the animation of that stem ("walk", "run"), in the numbers' order.
// A pure function of the names, which the data files write for the engines to play.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// One animation: its name and its frames, in playing order.
struct FormatAnimation {
  std::string name;                 ///< the frames' shared stem, without the "_" or "-"
  std::vector<std::string> frames;  ///< the frames' names, by their number (9 before 10)
};

/// The animations among `names`, in the order their first frame comes there. A name belongs
/// to one when it ends in decimal digits after a stem that is not empty and does not end in
/// "/" (so "7" and "hero/7" belong to none); a "_" or "-" before the digits is dropped from
/// the animation's name. Frames whose numbers are equal ("run1", "run01") keep the order of
/// `names`. A stem with one frame makes no animation. Never fails.
std::vector<FormatAnimation> format_animations(const std::vector<std::string>& names);

/// How long a frame of `duration_ms` shows, in milliseconds: that, or when it is 0 (a frame
/// with no delay of its own) 1000 / `fps` rounded to the nearest. `fps` is at least 1.
int32_t format_duration_ms(int32_t duration_ms, int32_t fps);
