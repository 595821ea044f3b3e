#include "pack/frames/pixel_hash.h"

#include <xxhash.h>

#include <bit>

namespace {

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

void HashInput::number(int64_t v) {
  for (int i = 0; i < 8; ++i) bytes_.push_back(char(uint64_t(v) >> (8 * i)));
}

void HashInput::real(double v) {
  number(std::bit_cast<int64_t>(v));
}

void HashInput::text(const std::string& s) {
  number(int64_t(s.size()));
  bytes_ += s;
}

void HashInput::texts(const std::vector<std::string>& list) {
  number(int64_t(list.size()));
  for (const std::string& s : list) text(s);
}

PixelHash HashInput::hash() const {
  return frames_hash_bytes(bytes_.data(), bytes_.size());
}

std::string frames_hash_text(const PixelHash& hash) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text(32, '0');
  for (int i = 0; i < 16; ++i) {
    text[size_t(15 - i)] = kDigits[(hash.hi >> (4 * i)) & 15];
    text[size_t(31 - i)] = kDigits[(hash.lo >> (4 * i)) & 15];
  }
  return text;
}

bool frames_hash_parse(const std::string& text, PixelHash* hash) {
  if (text.size() != 32) return false;
  uint64_t halves[2] = {0, 0};
  for (size_t i = 0; i < 32; ++i) {
    const char c = text[i];
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return false;
    halves[i / 16] = halves[i / 16] << 4 | uint64_t(digit);
  }
  *hash = PixelHash{halves[1], halves[0]};
  return true;
}
