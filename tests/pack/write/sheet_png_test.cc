#include "pack/write/sheet_png.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/png_support.h"
#include "support/seeded_random.h"
#include "support/test_support.h"

namespace {

constexpr SheetCompression kOwnEncoder[] = {SheetCompression::kFast, SheetCompression::kBest};

// A sheet-like picture: runs of `colours` colours (a quarter of them translucent) on a clear
// ground, large enough for several of kFast's pieces.
Rgba sprite_picture(int width, int height, int colours, uint64_t seed) {
  SeededRandom random(seed);
  Rgba picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width;) {
      const int c = random.below(colours + 1);
      const uint32_t color = c == colours ? 0
                                          : pack(uint32_t(c * 37 % 256), uint32_t(c * 91 % 256), 40,
                                                 c % 4 == 1 ? 128 : 255);
      for (int run = 1 + random.below(20); run > 0 && x < width; --run) picture.set(x++, y, color);
    }
  }
  return picture;
}

// Every chunk but IDAT, in order: what libpng's file and the encoder's must share.
std::vector<std::string> chunks_but_idat(const PngRead& read) {
  std::vector<std::string> chunks;
  for (const PngChunk& c : read.chunks)
    if (c.type != "IDAT") chunks.push_back(c.type + ":" + c.data);
  return chunks;
}

using MakeBytes = std::function<Status(const SheetEncoding&, std::string*)>;

class SheetPngTest : public ::testing::Test {
 protected:
  // The default file of `make` against the other compressions': the same chunks but IDAT, the
  // same pixels (and indexes), and fast's bytes the same on 1 and 5 threads.
  void expect_only_idat_differs(const MakeBytes& make) {
    std::string bytes;
    ASSERT_TRUE(make(SheetEncoding{}, &bytes).ok());
    const PngRead plain = read_png(dir.write("default.png", bytes));
    ASSERT_TRUE(plain.ok);
    for (const SheetCompression compress : kOwnEncoder) {
      SCOPED_TRACE(compress == SheetCompression::kFast ? "fast" : "best");
      std::string ours;
      ASSERT_TRUE(make(SheetEncoding{compress, 5}, &ours).ok());
      const PngRead read = read_png(dir.write("ours.png", ours));
      ASSERT_TRUE(read.ok);
      EXPECT_EQ(chunks_but_idat(read), chunks_but_idat(plain));
      EXPECT_TRUE(read.rgba == plain.rgba);
      EXPECT_TRUE(read.indexes == plain.indexes);
      EXPECT_TRUE(read.raw == plain.raw);
      if (compress != SheetCompression::kFast) continue;
      std::string one_thread;
      ASSERT_TRUE(make(SheetEncoding{compress, 1}, &one_thread).ok());
      EXPECT_TRUE(one_thread == ours);
    }
  }
  TempDir dir;
};

TEST_F(SheetPngTest, RgbaAndQuantisedSheetsDifferFromLibpngsOnlyInTheirImageData) {
  const Rgba picture = sprite_picture(301, 257, 40, 3);  // 302 KiB of RGBA rows: 3 pieces
  const Image image{const_cast<uint8_t*>(picture.pixels.data()), picture.width, picture.height};
  for (const char* comment : {static_cast<const char*>(nullptr), "made by a test"}) {
    SCOPED_TRACE(comment ? comment : "no comment");
    expect_only_idat_differs([&](const SheetEncoding& how, std::string* bytes) {
      return sheet_png_rgba(image, how, comment, "s.png", bytes);
    });
    expect_only_idat_differs([&](const SheetEncoding& how, std::string* bytes) {
      return sheet_png_quantised(image, how, comment, "s.png", bytes);
    });
  }
}

// At every bit depth, with a palette whose last entries are opaque (tRNS stops before them),
// and the index image of the same indexes.
TEST_F(SheetPngTest, IndexedSheetsAndIndexImagesDifferFromLibpngsOnlyInTheirImageData) {
  for (const int depth : {1, 2, 4, 8}) {
    SCOPED_TRACE(testing::Message() << "bit depth " << depth);
    const int count = 1 << depth;
    ExactPalette palette{};
    for (int i = 0; i < count; ++i)
      palette.entries[palette.count++] = pack(uint32_t(i), 9, uint32_t(255 - i), i == 0 ? 0 : 255);
    SeededRandom random{uint64_t(depth)};
    std::vector<uint8_t> indexes(size_t(613) * 401);
    for (size_t i = 0; i < indexes.size();) {
      const uint8_t index = uint8_t(random.below(count));
      for (int run = 1 + random.below(30); run > 0 && i < indexes.size(); --run)
        indexes[i++] = index;
    }
    const IndexedImage image{indexes.data(), 613, 401, &palette};
    expect_only_idat_differs([&](const SheetEncoding& how, std::string* bytes) {
      return sheet_png_indexed(image, depth, how, "a comment", "s.png", bytes);
    });
    if (depth != 8) continue;
    expect_only_idat_differs([&](const SheetEncoding& how, std::string* bytes) {
      return sheet_png_index_image(image, how, "s-index.png", bytes);
    });
  }
}

// A refusal names the file and says the same, whichever writer made it.
TEST_F(SheetPngTest, AnIndexBeyondThePaletteIsRefusedForTheFile) {
  ExactPalette palette{};
  palette.entries[palette.count++] = pack(1, 2, 3, 255);
  const uint8_t indexes[] = {0, 1};
  const IndexedImage image{indexes, 2, 1, &palette};
  const std::string why = "index 1 at pixel 1 is beyond the palette's 1 entries";
  for (const SheetCompression compress :
       {SheetCompression::kDefault, SheetCompression::kFast, SheetCompression::kBest}) {
    std::string bytes = "old";
    const Status status =
        sheet_png_indexed(image, 8, SheetEncoding{compress, 2}, nullptr, "s.png", &bytes);
    EXPECT_EQ(status.kind, StatusKind::kBadInput);
    EXPECT_EQ(status.path, "s.png");
    EXPECT_EQ(status.detail, why);
    EXPECT_TRUE(bytes.empty());
  }
}

}  // namespace
