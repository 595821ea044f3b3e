#include "pack/frames/pixel_hash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <array>
#include <bit>
#include <cerrno>
#include <new>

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

// The 16 hexadecimal digits at `digits` as a number; ORs each digit's table value into *bad,
// which goes negative for a byte that is none. Looked up rather than tested: the digits of a
// hash fall at random either side of '9'.
uint64_t hex_half(const char* digits, int* bad) {
  uint64_t value = 0;
  for (int i = 0; i < 16; ++i) {
    const int digit = kHexValue[uint8_t(digits[i])];
    *bad |= digit;
    value = value << 4 | uint64_t(digit & 15);
  }
  return value;
}

PixelHash of(XXH128_hash_t hash) {
  return PixelHash{hash.low64, hash.high64};
}

// XXH3's streaming state, whose hash of bytes given piece by piece is that of them joined.
// Its size is the library's own: it is made there.
class HashState {
 public:
  HashState() : state_(XXH3_createState()) {
    if (!state_) throw std::bad_alloc();
    XXH3_128bits_reset(state_);
  }
  HashState(const HashState&) = delete;
  HashState& operator=(const HashState&) = delete;
  ~HashState() { XXH3_freeState(state_); }
  void add(const void* data, size_t size) { XXH3_128bits_update(state_, data, size); }
  PixelHash digest() const { return of(XXH3_128bits_digest(state_)); }

 private:
  XXH3_state_t* state_;
};

}  // namespace

PixelHash frames_hash_pieces(std::initializer_list<std::string_view> pieces) {
  HashState state;
  for (std::string_view piece : pieces) state.add(piece.data(), piece.size());
  return state.digest();
}

bool frames_hash_file(const std::string& path, int64_t* size, PixelHash* hash) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool fine = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  HashState state;
  // Through one small buffer: a file's pages are hashed where the system reads them into it,
  // never copied whole into fresh memory.
  std::array<char, size_t{64} << 10> buffer;
  int64_t total = 0;
  while (fine) {
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      fine = got == 0;
      break;
    }
    state.add(buffer.data(), size_t(got));
    total += got;
  }
  close(fd);
  if (!fine) return false;
  *size = total;
  *hash = state.digest();
  return true;
}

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
  int bad = 0;
  const uint64_t hi = hex_half(text.data(), &bad), lo = hex_half(text.data() + 16, &bad);
  if (bad < 0) return false;
  *hash = PixelHash{lo, hi};
  return true;
}
