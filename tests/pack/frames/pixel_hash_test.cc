/*
 * Checks that pixel hashes tell contents and box shapes apart, that a hash survives the trip
 * through its text, and that bytes hash alike whether given whole, in pieces or from a file.
 */
#include "pack/frames/pixel_hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_support.h"

namespace {

TEST(PixelHash, ABoxHashesApartFromTheSameBytesInAnotherShape) {
  // Six pixels of four bytes, all 7, so 2 x 3 and 3 x 2 differ in nothing but their shape.
  const std::vector<uint8_t> pixels(4 * 6, 7);
  const PixelHash two_by_three = frames_hash_box(2, 3, pixels.data(), pixels.size());
  EXPECT_FALSE(two_by_three == frames_hash_box(3, 2, pixels.data(), pixels.size()));
  EXPECT_FALSE(two_by_three == frames_hash_bytes(pixels.data(), pixels.size()));
  std::vector<uint8_t> other = pixels;
  // The last of the 24 bytes goes from 7 to 6: the hash must reach the very end.
  other[23] ^= 1;
  EXPECT_FALSE(two_by_three == frames_hash_box(2, 3, other.data(), other.size()));
}

TEST(PixelHash, ItsTextReadsBackAndNothingElseDoes) {
  const PixelHash hash{0x0123456789abcdef, 0xfedcba9876543210};
  // The second field's 16 digits come first.
  EXPECT_EQ(frames_hash_text(hash), "fedcba98765432100123456789abcdef");
  PixelHash read;
  ASSERT_TRUE(frames_hash_parse(frames_hash_text(hash), &read));
  EXPECT_TRUE(read == hash);
  // Empty, 31 digits, a capital, 33 digits, and a space within the right length of 32, which a
  // length check alone would let through.
  for (const char* bad :
       {"", "fedcba98765432100123456789abcde", "Fedcba98765432100123456789abcdef",
        "fedcba98765432100123456789abcdefa", "fedcba9876543210 123456789abcdef"}) {
    EXPECT_FALSE(frames_hash_parse(bad, &read)) << bad;
  }
}

// Bytes given in pieces, or read from a file through a buffer smaller than the file, hash as
// the same bytes given whole.
TEST(PixelHash, PiecesAndFilesHashAsTheirBytesJoined) {
  std::string bytes(200000, '\0');
  // The i / 300 term keeps the bytes from repeating every 256.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 + i / 300);
  const PixelHash whole = frames_hash_bytes(bytes.data(), bytes.size());
  const std::string_view view(bytes);
  EXPECT_TRUE(frames_hash_pieces({view.substr(0, 1), view.substr(1, 99999), view.substr(100000)}) ==
              whole);
  // The byte left out is a zero, which must still count.
  EXPECT_FALSE(frames_hash_pieces({view.substr(1)}) == whole);
  TempDir dir;
  const std::string path = dir.write("f.bin", bytes);
  int64_t size = 0;
  PixelHash read;
  ASSERT_TRUE(frames_hash_file(path, &size, &read));
  EXPECT_EQ(size, int64_t(bytes.size()));
  EXPECT_TRUE(read == whole);
  EXPECT_FALSE(frames_hash_file(dir.path("none"), &size, &read));
  EXPECT_FALSE(frames_hash_file(dir.root().string(), &size, &read)) << "a folder";
}

}  // namespace
