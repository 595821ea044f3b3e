/*
 * Turns the run's frames into named, timed animations in two passes. The first gathers grouped
 * frames and leaves the others on their own, using a map keyed by frame index to put them in the
 * run's order. The second refuses a repeated name and works out each animation's speed and
 * durations from its frames' delays. Frames are passed on as indexes into the run's frames, so
 * that vector must not be reordered between planning and writing.
 */
#include "pack/formats/godot_animations.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>

#include "pack/formats/animations.h"

namespace {

// Times `animation`'s frames: see format_godot_animations.
void time_animation(const std::vector<Frame>& frames, const FormatGodotPlan& plan,
                    FormatGodotAnimation* animation) {
  std::vector<int64_t> ms;
  bool own_delays = false;
  for (size_t i : animation->frames) {
    // One frame with its own delay is enough to time the whole animation by delays; the others
    // then count with the delay that format_duration_ms gives them from fps.
    own_delays = own_delays || frames[i].duration_ms > 0;
    ms.push_back(format_duration_ms(frames[i].duration_ms, plan.fps));
  }
  animation->durations.assign(ms.size(), 1.0);
  if (!own_delays) {
    animation->speed = plan.fps;
    return;
  }
  // The average speed keeps the total time: delays of 100, 200 and 300 ms make 3 frames in 600 ms,
  // so 5 frames per second, with every duration left at 1.
  if (plan.one_speed) {
    const int64_t total = std::accumulate(ms.begin(), ms.end(), int64_t{0});
    animation->speed = 1000.0 * double(ms.size()) / double(total);
    return;
  }
  // Starting from 0 works because gcd(0, b) is b. Delays of 100, 200 and 300 ms give a unit of
  // 100, so speed 10 and durations 1, 2 and 3.
  const int64_t unit = std::accumulate(ms.begin(), ms.end(), int64_t{0},
                                       [](int64_t a, int64_t b) { return std::gcd(a, b); });
  animation->speed = 1000.0 / double(unit);
  for (size_t k = 0; k < ms.size(); ++k) animation->durations[k] = double(ms[k] / unit);
}

// The animations before timing: groups at their first frame, other frames on their own.
std::vector<FormatGodotAnimation> group_frames(const std::vector<Frame>& frames, bool grouped) {
  std::vector<std::string> names;
  for (const Frame& frame : frames) names.push_back(frame.name);
  std::map<std::string, size_t> index_of;
  // Where a name repeats, emplace keeps the first frame's index.
  for (size_t i = 0; i < frames.size(); ++i) index_of.emplace(frames[i].name, i);
  std::map<size_t, FormatGodotAnimation> by_first;  // keyed by the frame it comes at
  std::set<size_t> grouped_frames;
  for (const FormatAnimation& group :
       grouped ? format_animations(names) : std::vector<FormatAnimation>{}) {
    FormatGodotAnimation animation{group.name, {}, {}, 0};
    for (const std::string& name : group.frames) animation.frames.push_back(index_of[name]);
    grouped_frames.insert(animation.frames.begin(), animation.frames.end());
    // The smallest index, not the front one, since playing order may differ from the run's order.
    const size_t first = *std::min_element(animation.frames.begin(), animation.frames.end());
    by_first.emplace(first, std::move(animation));
  }
  for (size_t i = 0; i < frames.size(); ++i) {
    if (!grouped_frames.count(i))
      by_first.emplace(i, FormatGodotAnimation{frames[i].name, {i}, {}, 0});
  }
  std::vector<FormatGodotAnimation> animations;
  for (auto& [first, animation] : by_first) animations.push_back(std::move(animation));
  return animations;
}

}  // namespace

Status format_godot_animations(const std::vector<Frame>& frames, const FormatGodotPlan& plan,
                               std::vector<FormatGodotAnimation>* out) {
  std::vector<FormatGodotAnimation> animations = group_frames(frames, plan.grouped);
  std::set<std::string> names;
  for (FormatGodotAnimation& animation : animations) {
    if (!names.insert(animation.name).second) {
      return status_bad_input({}, animation.name +
                                      " is a frame's name and an animation's, which a "
                                      "SpriteFrames resource cannot hold twice: rename the "
                                      "frame or give --no-animations");
    }
    time_animation(frames, plan, &animation);
  }
  *out = std::move(animations);
  return status_ok();
}
