// The nearest entry of a list of up to 256 colours, found through cells of colour space: a
// cell is 4 values of each channel wide, and the first colour asked in a cell works out the
// entries that can be nearest anywhere in it; every colour of the cell then searches those
// alone. The answers are exactly those of the walk over every entry in order
// (pal_nearest_plain), for two distances:
//
// - PalDistance::kRgb, pal_force's: R, G and B, alpha taking no part; cells of 4 x 4 x 4.
// - PalDistance::kRgba: R, G, B and A; cells of 4 x 4 x 4 x 4.
//
// Either may leave one entry out. Of the entries at the smallest distance the lowest index
// answers.
//
// Why a cell's entries are enough: take the entry whose farthest point in the cell is the
// nearest, at M. Every colour of the cell is within M of it, so its nearest entries are within
// M too, and an entry whose nearest point in the cell is farther than M answers nowhere in it.
// An entry that repeats an earlier one's colour (under the distance) never answers either.
// A cell's entries are worked out among those of its block, the box of 4 cells a channel
// around it, worked out the same way among all entries the first time one of its cells is
// made: an entry that can answer in the cell can answer in the block.
//
// Memory, all of it from the C heap and released by pal_cells_free:
// - a table of one 32-bit word a cell for each 4 alpha values that a colour asks in: 1 MiB
//   (64^3 cells), made by pal_cells_init for kRgb (its only one), and up to 64 of them, 64 MiB,
//   made on first use for kRgba;
// - a table of one word a block, made by pal_cells_init: 16 KiB (16^3 blocks) for kRgb,
//   256 KiB (16^4) for kRgba;
// - the lists of blocks and cells: nothing where one entry answers, one byte an entry and one
//   more where several can, in one pool made with the first list that doubles as cells are
//   made, up to kPalCellsPoolLimit (66 MiB). kRgb's worst case, every block and every cell a
//   list of all 256 entries, is 65.3 MiB, below it; kRgba's cells beyond it are not made.
// So at most 67.1 MiB for kRgb and 130.3 MiB for kRgba, and while the pool grows, the old pool
// beside the new one.
#pragma once

#include <cstddef>
#include <cstdint>

/// Which channels a distance takes in.
enum class PalDistance : uint8_t {
  kRgb,   ///< (R - Ri)^2 + (G - Gi)^2 + (B - Bi)^2: alpha takes no part
  kRgba,  ///< the same plus (A - Ai)^2
};

/// The `excluded` argument that leaves no entry out.
inline constexpr int kPalNoExclusion = -1;

/// What a lookup returns when its cell cannot be made for want of memory (or because the pool
/// is at its limit): the caller then answers that colour with pal_nearest_plain.
inline constexpr int kPalCellsNoMemory = -1;

/// The most bytes that the cells' lists take.
inline constexpr size_t kPalCellsPoolLimit = size_t{66} << 20;

/// The index of the entry of `colors` (`count` packed colours, R | G << 8 | B << 16 | A << 24)
/// nearest `pixel` by `distance`, the rule as it reads: the best distance starts at
/// kFartherThanAnyDistance; every entry but `excluded` in index order replaces the best when
/// it is strictly nearer, and a distance of 0 ends the walk. At least one entry must take part.
int pal_nearest_plain(const uint32_t* colors, int count, PalDistance distance, int excluded,
                      uint32_t pixel);

/// A cell's word: 0 while the cell is not made; kPalCellOne | index where one entry answers in
/// it; else the offset in the pool of its list (a byte of the entries' number less one, then
/// their indexes, ascending).
inline constexpr uint32_t kPalCellOne = uint32_t{1} << 31;

/// The cells of one list of colours under one distance. Fill it with pal_cells_init; the
/// fields are the lookups' (below).
struct PalCells {
  uint32_t colors[256];  // the list as given
  int count;
  PalDistance distance;
  int live_count;        // the entries that can answer: not left out, not repeating an earlier
  uint8_t live[256];     // one, in index order
  uint32_t* tables[64];  // the cells' words for each 4 alpha values (kRgb: tables[0] alone)
  uint32_t* blocks;      // the words of blocks of 4 cells a channel, whose lists a cell's take from
  uint8_t* pool;         // the lists
  size_t pool_used, pool_capacity;
};

/// Prepares cells for `count` (1..256) `colors` (copied) under `distance`, leaving out the
/// entry `excluded` (or kPalNoExclusion), with no cell made yet; another entry must take part.
/// Makes the blocks' table, and kRgb's table of cells. Returns false when memory cannot be had,
/// with nothing held (the caller then searches with pal_nearest_plain, or its own way to the same
/// answers).
bool pal_cells_init(PalCells* cells, const uint32_t* colors, int count, PalDistance distance,
                    int excluded);

/// Releases the cells' tables and lists.
void pal_cells_free(PalCells* cells);

/// Makes the cell of `pixel` (under the cells' distance) and returns its word, or 0 when memory
/// cannot be had. For the lookups.
uint32_t pal_cells_make(PalCells* cells, uint32_t pixel);

/// The nearest entry to `pixel` among those of a cell's list at `offset` in the pool.
int pal_cells_search(const PalCells* cells, uint32_t offset, uint32_t pixel);

/// The cell of a packed colour's R, G and B in a table: 6 bits of each.
inline uint32_t pal_cell_of(uint32_t pixel) {
  return (pixel >> 2 & 0x3f) | (pixel >> 4 & 0xfc0) | (pixel >> 6 & 0x3f000);
}

/// pal_nearest_plain(colors, count, PalDistance::kRgb, excluded, pixel) for cells made with
/// kRgb, or kPalCellsNoMemory.
inline int pal_cells_nearest_rgb(PalCells* cells, uint32_t pixel) {
  uint32_t word = cells->tables[0][pal_cell_of(pixel)];
  if (word == 0 && (word = pal_cells_make(cells, pixel)) == 0) return kPalCellsNoMemory;
  if (word & kPalCellOne) return int(word & 0xff);
  return pal_cells_search(cells, word, pixel);
}

/// pal_nearest_plain(colors, count, PalDistance::kRgba, excluded, pixel) for cells made with
/// kRgba, or kPalCellsNoMemory.
inline int pal_cells_nearest_rgba(PalCells* cells, uint32_t pixel) {
  const uint32_t* table = cells->tables[pixel >> 26];
  uint32_t word = table ? table[pal_cell_of(pixel)] : 0;
  if (word == 0 && (word = pal_cells_make(cells, pixel)) == 0) return kPalCellsNoMemory;
  if (word & kPalCellOne) return int(word & 0xff);
  return pal_cells_search(cells, word, pixel);
}
