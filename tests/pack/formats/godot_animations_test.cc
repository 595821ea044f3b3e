/*
 * Checks how frames are planned into Godot animations: numbered names such as walk_0 and walk_1
 * form one group, other frames stand alone, and a name used by both a frame and a group is
 * refused. The timing test covers both ways to time a group, a duration per frame or one speed for
 * the whole. frames_named builds the input, and summary folds a plan into one line for comparison.
 */
#include "pack/formats/godot_animations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<Frame> frames_named(const std::vector<std::string>& names,
                                const std::vector<int32_t>& delays = {}) {
  std::vector<Frame> frames(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    frames[i].name = names[i];
    // Frames past the end of `delays` keep the default duration.
    if (i < delays.size()) frames[i].duration_ms = delays[i];
  }
  return frames;
}

// "name:frame,frame,...@speed" for each animation, to compare whole plans at a glance.
std::string summary(const std::vector<FormatGodotAnimation>& animations) {
  std::string out;
  for (const FormatGodotAnimation& a : animations) {
    out += a.name + ":";
    for (size_t k = 0; k < a.frames.size(); ++k)
      out += (k ? "," : "") + std::to_string(a.frames[k]);
    // std::to_string writes a double with six decimals, hence @10.000000 in the expected text, and
    // each animation ends in a space.
    out += "@" + std::to_string(a.speed) + " ";
  }
  return out;
}

TEST(GodotAnimations, GroupsPlayInOrderAndOtherFramesAlone) {
  const std::vector<Frame> frames =
      frames_named({"tree", "walk_1", "walk_0", "coin", "run10", "run9"});
  std::vector<FormatGodotAnimation> animations;
  ASSERT_TRUE(format_godot_animations(frames, {}, &animations).ok());
  // Each where its first frame comes; frames by number (9 before 10).
  EXPECT_EQ(summary(animations),
            "tree:0@10.000000 walk:2,1@10.000000 coin:3@10.000000 run:5,4@10.000000 ");
  FormatGodotPlan alone;
  alone.grouped = false;
  ASSERT_TRUE(format_godot_animations(frames, alone, &animations).ok());
  // The vector still holds the four grouped animations from before; a size of six shows that they
  // are replaced, not added to.
  EXPECT_EQ(animations.size(), frames.size());
  EXPECT_EQ(animations[1].name, "walk_1");
}

TEST(GodotAnimations, AFrameNamedAsAGroupIsRefused) {
  const std::vector<Frame> frames = frames_named({"walk", "walk_0", "walk_1"});
  std::vector<FormatGodotAnimation> animations;
  const Status made = format_godot_animations(frames, {}, &animations);
  ASSERT_EQ(made.kind, StatusKind::kBadInput);
  EXPECT_EQ(made.detail,
            "walk is a frame's name and an animation's, which a SpriteFrames resource cannot "
            "hold twice: rename the frame or give --no-animations");
  FormatGodotPlan alone;
  // Ungrouped, no animation is called walk except the frame's own, so the same frames are
  // accepted.
  alone.grouped = false;
  EXPECT_TRUE(format_godot_animations(frames, alone, &animations).ok());
}

TEST(GodotAnimations, TimingByFpsByOwnDelaysAndByOneSpeed) {
  // At one speed, delays of 30, 70 and 210 ms mean 3 frames in 310 ms, or 3000 / 310, about 9.68 a
  // second.
  const struct {
    std::vector<int32_t> delays;
    int32_t fps;
    bool one_speed;
    double speed;
    std::vector<double> durations;
  } cases[] = {
      {{}, 10, false, 10, {1, 1, 1}},              // no delays: --fps, exactly
      {{}, 3, true, 3, {1, 1, 1}},                 // (not 1000 / 333)
      {{100, 100, 100}, 4, false, 10, {1, 1, 1}},  // own delays: --fps does not count
      {{50, 150, 100}, 10, false, 20, {1, 3, 2}},  // in units of their divisor, 50 ms
      {{40, 0, 60}, 10, false, 50, {2, 5, 3}},     // a frame without: 1000 / fps = 100 ms
      {{50, 150, 100}, 10, true, 10, {1, 1, 1}},   // Godot 3: 3 frames in 300 ms
      {{30, 70, 210}, 10, true, 1000.0 * 3 / 310, {1, 1, 1}},
  };
  for (const auto& c : cases) {
    const std::vector<Frame> frames = frames_named({"a_0", "a_1", "a_2"}, c.delays);
    FormatGodotPlan plan;
    plan.fps = c.fps;
    plan.one_speed = c.one_speed;
    std::vector<FormatGodotAnimation> animations;
    ASSERT_TRUE(format_godot_animations(frames, plan, &animations).ok());
    ASSERT_EQ(animations.size(), 1u);
    EXPECT_DOUBLE_EQ(animations[0].speed, c.speed) << c.fps;
    EXPECT_EQ(animations[0].durations, c.durations) << c.fps;
    // Each frame shows for its delay: duration / speed seconds.
    for (size_t k = 0; k < c.delays.size() && !c.one_speed; ++k) {
      // For delays of 50, 150 and 100 ms the second frame gives 1000 * 3 / 20 = 150. A delay of 0
      // is compared with 1000 / fps instead, 100 ms at 10 fps.
      EXPECT_NEAR(1000 * animations[0].durations[k] / animations[0].speed,
                  c.delays[k] ? c.delays[k] : 1000 / c.fps, 1e-9);
    }
  }
}

}  // namespace
