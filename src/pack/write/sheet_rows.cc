#include "pack/write/sheet_rows.h"

#include <algorithm>
#include <cstring>

#include "compose/sheet_build.h"

namespace {

// The rows that repeat the edges of a frame's own row `own` (its whole box, w x h unrotated)
// `extrude` times outward. `own` is a copy: it may be one of `rows`, which the strips move.
void add_strips(std::vector<SheetRow>* rows, SheetRow own, int32_t extrude) {
  const int32_t w = own.w, h = own.h;
  const int32_t X = own.dst_x, Y = own.dst_y;
  const int32_t drawn_w = own.rotate ? h : w, drawn_h = own.rotate ? w : h;
  auto strip = [&](int32_t x, int32_t y, int32_t sw, int32_t sh, int32_t dx, int32_t dy) {
    SheetRow row = own;
    row.x = x, row.y = y, row.w = sw, row.h = sh, row.dst_x = dx, row.dst_y = dy;
    row.named = false;
    rows->push_back(row);
  };
  // The box's edges, each as the source line whose turn (or not) gives that edge: unrotated,
  // the top row is the top; turned clockwise, the top row is the left column read bottom up.
  struct Edge {
    int32_t x, y, w, h;
  };
  const Edge top = own.rotate ? Edge{0, 0, 1, h} : Edge{0, 0, w, 1};
  const Edge bottom = own.rotate ? Edge{w - 1, 0, 1, h} : Edge{0, h - 1, w, 1};
  const Edge left = own.rotate ? Edge{0, h - 1, w, 1} : Edge{0, 0, 1, h};
  const Edge right = own.rotate ? Edge{0, 0, w, 1} : Edge{w - 1, 0, 1, h};
  // The corner pixels of the drawn box, in source coordinates.
  const Edge top_left = own.rotate ? Edge{0, h - 1, 1, 1} : Edge{0, 0, 1, 1};
  const Edge top_right = own.rotate ? Edge{0, 0, 1, 1} : Edge{w - 1, 0, 1, 1};
  const Edge bottom_left = own.rotate ? Edge{w - 1, h - 1, 1, 1} : Edge{0, h - 1, 1, 1};
  const Edge bottom_right = own.rotate ? Edge{w - 1, 0, 1, 1} : Edge{w - 1, h - 1, 1, 1};
  for (int32_t k = 1; k <= extrude; ++k) {
    strip(top.x, top.y, top.w, top.h, X, Y - k);
    strip(bottom.x, bottom.y, bottom.w, bottom.h, X, Y + drawn_h - 1 + k);
    strip(left.x, left.y, left.w, left.h, X - k, Y);
    strip(right.x, right.y, right.w, right.h, X + drawn_w - 1 + k, Y);
  }
  for (int32_t j = 1; j <= extrude; ++j) {
    for (int32_t i = 1; i <= extrude; ++i) {
      strip(top_left.x, top_left.y, 1, 1, X - i, Y - j);
      strip(top_right.x, top_right.y, 1, 1, X + drawn_w - 1 + i, Y - j);
      strip(bottom_left.x, bottom_left.y, 1, 1, X - i, Y + drawn_h - 1 + j);
      strip(bottom_right.x, bottom_right.y, 1, 1, X + drawn_w - 1 + i, Y + drawn_h - 1 + j);
    }
  }
}

// A frame's own row, at its place.
SheetRow own_row(int32_t frame, int32_t w, int32_t h, const FramePlace& p) {
  SheetRow own;
  own.frame = frame;
  own.w = w, own.h = h;
  own.sheet = p.sheet, own.dst_x = p.x, own.dst_y = p.y;
  own.rotate = p.rotated;
  own.named = true;
  return own;
}

// Grows `reach` to the far corner of `row`'s rectangle before its operators, as the area
// list's reader sizes an image.
void cover(const SheetRow& row, SheetSize* reach) {
  reach->width = std::max(reach->width, row.dst_x + row.w);
  reach->height = std::max(reach->height, row.dst_y + row.h);
}

}  // namespace

SheetSize write_rows_reach(int32_t w, int32_t h, const FramePlace& place, int32_t extrude) {
  std::vector<SheetRow> rows = {own_row(0, w, h, place)};
  add_strips(&rows, rows[0], extrude);
  SheetSize reach;
  for (const SheetRow& row : rows) cover(row, &reach);
  return reach;
}

SheetRows write_rows(const std::vector<Frame>& frames, const std::vector<FramePlace>& places,
                     const std::vector<SheetSize>& sizes, int32_t extrude) {
  SheetRows out;
  std::vector<SheetSize> reach(sizes.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    const Frame& f = frames[i];
    const SheetRow own = own_row(int32_t(i), f.box.w, f.box.h, places[i]);
    const size_t first = out.rows.size();
    out.rows.push_back(own);
    if (f.duplicate_of < 0) add_strips(&out.rows, own, extrude);
    for (size_t r = first; r < out.rows.size(); ++r) cover(out.rows[r], &reach[size_t(own.sheet)]);
  }
  out.sizes = sizes;
  for (size_t s = 0; s < sizes.size(); ++s) {
    SheetSize& size = out.sizes[s];
    size.width = std::max(size.width, reach[s].width);
    size.height = std::max(size.height, reach[s].height);
    if (reach[s].width == size.width && reach[s].height == size.height) continue;
    SheetRow sizing;
    sizing.frame = -1;
    sizing.w = sizing.h = 1;
    sizing.sheet = int32_t(s);
    sizing.dst_x = size.width - 1;
    sizing.dst_y = size.height - 1;
    sizing.sizing = true;
    out.rows.push_back(sizing);
  }
  return out;
}

namespace {

// The rows turned into areas at a time: drawing needs no second copy of every row.
constexpr size_t kBatchRows = 4096;

// Sets *areas to the rows' areas (`count` of them from `rows`): input j frame j's placed box,
// a duplicate's rows its original's, output image s sheet s; the sizing rows left out, and with
// `sheet` 0 or more the rows of every other sheet.
Status batch_areas(const std::vector<Frame>& frames, const SheetRow* rows, size_t count,
                   int32_t sheet, Table<Area>* areas) {
  for (size_t r = 0; r < count; ++r) {
    const SheetRow& row = rows[r];
    if (row.sizing || (sheet >= 0 && row.sheet != sheet)) continue;
    Area* area = table_append(*areas);
    if (!area) return status_no_memory();
    const int32_t original = frames[size_t(row.frame)].duplicate_of;
    area->inputidx = original >= 0 ? original : row.frame;
    area->outidx = row.sheet;
    area->width = row.w, area->height = row.h;
    area->srcx = row.x, area->srcy = row.y;
    area->dstx = row.dst_x, area->dsty = row.dst_y;
    if (row.rotate) std::strcpy(area->operators, "r");
  }
  return status_ok();
}

// Draws the rows of `sheet` (every sheet's when it is below 0), batch by batch.
Status draw_rows(const std::vector<Frame>& frames, const std::vector<SheetRow>& rows, int32_t sheet,
                 Table<OutputImage>* sheets) {
  SheetInputs inputs;
  inputs.count = int32_t(frames.size());
  inputs.load = [&](int32_t index, Image* image) {
    const Frame& f = frames[size_t(index)];
    *image = Image{const_cast<uint8_t*>(f.pixels.data()), f.box.w, f.box.h};
    return true;
  };
  Status status = status_ok();
  for (size_t first = 0; first < rows.size() && status.ok(); first += kBatchRows) {
    Table<Area> areas;
    const size_t count = std::min(kBatchRows, rows.size() - first);
    status = batch_areas(frames, &rows[first], count, sheet, &areas);
    int32_t failures = 0;
    if (status.ok()) status = compose_draw(areas, sheets, inputs, &failures);
    table_free(areas);
  }
  return status.ok() ? status : status_no_memory();
}

}  // namespace

Status write_draw(const std::vector<Frame>& frames, const std::vector<SheetRow>& rows,
                  Table<OutputImage>* sheets) {
  return draw_rows(frames, rows, -1, sheets);
}

Status write_draw_sheet(const std::vector<Frame>& frames, const std::vector<SheetRow>& rows,
                        int32_t sheet, Table<OutputImage>* sheets) {
  return draw_rows(frames, rows, sheet, sheets);
}
