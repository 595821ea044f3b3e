#include "color/nearest_cells.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "color/palette.h"

namespace {

constexpr size_t kTableWords = size_t{1} << 18;  // 64^3 cells
constexpr size_t kBlocksRgb = size_t{1} << 12;   // 16^3 blocks
constexpr size_t kBlocksRgba = size_t{1} << 16;  // 16^4 blocks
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

// Room for `bytes` more in the pool, made on the first list and doubled up to its limit;
// false when it cannot grow.
bool pool_room(PalCells* cells, size_t bytes) {
  if (cells->pool_used + bytes <= cells->pool_capacity) return true;
  const size_t used = cells->pool ? cells->pool_used : 1;  // offset 0 reads as a cell not made
  size_t capacity = std::max(cells->pool_capacity, kPoolStart);
  while (capacity - used < bytes) capacity *= 2;
  capacity = std::min(capacity, kPalCellsPoolLimit);
  if (capacity - used < bytes) return false;
  auto* pool = static_cast<uint8_t*>(mem_realloc(cells->pool, capacity));
  if (!pool) return false;
  cells->pool = pool;
  cells->pool_capacity = capacity;
  cells->pool_used = used;
  return true;
}

// Of the `n` entries in `entries` (ascending), those that can answer somewhere in the box of
// `side` values a channel from `low`, in the same order, into `found`; returns how many. An
// entry's distances to the box's nearest and farthest points add up channel by channel.
int box_entries(const PalCells* cells, const uint8_t* entries, int n, const int* low, int side,
                uint8_t* found) {
  const int channels = channels_of(cells->distance);
  int nearest[256];
  int least_farthest = kFartherThanAnyDistance;
  for (int k = 0; k < n; ++k) {
    const uint32_t color = cells->colors[entries[k]];
    int near = 0, far = 0;
    for (int c = 0; c < channels; ++c) {
      const int below = low[c] - channel(color, c), above = channel(color, c) - low[c] - side + 1;
      near += square(std::max(below, 0) + std::max(above, 0));
      far += square(std::max(-below, -above));
    }
    nearest[k] = near;
    least_farthest = std::min(least_farthest, far);
  }
  int found_count = 0;
  for (int k = 0; k < n; ++k) {
    if (nearest[k] <= least_farthest) found[found_count++] = entries[k];
  }
  return found_count;
}

// The word of a box whose entries are the `n` of `found`, their list stored in the pool when
// they are more than one; 0 when the pool cannot hold it.
uint32_t list_word(PalCells* cells, const uint8_t* found, int n) {
  if (n == 1) return kPalCellOne | found[0];
  if (!pool_room(cells, size_t(n) + 1)) return 0;
  const uint32_t word = uint32_t(cells->pool_used);
  cells->pool[word] = uint8_t(n - 1);
  std::memcpy(cells->pool + word + 1, found, size_t(n));
  cells->pool_used += size_t(n) + 1;
  return word;
}

// The entries of a box's word into `entries` (a copy: the pool may move); returns how many.
int list_of(const PalCells* cells, uint32_t word, uint8_t* entries) {
  if (word & kPalCellOne) {
    entries[0] = uint8_t(word);
    return 1;
  }
  const int n = cells->pool[word] + 1;
  std::memcpy(entries, cells->pool + word + 1, size_t(n));
  return n;
}

// The low corner of the box of `side` (a power of two) values a channel around `pixel`.
void box_corner(const PalCells* cells, uint32_t pixel, int side, int* low) {
  for (int c = 0; c < channels_of(cells->distance); ++c) low[c] = channel(pixel, c) & -side;
}

// The block of a colour: its box of 16 values a channel, 4 bits of each channel.
uint32_t block_of(const PalCells* cells, uint32_t pixel) {
  const uint32_t rgb = (pixel >> 4 & 0xf) | (pixel >> 8 & 0xf0) | (pixel >> 12 & 0xf00);
  return cells->distance == PalDistance::kRgba ? rgb | (pixel >> 16 & 0xf000) : rgb;
}

// The nearest of a list's entries: the first of the nearest.
template <int Channels>
int search_list(const PalCells* cells, const uint8_t* list, uint32_t pixel) {
  int best_distance = kFartherThanAnyDistance, best = list[1];
  for (int k = 1; k <= list[0] + 1; ++k) {
    const int d = distance<Channels>(cells->colors[list[k]], pixel);
    if (d < best_distance) {
      best_distance = d;
      best = list[k];
    }
  }
  return best;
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
  const size_t blocks = distance == PalDistance::kRgba ? kBlocksRgba : kBlocksRgb;
  cells->blocks = static_cast<uint32_t*>(mem_calloc(blocks, sizeof(uint32_t)));
  if (cells->blocks && (distance == PalDistance::kRgba || table_for(cells, 0))) return true;
  pal_cells_free(cells);
  return false;
}

void pal_cells_free(PalCells* cells) {
  for (uint32_t*& table : cells->tables) {
    std::free(table);
    table = nullptr;
  }
  std::free(cells->blocks);
  cells->blocks = nullptr;
  std::free(cells->pool);
  cells->pool = nullptr;
  cells->pool_used = cells->pool_capacity = 0;
}

// A cell's entries are among its block's: an entry that can answer somewhere in the cell is
// within the cell's least farthest distance of it, no more than the block's.
uint32_t pal_cells_make(PalCells* cells, uint32_t pixel) {
  uint32_t* table = table_for(cells, pixel);
  if (!table) return 0;
  uint32_t& block = cells->blocks[block_of(cells, pixel)];
  int low[4];
  uint8_t entries[256], found[256] = {};  // at least one entry takes part
  if (block == 0) {
    box_corner(cells, pixel, 16, low);
    block =
        list_word(cells, found, box_entries(cells, cells->live, cells->live_count, low, 16, found));
    if (block == 0) return 0;
  }
  uint32_t word = block;
  if (!(block & kPalCellOne)) {
    box_corner(cells, pixel, 4, low);
    const int n = list_of(cells, block, entries);
    word = list_word(cells, found, box_entries(cells, entries, n, low, 4, found));
    if (word == 0) return 0;
  }
  table[pal_cell_of(pixel)] = word;
  return word;
}

int pal_cells_search(const PalCells* cells, uint32_t offset, uint32_t pixel) {
  const uint8_t* list = cells->pool + offset;
  return cells->distance == PalDistance::kRgba ? search_list<4>(cells, list, pixel)
                                               : search_list<3>(cells, list, pixel);
}
