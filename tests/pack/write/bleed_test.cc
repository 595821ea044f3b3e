/*
 * Checks how transparent pixels take the colour of nearby visible ones, and which part of a sheet
 * each frame may fill that way. Small pictures drawn as letters are run through write_bleed_area
 * and compared with expected drawings, then random pictures are compared with a slow search that
 * applies the rule pixel by pixel. The remaining tests pass frames and their places to
 * write_bleed_areas and check the rectangles it returns, first against exact values and then for
 * overlap between neighbours.
 */
#include "pack/write/bleed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/png_support.h"
#include "support/seeded_random.h"

namespace {

// A picture drawn in letters, a row a string: '.' transparent black, '#' transparent grey,
// 'A'..'Z' a visible colour each (alpha 255, but 'Z' of alpha 1), 'a'..'z' the colour of their
// capital with alpha 0.
uint32_t colour_of(char c) {
  // The two transparent fillers differ from each other and from every lower-case letter, so a
  // pixel left alone can be told from a filled one: 'a' is (0, 255, 0) with alpha 0, not black.
  if (c == '.') return pack(0, 0, 0, 0);
  if (c == '#') return pack(7, 7, 7, 0);
  const bool visible = c >= 'A' && c <= 'Z';
  const uint32_t k = uint32_t(visible ? c - 'A' : c - 'a');
  const uint32_t alpha = !visible ? 0 : c == 'Z' ? 1 : 255;
  // Each channel stays within a byte for all 26 letters: 'Z' has k = 25, giving 250, 30 and 75.
  return pack(10 * k, 255 - 9 * k, 3 * k, alpha);
}

Rgba drawn(const std::vector<std::string>& rows) {
  // The first row sets the width, so there must be at least one row and none may be longer than
  // the first.
  Rgba picture(int(rows[0].size()), int(rows.size()));
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t x = 0; x < rows[y].size(); ++x) picture.set(int(x), int(y), colour_of(rows[y][x]));
  }
  return picture;
}

Rgba bled(Rgba picture, const BleedArea& area) {
  // The image points into the by-value copy's pixels, so the bleed changes that copy and the
  // caller's picture stays as it was.
  Image image{picture.pixels.data(), picture.width, picture.height};
  write_bleed_area(&image, area);
  return picture;
}

TEST(Bleed, TransparentPixelsTakeTheNearestVisibleColour) {
  // In the tie case, (2, 0) is 2 from both B and A and takes B, which comes first in its row. In
  // the case that leaves '#' alone, the area covers columns 1 to 3 and rows 1 to 2, so both
  // visible pixels lie just outside it.
  const struct {
    const char* name;
    std::vector<std::string> before;
    BleedArea area;  // w 0: the whole picture
    std::vector<std::string> after;
  } cases[] = {
      {"one colour everywhere", {"...", ".A.", "..."}, {}, {"aaa", "aAa", "aaa"}},
      {"a hole inside the frame", {"AAA", "A#A", "AAA"}, {}, {"AAA", "AaA", "AAA"}},
      {"nearer by the larger axis distance, not the straight line",
       {"A.......", "........", "........", ".......B"},
       {},
       {"Aaaabbbb", "aaaabbbb", "aaaabbbb", "aaaabbbB"}},  // (3, 3) is 3 from A, 4 from B
      {"equally near: the first in row order",
       {"B...A", ".....", "....."},
       {},
       {"BbbaA", "bbbaa", "bbbaa"}},
      {"alpha 1 is visible", {"Z..", "..."}, {}, {"Zzz", "zzz"}},
      {"no visible pixel: left as it is", {"#.#", ".#."}, {}, {"#.#", ".#."}},
      {"only inside the area, from its own pixels",
       {"B....", ".#..A", ".....", "....."},
       {1, 1, 3, 2},
       {"B....", ".#..A", ".....", "....."}},
      {"only inside the area, and every pixel of it",
       {"B....", "...A.", ".....", "C...."},
       {1, 1, 4, 2},
       {"B....", ".aaAa", ".aaaa", "C...."}},
      {"visible pixels keep their colours", {"AB", "CD"}, {}, {"AB", "CD"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Rgba before = drawn(c.before);
    const BleedArea area = c.area.w ? c.area : BleedArea{0, 0, before.width, before.height};
    EXPECT_EQ(bled(before, area), drawn(c.after));
  }
}

// The walk against the rule as it reads: for each transparent pixel, every visible pixel of
// the area looked at in row order, the first of the nearest kept.
Rgba bled_plainly(Rgba picture) {
  const Rgba visible = picture;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (visible.at(x, y) >> 24) continue;
      int nearest = -1;
      // Starting from the pixel's own colour leaves it unchanged when the picture has no visible
      // pixel.
      uint32_t colour = visible.at(x, y);
      for (int sy = 0; sy < picture.height; ++sy) {
        for (int sx = 0; sx < picture.width; ++sx) {
          const int d = std::max(std::abs(sx - x), std::abs(sy - y));
          // A later pixel at the same distance is passed over, which keeps the first one in row
          // order.
          if (!(visible.at(sx, sy) >> 24) || (nearest >= 0 && d >= nearest)) continue;
          nearest = d;
          // Only the colour is taken; the filled pixel keeps alpha 0.
          colour = visible.at(sx, sy) & 0x00ffffffu;
        }
      }
      picture.set(x, y, colour);
    }
  }
  return picture;
}

TEST(Bleed, TheWalkGivesWhatTheRuleSays) {
  SeededRandom random(5);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    Rgba picture(1 + random.below(12), 1 + random.below(12));
    // May be 0, which covers pictures with nothing to spread; points may also coincide, leaving
    // fewer visible pixels than drawn here.
    const int visible = random.below(6);
    for (int i = 0; i < visible; ++i) {
      picture.set(random.below(picture.width), random.below(picture.height),
                  pack(uint32_t(random.below(256)), uint32_t(random.below(256)), 77,
                       uint32_t(1 + random.below(255))));
    }
    EXPECT_EQ(bled(picture, BleedArea{0, 0, picture.width, picture.height}), bled_plainly(picture));
  }
}

// "x,y wxh" of each area.
std::vector<std::string> described(const std::vector<BleedArea>& areas) {
  std::vector<std::string> out;
  for (const BleedArea& a : areas) {
    out.push_back(std::to_string(a.x) + "," + std::to_string(a.y) + " " + std::to_string(a.w) +
                  "x" + std::to_string(a.h));
  }
  return out;
}

Frame frame_of(int32_t w, int32_t h, int32_t duplicate_of = -1) {
  Frame f;
  // Box and source are the same size, as for a frame with nothing trimmed off.
  f.box.w = f.source.w = w;
  f.box.h = f.source.h = h;
  f.duplicate_of = duplicate_of;
  return f;
}

TEST(Bleed, EachFrameOwnsItsBoxItsExtrusionAndHalfThePadding) {
  // Only the first two frames should yield areas on sheet 0: the third duplicates frame 0 and
  // shares its place, and the fourth is on sheet 1.
  const std::vector<Frame> frames = {frame_of(3, 2), frame_of(4, 2), frame_of(3, 2, 0),
                                     frame_of(5, 5)};
  const struct {
    const char* name;
    std::vector<FramePlace> places;
    int32_t padding, extrude;
    std::vector<std::string> areas;
  } cases[] = {
      {"the boxes, turned ones turned",
       {{0, 0, 0, false}, {0, 3, 0, true}, {0, 0, 0, false}, {1, 0, 0, false}},
       0,
       0,
       {"0,0 3x2", "3,0 2x4"}},
      {"the extrusion, cut at the sheet's edges",
       {{0, 1, 1, false}, {0, 6, 1, false}, {0, 1, 1, false}, {1, 1, 1, false}},
       0,
       1,
       {"0,0 5x4", "5,0 5x4"}},
      // Padding 3 between the two: each takes 1, the middle pixel is no one's.
      {"half the padding each, rounded down",
       {{0, 0, 0, false}, {0, 6, 0, false}, {0, 0, 0, false}, {1, 0, 0, false}},
       3,
       0,
       {"0,0 4x3", "5,0 5x3"}},
      {"padding 2 split between neighbours",
       {{0, 1, 1, false}, {0, 9, 1, false}, {0, 1, 1, false}, {1, 0, 0, false}},
       2,
       1,
       {"0,0 6x5", "7,0 3x5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An area reaches past its frame by the extrusion plus half the padding, then is cut to the 10
    // x 6 sheet. With padding 3 the second frame, 4 wide at x = 6, would span 5 to 11 and is cut
    // to 5 wide.
    EXPECT_EQ(
        described(write_bleed_areas(frames, c.places, 0, SheetSize{10, 6}, c.padding, c.extrude)),
        c.areas);
  }
}

// Frames the padding apart: their areas never share a pixel, whatever the padding.
TEST(Bleed, NeighboursAreasDoNotOverlap) {
  const std::vector<Frame> frames = {frame_of(4, 4), frame_of(4, 4)};
  for (int32_t padding = 0; padding <= 5; ++padding) {
    for (int32_t extrude = 0; extrude <= 2; ++extrude) {
      SCOPED_TRACE(std::to_string(padding) + " " + std::to_string(extrude));
      // The first frame's left extrusion, its width and its right extrusion, then the padding,
      // then the second frame's left extrusion. For padding 3 and extrusion 1 this is 10: the
      // first area ends at 7 and the second starts at 8.
      const int32_t second = extrude + 4 + extrude + padding + extrude;
      const std::vector<FramePlace> places = {{0, extrude, extrude, false},
                                              {0, second, extrude, false}};
      // The sheet is wide enough that its far edges cut nothing: the second frame starts at 15 at
      // most.
      const std::vector<BleedArea> areas =
          write_bleed_areas(frames, places, 0, SheetSize{64, 64}, padding, extrude);
      ASSERT_EQ(areas.size(), 2u);
      EXPECT_LE(areas[0].x + areas[0].w, areas[1].x);
      // Rules out areas that avoid overlap merely by being too small; a gap of one column is left
      // only by odd padding.
      EXPECT_GE(areas[0].x + areas[0].w, areas[1].x - 1);  // at most the middle pixel between
    }
  }
}

}  // namespace
