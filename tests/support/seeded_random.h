// The one seeded generator of the tests, the fuzz seeds and the benchmarks (xorshift64): the
// same seed draws the same numbers on every machine, so pictures made from it never change.
#pragma once

#include <cstdint>

struct SeededRandom {
  uint64_t state;
  explicit SeededRandom(uint64_t seed) : state(seed * 0x9e3779b97f4a7c15ull + 1) {}
  /// The next 32 bits.
  uint32_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return uint32_t(state >> 16);
  }
  /// A number in 0 .. n - 1 (n >= 1).
  int below(int n) { return int(next() % uint32_t(n)); }
};
