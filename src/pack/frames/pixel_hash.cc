#include "pack/frames/pixel_hash.h"

namespace {

constexpr uint64_t kKeyLo0 = 0x0706050403020100, kKeyLo1 = 0x0f0e0d0c0b0a0908;
constexpr uint64_t kKeyHi0 = 0x7461767260696e21, kKeyHi1 = 0x5f7265727560636b;

uint64_t rotl(uint64_t x, int b) {
  return x << b | x >> (64 - b);
}

struct SipState {
  uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1, v1 = rotl(v1, 13), v1 ^= v0, v0 = rotl(v0, 32);
    v2 += v3, v3 = rotl(v3, 16), v3 ^= v2;
    v0 += v3, v3 = rotl(v3, 21), v3 ^= v0;
    v2 += v1, v1 = rotl(v1, 17), v1 ^= v2, v2 = rotl(v2, 32);
  }

  void absorb(uint64_t m) {
    v3 ^= m;
    round(), round();
    v0 ^= m;
  }
};

uint64_t load_le(const uint8_t* p, size_t n) {
  uint64_t m = 0;
  for (size_t i = 0; i < n; ++i) m |= uint64_t(p[i]) << (8 * i);
  return m;
}

}  // namespace

uint64_t frames_siphash24(const void* data, size_t size, uint64_t k0, uint64_t k1) {
  SipState s{k0 ^ 0x736f6d6570736575, k1 ^ 0x646f72616e646f6d, k0 ^ 0x6c7967656e657261,
             k1 ^ 0x7465646279746573};
  const uint8_t* p = static_cast<const uint8_t*>(data);
  size_t left = size;
  for (; left >= 8; p += 8, left -= 8) s.absorb(load_le(p, 8));
  s.absorb(load_le(p, left) | uint64_t(size & 0xff) << 56);
  s.v2 ^= 0xff;
  s.round(), s.round(), s.round(), s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

PixelHash frames_hash_bytes(const void* data, size_t size) {
  return PixelHash{frames_siphash24(data, size, kKeyLo0, kKeyLo1),
                   frames_siphash24(data, size, kKeyHi0, kKeyHi1)};
}

PixelHash frames_hash_box(int32_t w, int32_t h, const void* pixels, size_t size) {
  // The size goes into the keys, which spares copying the pixels beside it.
  const uint64_t sides = uint64_t(uint32_t(w)) << 32 | uint32_t(h);
  return PixelHash{frames_siphash24(pixels, size, kKeyLo0, kKeyLo1 ^ sides),
                   frames_siphash24(pixels, size, kKeyHi0, kKeyHi1 ^ sides)};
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
