#include "color/nearest_cells.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "color/palette.h"

namespace {

constexpr size_t kTableWords = size_t{1} << 18;  // 64^3 cells
constexpr size_t kPoolStart = size_t{1} << 12;

int channel(uint32_t color, int c) {
  return int(color >> (8 * c) & 255);
}

int square(int v) {
  return v * v;
}

// The distance over the first `Channels` channels of two packed colours.
template <int Channels>
int distance(uint32_t a, uint32_t b) {
  int sum = 0;
  for (int c = 0; c < Channels; ++c) sum += square(channel(a, c) - channel(b, c));
  return sum;
}

int channels_of(PalDistance distance) {
  return distance == PalDistance::kRgba ? 4 : 3;
}

// The bits of a packed colour that the distance takes in.
uint32_t compared_bits(PalDistance distance) {
  return distance == PalDistance::kRgba ? 0xffffffff : 0xffffff;
}

// The entries that can answer: every one but `excluded` whose colour no earlier one has.
void find_live(PalCells* cells, int excluded) {
  const uint32_t bits = compared_bits(cells->distance);
  cells->live_count = 0;
  for (int i = 0; i < cells->count; ++i) {
    const uint32_t color = cells->colors[i] & bits;
    bool repeated = i == excluded;
    for (int k = 0; k < cells->live_count && !repeated; ++k)
      repeated = (cells->colors[cells->live[k]] & bits) == color;
    if (!repeated) cells->live[cells->live_count++] = uint8_t(i);
  }
}

// The table of `pixel`'s cell, made when it is not there yet; null when memory runs out.
uint32_t* table_for(PalCells* cells, uint32_t pixel) {
  uint32_t*& table = cells->tables[cells->distance == PalDistance::kRgba ? pixel >> 26 : 0];
  if (!table) table = static_cast<uint32_t*>(mem_calloc(kTableWords, sizeof(uint32_t)));
  return table;
}

// Room for `bytes` more in the pool, doubling it up to its limit; false when it cannot grow.
bool pool_room(PalCells* cells, size_t bytes) {
  size_t capacity = cells->pool_capacity;
  while (capacity - cells->pool_used < bytes) capacity *= 2;
  if (capacity == cells->pool_capacity) return true;
  capacity = std::min(capacity, kPalCellsPoolLimit);
  if (capacity - cells->pool_used < bytes) return false;
  auto* pool = static_cast<uint8_t*>(mem_realloc(cells->pool, capacity));
  if (!pool) return false;
  cells->pool = pool;
  cells->pool_capacity = capacity;
  return true;
}

// The entries that can answer somewhere in the cell of `pixel`, in index order, into
// `found`; returns how many. An entry's distance to the cell's nearest point and farthest
// point add up channel by channel, each channel's from the interval of 4 values around it.
int cell_entries(const PalCells* cells, uint32_t pixel, uint8_t* found) {
  const int channels = channels_of(cells->distance);
  int low[4];
  for (int c = 0; c < channels; ++c) low[c] = channel(pixel, c) & ~3;
  int nearest[256];
  int least_farthest = kFartherThanAnyDistance;
  for (int k = 0; k < cells->live_count; ++k) {
    const uint32_t color = cells->colors[cells->live[k]];
    int near = 0, far = 0;
    for (int c = 0; c < channels; ++c) {
      const int below = low[c] - channel(color, c), above = channel(color, c) - low[c] - 3;
      near += square(std::max(below, 0) + std::max(above, 0));
      far += square(std::max(-below, -above));
    }
    nearest[k] = near;
    least_farthest = std::min(least_farthest, far);
  }
  int n = 0;
  for (int k = 0; k < cells->live_count; ++k) {
    if (nearest[k] <= least_farthest) found[n++] = cells->live[k];
  }
  return n;
}

}  // namespace

int pal_nearest_plain(const uint32_t* colors, int count, PalDistance distance, int excluded,
                      uint32_t pixel) {
  const bool alpha = distance == PalDistance::kRgba;
  int best_distance = kFartherThanAnyDistance, best = 0;
  for (int i = 0; i < count; ++i) {
    if (i == excluded) continue;
    const int d = alpha ? ::distance<4>(colors[i], pixel) : ::distance<3>(colors[i], pixel);
    if (d < best_distance) {
      best_distance = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}

bool pal_cells_init(PalCells* cells, const uint32_t* colors, int count, PalDistance distance,
                    int excluded) {
  std::memset(static_cast<void*>(cells), 0, sizeof(PalCells));
  std::memcpy(cells->colors, colors, sizeof(uint32_t) * size_t(count));
  cells->count = count;
  cells->distance = distance;
  find_live(cells, excluded);
  cells->pool = static_cast<uint8_t*>(mem_alloc(kPoolStart));
  cells->pool_capacity = kPoolStart;
  cells->pool_used = 1;  // offset 0 would read as a cell not made
  if (cells->pool && (distance == PalDistance::kRgba || table_for(cells, 0))) return true;
  pal_cells_free(cells);
  return false;
}

void pal_cells_free(PalCells* cells) {
  for (uint32_t*& table : cells->tables) {
    std::free(table);
    table = nullptr;
  }
  std::free(cells->pool);
  cells->pool = nullptr;
  cells->pool_used = cells->pool_capacity = 0;
}

uint32_t pal_cells_make(PalCells* cells, uint32_t pixel) {
  uint32_t* table = table_for(cells, pixel);
  if (!table) return 0;
  uint8_t found[256] = {};  // at least one entry takes part
  const int n = cell_entries(cells, pixel, found);
  uint32_t word = kPalCellOne | found[0];
  if (n > 1) {
    if (!pool_room(cells, size_t(n) + 1)) return 0;
    word = uint32_t(cells->pool_used);
    cells->pool[cells->pool_used] = uint8_t(n - 1);
    std::memcpy(cells->pool + cells->pool_used + 1, found, size_t(n));
    cells->pool_used += size_t(n) + 1;
  }
  table[pal_cell_of(pixel)] = word;
  return word;
}

int pal_cells_search(const PalCells* cells, uint32_t offset, uint32_t pixel) {
  const uint8_t* list = cells->pool + offset;
  const int n = list[0] + 1;
  const bool alpha = cells->distance == PalDistance::kRgba;
  int best_distance = kFartherThanAnyDistance, best = list[1];
  for (int k = 1; k <= n; ++k) {
    const uint32_t color = cells->colors[list[k]];
    const int d = alpha ? distance<4>(color, pixel) : distance<3>(color, pixel);
    if (d < best_distance) {
      best_distance = d;
      best = list[k];
    }
  }
  return best;
}
