/*
 * Builds and grows an open-addressed hash table with linear probing, whose zeroed slots mean free.
 * Adding checks the load first, then places the entry; growth rehashes into a table twice the
 * size.
 */
#include "color/color_memo.h"

#include <cstdlib>

#include "base/memory.h"

bool memo_init(ColorMemo* memo, size_t initial, size_t limit) {
  *memo = ColorMemo{};
  memo->slots = static_cast<uint64_t*>(mem_calloc(initial, sizeof(uint64_t)));
  if (!memo->slots) return false;
  memo->capacity = initial;
  memo->bits = __builtin_ctzll(initial);
  memo->limit = limit;
  return true;
}

void memo_free(ColorMemo* memo) {
  std::free(memo->slots);
  *memo = ColorMemo{};
}

namespace {

void place(uint64_t* slots, size_t capacity, int bits, uint64_t entry) {
  // The low half holds rgb + 1, so black with answer 0 still differs from a free slot.
  const uint32_t rgb = uint32_t(entry & 0xffffffff) - 1;
  size_t slot = memo_home(rgb, bits);
  while (slots[slot]) slot = (slot + 1) & (capacity - 1);
  slots[slot] = entry;
}

// Doubles the table; false when it is at its limit or memory runs out.
bool grow(ColorMemo* memo) {
  if (memo->capacity >= memo->limit) return false;
  const size_t capacity = memo->capacity * 2;
  auto* slots = static_cast<uint64_t*>(mem_calloc(capacity, sizeof(uint64_t)));
  // The old table is still intact here, so lookups go on working.
  if (!slots) return false;
  for (size_t i = 0; i < memo->capacity; ++i) {
    // One more bit changes home slots, so entries cannot be copied across in place.
    if (memo->slots[i]) place(slots, capacity, memo->bits + 1, memo->slots[i]);
  }
  std::free(memo->slots);
  memo->slots = slots;
  memo->capacity = capacity;
  ++memo->bits;
  return true;
}

}  // namespace

void memo_add(ColorMemo* memo, uint32_t rgb, uint32_t answer) {
  // Kept at most half full, so that lookups stay short.
  if ((memo->used + 1) * 2 > memo->capacity && !grow(memo)) return;
  place(memo->slots, memo->capacity, memo->bits, uint64_t{answer} << 32 | (uint64_t{rgb} + 1));
  ++memo->used;
}
