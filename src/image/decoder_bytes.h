// Numbers read from a file as the decoder reads them: a byte past the end of the file reads
// as 0, so that a check can follow the decoder through a file cut short.
#pragma once

#include <cstddef>
#include <cstdint>

/// The byte at `pos` of the `size` bytes at `data`, or 0 past the end.
inline uint8_t decoder_byte(const uint8_t* data, size_t size, size_t pos) {
  return pos < size ? data[pos] : 0;
}

/// The little-endian 16-bit number at `pos`, its bytes past the end 0.
inline uint32_t decoder_le16(const uint8_t* data, size_t size, size_t pos) {
  return uint32_t{decoder_byte(data, size, pos)} | uint32_t{decoder_byte(data, size, pos + 1)} << 8;
}

/// The little-endian 32-bit number at `pos`, its bytes past the end 0.
inline uint32_t decoder_le32(const uint8_t* data, size_t size, size_t pos) {
  return decoder_le16(data, size, pos) | decoder_le16(data, size, pos + 2) << 16;
}
