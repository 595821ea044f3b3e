#include "pack/frames/pixel_hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(PixelHash, ABoxHashesApartFromTheSameBytesInAnotherShape) {
  const std::vector<uint8_t> pixels(4 * 6, 7);
  const PixelHash two_by_three = frames_hash_box(2, 3, pixels.data(), pixels.size());
  EXPECT_FALSE(two_by_three == frames_hash_box(3, 2, pixels.data(), pixels.size()));
  EXPECT_FALSE(two_by_three == frames_hash_bytes(pixels.data(), pixels.size()));
  std::vector<uint8_t> other = pixels;
  other[23] ^= 1;
  EXPECT_FALSE(two_by_three == frames_hash_box(2, 3, other.data(), other.size()));
}

TEST(PixelHash, ItsTextReadsBackAndNothingElseDoes) {
  const PixelHash hash{0x0123456789abcdef, 0xfedcba9876543210};
  EXPECT_EQ(frames_hash_text(hash), "fedcba98765432100123456789abcdef");
  PixelHash read;
  ASSERT_TRUE(frames_hash_parse(frames_hash_text(hash), &read));
  EXPECT_TRUE(read == hash);
  for (const char* bad :
       {"", "fedcba98765432100123456789abcde", "Fedcba98765432100123456789abcdef",
        "fedcba98765432100123456789abcdefa", "fedcba9876543210 123456789abcdef"}) {
    EXPECT_FALSE(frames_hash_parse(bad, &read)) << bad;
  }
}

}  // namespace
