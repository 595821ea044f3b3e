// The animations of a Godot SpriteFrames resource: which frames each plays, in which order,
// how fast. Godot plays every frame of an animation at its `speed` (frames per second); Godot 4
// also stretches each frame by its own relative `duration`, Godot 3 cannot, so an animation
// whose frames have delays of their own (a GIF's) gets their average speed there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/status.h"
#include "pack/frames/frame.h"

/// One animation of the resource.
struct FormatGodotAnimation {
  std::string name;               ///< unique in the resource
  std::vector<size_t> frames;     ///< indexes of the run's frames, in playing order
  std::vector<double> durations;  ///< each frame's time, in frames at `speed` (Godot 4's
                                  ///< relative duration; all 1 with one speed)
  double speed = 0;               ///< frames per second
};

/// How the animations are made.
struct FormatGodotPlan {
  bool grouped = true;     ///< frames named a stem and a number play as the stem's animation
                           ///< (animations.h); otherwise every frame is an animation of its own
  int32_t fps = 10;        ///< the speed of frames with no delay of their own (at least 1)
  bool one_speed = false;  ///< Godot 3: every frame of an animation shows for as long
};

/// Sets *out to the animations of `frames`: each group of format_animations (with `grouped`),
/// in the order of its first frame among `frames`, and every other frame an animation of its
/// own named as the frame. An animation whose frames all lack a delay of their own plays at
/// `fps`, each frame 1; otherwise each frame shows for format_duration_ms of its delay, in
/// units of the delays' greatest common divisor (the speed 1000 / that, each frame its
/// multiple), or with `one_speed` at the speed that plays them all in the same total time.
/// Returns kBadInput (no path) when a frame is named as a group's animation ("NAME is a
/// frame's name and an animation's, ...").
Status format_godot_animations(const std::vector<Frame>& frames, const FormatGodotPlan& plan,
                               std::vector<FormatGodotAnimation>* out);
