#include "pack/write/sheet_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/png_support.h"

namespace {

// A frame of w x h pixels, each of its own colour.
Frame frame_of(int32_t w, int32_t h) {
  Frame f;
  f.name = "f";
  f.box.w = f.source.w = w;
  f.box.h = f.source.h = h;
  for (int32_t i = 0; i < w * h; ++i) {
    for (uint8_t c : {uint8_t(10 + i), uint8_t(100 + i), uint8_t(3 * i), uint8_t(255)}) {
      f.pixels.push_back(c);
    }
  }
  return f;
}

uint32_t box_pixel(const Frame& f, int32_t x, int32_t y) {
  const uint8_t* p = &f.pixels[size_t(y * f.box.w + x) * 4];
  return pack(p[0], p[1], p[2], p[3]);
}

struct Sheet {
  std::vector<uint8_t> pixels;
  Image image;
  Sheet(int32_t w, int32_t h) : pixels(size_t(w) * h * 4), image{pixels.data(), w, h} {}
  uint32_t at(int32_t x, int32_t y) const {
    const uint8_t* p = &pixels[size_t(y * image.width + x) * 4];
    return pack(p[0], p[1], p[2], p[3]);
  }
};

// Draws the rows into `sheet` as its sheet table's only image (the pixels stay the Sheet's).
Status draw_into(const std::vector<Frame>& frames, const SheetRows& rows, Sheet* sheet) {
  Table<OutputImage> sheets;
  OutputImage* image = table_append(sheets);
  if (!image) return status_no_memory();
  image->width = sheet->image.width;
  image->height = sheet->image.height;
  image->pixels = sheet->pixels.data();
  const Status status = write_draw(frames, rows.rows, &sheets);
  table_free(sheets);
  return status;
}

// Every pixel of a frame drawn at (X, Y), turned or not, with `e` rows of extrusion: the box
// is the frame (turned clockwise: drawn (x, y) is the frame's (y, h - 1 - x)), and every pixel
// of the extrusion is the nearest pixel of the box's edge.
TEST(SheetRows, ExtrudedPixelsRepeatTheEdgeTheyStandBy) {
  for (bool rotated : {false, true}) {
    SCOPED_TRACE(rotated ? "rotated" : "upright");
    const int32_t e = 2, X = 3, Y = 4;
    const std::vector<Frame> frames = {frame_of(4, 3)};
    const Frame& f = frames[0];
    const SheetRows rows = write_rows(frames, {FramePlace{0, X, Y, rotated}}, {{16, 16}}, e);
    ASSERT_EQ(rows.sizes.size(), 1u);
    EXPECT_EQ(rows.sizes[0].width, 16);
    Sheet sheet(rows.sizes[0].width, rows.sizes[0].height);
    ASSERT_TRUE(draw_into(frames, rows, &sheet).ok());
    const int32_t dw = rotated ? f.box.h : f.box.w, dh = rotated ? f.box.w : f.box.h;
    auto drawn = [&](int32_t x, int32_t y) {  // the box's pixel at drawn (x, y)
      return rotated ? box_pixel(f, y, f.box.h - 1 - x) : box_pixel(f, x, y);
    };
    for (int32_t y = Y - e; y < Y + dh + e; ++y) {
      for (int32_t x = X - e; x < X + dw + e; ++x) {
        const int32_t cx = std::clamp(x - X, 0, dw - 1), cy = std::clamp(y - Y, 0, dh - 1);
        EXPECT_EQ(sheet.at(x, y), drawn(cx, cy)) << x << "," << y;
      }
    }
    // Nothing outside the extruded box.
    EXPECT_EQ(sheet.at(X - e - 1, Y), 0u);
    EXPECT_EQ(sheet.at(X + dw + e, Y + dh + e), 0u);
  }
}

TEST(SheetRows, ASheetLargerThanItsFramesGetsASizingRow) {
  const std::vector<Frame> frames = {frame_of(2, 2)};
  const SheetRows rows = write_rows(frames, {FramePlace{0, 0, 0, false}}, {{8, 4}}, 0);
  ASSERT_EQ(rows.rows.size(), 2u);
  EXPECT_TRUE(rows.rows[1].sizing);
  EXPECT_EQ(rows.rows[1].dst_x, 7);
  EXPECT_EQ(rows.rows[1].dst_y, 3);
  // Frames that reach the size need none.
  EXPECT_EQ(write_rows(frames, {FramePlace{0, 0, 0, false}}, {{2, 2}}, 0).rows.size(), 1u);
}

// The area list's reader sizes an image by each row's rectangle before it is turned: a turned
// frame near the bottom reaches further down as written than as drawn.
TEST(SheetRows, TurnedRowsSizeTheSheetAsTheirUnturnedRectangle) {
  const std::vector<Frame> frames = {frame_of(2, 6)};
  const SheetRows rows = write_rows(frames, {FramePlace{0, 0, 0, true}}, {{6, 2}}, 0);
  EXPECT_EQ(rows.sizes[0].width, 6);
  EXPECT_EQ(rows.sizes[0].height, 6);
}

// A frame's reach is its rows' (its own and its strips') far corner before they are turned:
// upright, the extruded box; turned, a strip reaches w - 1 and h - 1 past it, as a 1-pixel
// line of the source is written w or h long before its turn. write_rows sizes a sheet by the
// same rows, so the two agree.
TEST(SheetRows, AFramesReachCountsItsStripsBeforeTheirTurn) {
  const struct {
    int32_t w, h, x, y;
    bool rotated;
    int32_t extrude;
    SheetSize reach;
  } cases[] = {
      {4, 3, 3, 4, false, 0, {7, 7}}, {4, 3, 3, 4, false, 2, {9, 9}},
      {4, 3, 3, 4, true, 0, {7, 7}},  {4, 3, 3, 4, true, 2, {3 + 3 + 2 + 3, 4 + 4 + 2 + 2}},
      {1, 1, 2, 2, true, 2, {5, 5}},  {6, 2, 2, 1, true, 1, {2 + 2 + 1 + 5, 1 + 6 + 1 + 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.rotated ? " turned" : "") +
                 " extrude " + std::to_string(c.extrude));
    const FramePlace place{0, c.x, c.y, c.rotated};
    const SheetSize reach = write_rows_reach(c.w, c.h, place, c.extrude);
    EXPECT_EQ(reach.width, c.reach.width);
    EXPECT_EQ(reach.height, c.reach.height);
    const SheetRows rows = write_rows({frame_of(c.w, c.h)}, {place}, {{1, 1}}, c.extrude);
    EXPECT_EQ(rows.sizes[0].width, reach.width);
    EXPECT_EQ(rows.sizes[0].height, reach.height);
  }
}

TEST(SheetRows, ADuplicateDrawsItsOriginalsPlaceWithoutStrips) {
  std::vector<Frame> frames = {frame_of(2, 2), frame_of(2, 2)};
  frames[1].duplicate_of = 0;
  frames[1].pixels.clear();
  const SheetRows rows =
      write_rows(frames, {FramePlace{0, 1, 1, false}, FramePlace{0, 1, 1, false}}, {{4, 4}}, 1);
  int named = 0, strips = 0;
  for (const SheetRow& row : rows.rows) (row.named ? named : strips) += 1;
  EXPECT_EQ(named, 2);
  EXPECT_EQ(strips, 4 + 4);  // one frame's four edges and four corners
  Sheet sheet(4, 4);
  ASSERT_TRUE(draw_into(frames, rows, &sheet).ok());
  EXPECT_EQ(sheet.at(1, 1), box_pixel(frames[0], 0, 0));
}

// More rows than are drawn at a time: every frame is drawn, and a duplicate whose original's
// rows came long before draws the original's pixels.
TEST(SheetRows, ManyRowsAreAllDrawn) {
  const int32_t count = 9000, width = 100;
  std::vector<Frame> frames;
  std::vector<FramePlace> places;
  for (int32_t i = 0; i < count; ++i) {
    Frame f = frame_of(1, 1);
    f.pixels = {uint8_t(i), uint8_t(i >> 8), 7, 255};
    frames.push_back(f);
    places.push_back(FramePlace{0, i % width, i / width, false});
  }
  frames.back().duplicate_of = 0;
  frames.back().pixels.clear();
  const SheetRows rows = write_rows(frames, places, {{width, count / width}}, 0);
  ASSERT_GT(rows.rows.size(), 8192u);
  Sheet sheet(width, count / width);
  ASSERT_TRUE(draw_into(frames, rows, &sheet).ok());
  for (int32_t i = 0; i + 1 < count; ++i) {
    ASSERT_EQ(sheet.at(i % width, i / width), box_pixel(frames[size_t(i)], 0, 0)) << i;
  }
  EXPECT_EQ(sheet.at((count - 1) % width, (count - 1) / width), box_pixel(frames[0], 0, 0));
}

// Sheets drawn one at a time, as threads draw them, against all of them drawn at once: frames
// that overlap (so that the order of drawing shows), turned, extruded, repeated, over more rows
// than are drawn at a time, spread over three sheets.
TEST(SheetRows, ASheetDrawnAloneIsDrawnAsAmongTheOthers) {
  const int32_t count = 6000, sheets = 3, side = 40;
  std::vector<Frame> frames;
  std::vector<FramePlace> places;
  for (int32_t i = 0; i < count; ++i) {
    Frame f = frame_of(3, 2);
    for (size_t b = 0; b < f.pixels.size(); b += 4) f.pixels[b] = uint8_t(i * 31 + int32_t(b));
    frames.push_back(f);
    places.push_back(
        FramePlace{i % sheets, 1 + i * 7 % (side - 5), 1 + i * 3 % (side - 5), i % 5 == 0});
  }
  for (int32_t i = 50; i < count; i += 97) {
    frames[size_t(i)].duplicate_of = i - 50;
    frames[size_t(i)].pixels.clear();
  }
  const SheetRows rows = write_rows(frames, places, {{side, side}, {side, side}, {side, side}}, 1);
  ASSERT_GT(rows.rows.size(), 8192u);
  const auto table_of = [&](std::vector<std::vector<uint8_t>>* pixels) {
    Table<OutputImage> table;
    for (int32_t s = 0; s < sheets; ++s) {
      pixels->emplace_back(size_t(side) * side * 4);
      OutputImage* image = table_append(table);
      image->width = image->height = side;
      image->pixels = pixels->back().data();
    }
    return table;
  };
  std::vector<std::vector<uint8_t>> together, alone;
  Table<OutputImage> all = table_of(&together), each = table_of(&alone);
  ASSERT_TRUE(write_draw(frames, rows.rows, &all).ok());
  for (int32_t s = sheets - 1; s >= 0; --s) {
    ASSERT_TRUE(write_draw_sheet(frames, rows.rows, s, &each).ok());
    EXPECT_EQ(alone[size_t(s)], together[size_t(s)]) << "sheet " << s;
    for (int32_t other = 0; other < s; ++other) {
      EXPECT_EQ(alone[size_t(other)], std::vector<uint8_t>(alone[size_t(other)].size()));
    }
  }
  table_free(all);
  table_free(each);
}

}  // namespace
