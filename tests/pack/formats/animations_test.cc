/*
 * Runs lists of frame names through format_animations and compares the result with a table of
 * expected animations. Each row's result passes through flattened, so one gtest comparison covers
 * the order of the animations, their names and the order of their frames. The rows share no state,
 * and a failing row is named by its what.
 */
#include "pack/formats/animations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  const char* what;
  std::vector<std::string> names;
  // Each animation as its name then its frames.
  std::vector<std::vector<std::string>> expected;
};

// Gives the result the shape of Case::expected: the name at index 0, then the frames, as in
// {"walk", "walk_0", "walk_1"}.
std::vector<std::vector<std::string>> flattened(const std::vector<FormatAnimation>& made) {
  std::vector<std::vector<std::string>> out;
  for (const FormatAnimation& a : made) {
    out.push_back({a.name});
    out.back().insert(out.back().end(), a.frames.begin(), a.frames.end());
  }
  return out;
}

// Both numbers in the last row exceed the largest 64-bit integer, 18446744073709551615, and as
// plain text the longer one would sort first.
const Case kCases[] = {
    {"underscore", {"walk_0", "walk_1"}, {{"walk", "walk_0", "walk_1"}}},
    {"hyphen", {"jump-1", "jump-2"}, {{"jump", "jump-1", "jump-2"}}},
    {"no separator, leading zeros", {"run02", "run01"}, {{"run", "run01", "run02"}}},
    {"numeric order", {"a_10", "a_9", "a_100"}, {{"a", "a_9", "a_10", "a_100"}}},
    {"leading zeros compare as numbers", {"b_010", "b_9"}, {{"b", "b_9", "b_010"}}},
    {"equal numbers keep their order", {"c1", "c01"}, {{"c", "c1", "c01"}}},
    {"one frame makes none", {"idle_0", "walk_0", "walk_1"}, {{"walk", "walk_0", "walk_1"}}},
    {"no number makes none", {"idle", "walk"}, {}},
    {"only a number", {"0", "1", "_2", "-3"}, {}},
    {"a folder's numbered files", {"hero/7", "hero/8"}, {}},
    {"folders",
     {"hero/walk_1", "hero/walk_0", "foe/walk_0", "foe/walk_1"},
     {{"hero/walk", "hero/walk_0", "hero/walk_1"}, {"foe/walk", "foe/walk_0", "foe/walk_1"}}},
    {"a grid cut of a numbered file",
     {"walk_0_0", "walk_0_1", "walk_1_0", "walk_1_1"},
     {{"walk_0", "walk_0_0", "walk_0_1"}, {"walk_1", "walk_1_0", "walk_1_1"}}},
    {"long numbers",
     {"d_100000000000000000001", "d_99999999999999999999"},
     {{"d", "d_99999999999999999999", "d_100000000000000000001"}}},
};

TEST(FormatAnimations, GroupsNumberedNamesInNumericOrder) {
  for (const Case& c : kCases) {
    EXPECT_EQ(flattened(format_animations(c.names)), c.expected) << c.what;
  }
}

}  // namespace
