#include "pack/frames/pixel_hash.h"

#include <xxhash.h>

#include <array>

namespace {

// Each byte's value as a lowercase hexadecimal digit, -1 for any other byte.
constexpr std::array<int8_t, 256> kHexValue = [] {
  std::array<int8_t, 256> value{};
  for (int c = 0; c < 256; ++c) {
    value[size_t(c)] = c >= '0' && c <= '9'   ? int8_t(c - '0')
                       : c >= 'a' && c <= 'f' ? int8_t(c - 'a' + 10)
                                              : int8_t(-1);
  }
  return value;
}();

PixelHash of(XXH128_hash_t hash) {
  return PixelHash{hash.low64, hash.high64};
}

}  // namespace

PixelHash frames_hash_bytes(const void* data, size_t size) {
  return of(XXH3_128bits(data, size));
}

PixelHash frames_hash_box(int32_t w, int32_t h, const void* pixels, size_t size) {
  // The size is the seed, which spares copying the pixels beside it.
  const uint64_t sides = uint64_t(uint32_t(w)) << 32 | uint32_t(h);
  return of(XXH3_128bits_withSeed(pixels, size, sides));
}

std::string frames_hash_text(const PixelHash& hash) {
  std::string text(32, '0');
  frames_hash_digits(hash, text.data());
  return text;
}

void frames_hash_digits(const PixelHash& hash, char* digits) {
  static const char kDigits[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    digits[15 - i] = kDigits[(hash.hi >> (4 * i)) & 15];
    digits[31 - i] = kDigits[(hash.lo >> (4 * i)) & 15];
  }
}

bool frames_hash_parse(std::string_view text, PixelHash* hash) {
  if (text.size() != 32) return false;
  uint64_t halves[2] = {0, 0};
  int bad = 0;
  // Looked up rather than tested: the digits of a hash fall at random either side of '9'.
  for (size_t i = 0; i < 32; ++i) {
    const int digit = kHexValue[uint8_t(text[i])];
    bad |= digit;
    halves[i / 16] = halves[i / 16] << 4 | uint64_t(digit & 15);
  }
  if (bad < 0) return false;
  *hash = PixelHash{halves[1], halves[0]};
  return true;
}
