// The rows that draw packed frames into their sheets: each frame's own row, the strips that
// extrude its edges, and a row that gives a sheet its size where its frames do not reach its
// far corner. The same rows are the area list that tavrolin rebuilds the sheets from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/image.h"
#include "base/status.h"
#include "base/table.h"
#include "pack/frames/frame.h"
#include "sheet/area_list.h"

/// One row: a rectangle of a frame's placed box (x, y relative to the box), drawn at (dst_x,
/// dst_y) of its sheet, turned clockwise when `rotate`.
struct SheetRow {
  int32_t frame = 0;
  int32_t x = 0, y = 0, w = 0, h = 0;
  int32_t sheet = 0, dst_x = 0, dst_y = 0;
  bool rotate = false;
  bool named = false;   ///< the frame's own row, which carries its name
  bool sizing = false;  ///< the 1 x 1 erase row at a sheet's far corner, which draws nothing
};

/// The rows of the sheets and the sizes they give the sheets.
struct SheetRows {
  std::vector<SheetRow> rows;
  std::vector<SheetSize> sizes;
};

/// The rows of every frame in frame order (a duplicate's row draws its original's place
/// again, without strips), then for each sheet whose rows reach less than `sizes` gives it, a
/// sizing row at its far corner. `places` has one entry per frame. An image's size follows
/// from its rows as they are before their operators turn them (so a turned row reaches as far
/// as its unturned rectangle would): the sizes returned are the larger of that and `sizes`.
SheetRows write_rows(const std::vector<Frame>& frames, const std::vector<FramePlace>& places,
                     const std::vector<SheetSize>& sizes, int32_t extrude);

/// How far the rows of a frame of w x h (unrotated) at `place` reach in its sheet, its own row
/// and its extrusion strips alike, measured as the area list's reader sizes an image: by each
/// row's rectangle before its operators turn it. A turned frame's rows can reach past its
/// drawn, extruded box. The rows counted are the ones write_rows writes for the frame.
SheetSize write_rows_reach(int32_t w, int32_t h, const FramePlace& place, int32_t extrude);

/// Draws every row but the sizing ones into `sheets` (their pixels zeroed, of the sizes
/// given) through compose_draw, the rows a few thousand at a time as its areas: input j is
/// frame j's placed box (a duplicate's rows draw its original's), output image s sheet s.
/// Returns kNoMemory when memory runs out.
Status write_draw(const std::vector<Frame>& frames, const std::vector<SheetRow>& rows,
                  Table<OutputImage>* sheets);

/// Draws the rows of sheet `sheet` alone as write_draw draws them, in the same order, writing
/// no other sheet's pixels: sheets drawn so on several threads at once come out as write_draw
/// draws them. Returns kNoMemory when memory runs out.
Status write_draw_sheet(const std::vector<Frame>& frames, const std::vector<SheetRow>& rows,
                        int32_t sheet, Table<OutputImage>* sheets);
