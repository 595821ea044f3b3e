// A map from 24-bit RGB colours to 32-bit answers, for the colour passes: each pass owns one
// for the length of one call, so that a colour is looked up rather than searched again.
#pragma once

#include <cstddef>
#include <cstdint>

struct ColorMemo {
  uint64_t* slots = nullptr;  // (answer << 32) | (rgb + 1); 0 for a free slot
  size_t capacity = 0;        // a power of two
  int bits = 0;               // log2 of capacity
  size_t used = 0;
  size_t limit = 0;  // the memo stops growing at this many slots
};

/// The home slot of `rgb`: the top bits of a multiplicative hash, which depend on every bit
/// of the colour (the low bits of the product would depend on its low bits only).
inline size_t memo_home(uint32_t rgb, int bits) {
  return size_t((uint64_t{rgb} * 0x9e3779b97f4a7c15ull) >> (64 - bits));
}

/// Prepares an empty memo of `initial` slots (a power of two) that may grow to `limit`; false when
/// memory cannot be had (the caller then searches every time).
bool memo_init(ColorMemo* memo, size_t initial, size_t limit);

/// Releases the memo's storage.
void memo_free(ColorMemo* memo);

/// Sets *answer and returns true when `rgb` has one.
inline bool memo_find(const ColorMemo* memo, uint32_t rgb, uint32_t* answer) {
  const uint64_t key = uint64_t{rgb} + 1;
  for (size_t slot = memo_home(rgb, memo->bits);; slot = (slot + 1) & (memo->capacity - 1)) {
    const uint64_t entry = memo->slots[slot];
    if ((entry & 0xffffffff) == key) {
      *answer = uint32_t(entry >> 32);
      return true;
    }
    if (entry == 0) return false;
  }
}

/// Records the answer for `rgb` (not already there). When the memo is full and cannot grow,
/// nothing is recorded.
void memo_add(ColorMemo* memo, uint32_t rgb, uint32_t answer);
