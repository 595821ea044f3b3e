#include "pack/write/bleed.h"

#include <algorithm>
#include <cstddef>

namespace {

// What one area's walk needs, kept from one area to the next.
struct BleedWalk {
  std::vector<int32_t> queue;  // pixels of the area (y * w + x), in the order reached
  std::vector<uint8_t> seen;   // 1 for a pixel that is visible or already coloured
};

uint8_t* pixel(Image* sheet, const BleedArea& area, int32_t i) {
  const int32_t x = area.x + i % area.w, y = area.y + i / area.w;
  return sheet->pixels + (size_t(y) * size_t(sheet->width) + size_t(x)) * 4;
}

// Queues the area's visible pixels in row order; false when there is none.
bool queue_visible(Image* sheet, const BleedArea& area, BleedWalk* walk) {
  const int32_t count = area.w * area.h;
  walk->queue.clear();
  walk->seen.assign(size_t(count), 0);
  for (int32_t i = 0; i < count; ++i) {
    if (pixel(sheet, area, i)[3] == 0) continue;
    walk->seen[size_t(i)] = 1;
    walk->queue.push_back(i);
  }
  return !walk->queue.empty();
}

// A breadth-first walk over the 8 neighbours from every visible pixel at once: each step
// reaches the pixels one further in Chebyshev distance, taking the colour of the first pixel
// of the step before that touches them. Each step's pixels stay in the row order of the
// visible pixels whose colour they took, so a pixel takes that of the first of its nearest.
void walk_area(Image* sheet, const BleedArea& area, BleedWalk* walk) {
  if (!queue_visible(sheet, area, walk)) return;
  for (size_t head = 0; head < walk->queue.size(); ++head) {
    const int32_t at = walk->queue[head];
    const uint8_t* from = pixel(sheet, area, at);
    const int32_t x = at % area.w, y = at / area.w;
    for (int32_t ny = std::max(y - 1, 0); ny <= std::min(y + 1, area.h - 1); ++ny) {
      for (int32_t nx = std::max(x - 1, 0); nx <= std::min(x + 1, area.w - 1); ++nx) {
        const int32_t next = ny * area.w + nx;
        if (walk->seen[size_t(next)]) continue;
        walk->seen[size_t(next)] = 1;
        uint8_t* to = pixel(sheet, area, next);
        to[0] = from[0], to[1] = from[1], to[2] = from[2];
        walk->queue.push_back(next);
      }
    }
  }
}

}  // namespace

std::vector<BleedArea> write_bleed_areas(const std::vector<Frame>& frames,
                                         const std::vector<FramePlace>& places, int32_t sheet,
                                         SheetSize size, int32_t padding, int32_t extrude) {
  std::vector<BleedArea> areas;
  const int32_t grow = extrude + padding / 2;
  for (size_t i = 0; i < frames.size(); ++i) {
    const FramePlace& p = places[i];
    if (p.sheet != sheet || frames[i].duplicate_of >= 0) continue;
    const int32_t w = p.rotated ? frames[i].box.h : frames[i].box.w;
    const int32_t h = p.rotated ? frames[i].box.w : frames[i].box.h;
    const int32_t x0 = std::max(p.x - grow, 0), y0 = std::max(p.y - grow, 0);
    const int32_t x1 = std::min(p.x + w + grow, size.width);
    const int32_t y1 = std::min(p.y + h + grow, size.height);
    if (x1 > x0 && y1 > y0) areas.push_back(BleedArea{x0, y0, x1 - x0, y1 - y0});
  }
  return areas;
}

void write_bleed_area(Image* sheet, const BleedArea& area) {
  BleedWalk walk;
  walk_area(sheet, area, &walk);
}

void write_bleed_sheet(Image* sheet, const std::vector<BleedArea>& areas) {
  BleedWalk walk;
  for (const BleedArea& area : areas) walk_area(sheet, area, &walk);
}
