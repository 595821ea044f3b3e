// The hash that tells a rerun whether pixels or file bytes are still the ones it recorded:
// XXH3's 128 bits (Debian's libxxhash), so that two different boxes of pixels are taken for
// one only by a chance far below that of a failing disk, at the speed of reading them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

/// A 128-bit hash.
struct PixelHash {
  uint64_t lo = 0, hi = 0;
  bool operator==(const PixelHash&) const = default;
};

/// The hash of `size` bytes at `data`.
PixelHash frames_hash_bytes(const void* data, size_t size);

/// The hash of the bytes of `pieces` one after another: frames_hash_bytes of them joined.
PixelHash frames_hash_pieces(std::initializer_list<std::string_view> pieces);

/// The hash of the regular file at `path`, read in pieces, and its size; false when it cannot
/// be opened or read, or is not a regular file.
bool frames_hash_file(const std::string& path, int64_t* size, PixelHash* hash);

/// The hash of a w x h box of RGBA pixels, its size counted in (so that the same bytes in
/// another shape hash apart).
PixelHash frames_hash_box(int32_t w, int32_t h, const void* pixels, size_t size);

/// Values gathered to be hashed as one: each number at a fixed width and each text after its
/// length, so that no two different series of values give the same bytes.
class HashInput {
 public:
  void number(int64_t v);
  void real(double v);
  void text(const std::string& s);
  void texts(const std::vector<std::string>& list);
  /// Makes room for `bytes` more bytes, as a caller that knows how many will come can.
  void reserve(size_t bytes) { bytes_.reserve(bytes_.size() + bytes); }
  /// frames_hash_bytes of what was gathered.
  PixelHash hash() const;

 private:
  std::string bytes_;
};

/// The hash as 32 lowercase hexadecimal digits, `hi` first.
std::string frames_hash_text(const PixelHash& hash);

/// Writes frames_hash_text of the hash into the 32 bytes at `digits` (no terminating zero).
void frames_hash_digits(const PixelHash& hash, char* digits);

/// The hash that `text` writes as frames_hash_text does; false for any other text.
bool frames_hash_parse(std::string_view text, PixelHash* hash);
