// Bounded access to a fixed block of bytes: every read names an offset and a length and gets
// the bytes only when they all lie inside, so a reader cannot pass the end by construction.
#pragma once

#include <cstddef>
#include <cstdint>

struct ByteSpan {
  const uint8_t* data;
  size_t size;

  /// The `length` bytes at `offset`, or null when any of them lies outside.
  const uint8_t* at(uint64_t offset, uint64_t length) const {
    return offset <= size && length <= size - offset ? data + offset : nullptr;
  }
  /// The byte at `offset`, or -1 outside.
  int byte(uint64_t offset) const { return offset < size ? data[offset] : -1; }
};

/// Big-endian readers over bytes that the caller has bounded with ByteSpan::at.
inline uint32_t read_be16(const uint8_t* p) {
  return uint32_t{p[0]} << 8 | p[1];
}
inline uint32_t read_be32(const uint8_t* p) {
  return read_be16(p) << 16 | read_be16(p + 2);
}
