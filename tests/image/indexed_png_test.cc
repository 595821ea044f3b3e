/*
 * Writes small palette images through img_write_indexed_png and reads the files back with a PNG
 * reader, checking chunk order, palette and alpha bytes, packed rows and decoded pixels. A test
 * sets the fixture's options, calls save, then inspects either the file through saved or the text
 * that save left in error. The helpers build palettes and work out the expected row bytes
 * independently of the writer. Refused input, failing allocations and an error raised inside
 * libpng are told apart by status kind.
 */
#include "image/indexed_png.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/memory.h"
#include "support/png_support.h"
#include "support/test_support.h"

namespace {

// Entries keep their order and duplicates are not merged, so an index in a test is the position in
// the list. The count starts at zero through the value initialisation, and nothing here checks the
// capacity of the array.
ExactPalette palette_of(const std::vector<uint32_t>& entries) {
  ExactPalette palette{};
  for (uint32_t entry : entries) palette.entries[palette.count++] = entry;
  return palette;
}

// `count` entries that differ in every channel, alpha included, from entry to entry.
ExactPalette ramp(int count) {
  std::vector<uint32_t> entries;
  // Red counts up while green counts down, so up to 256 entries no two are equal and a wrong index
  // shows as a wrong colour in the decoded picture.
  for (int i = 0; i < count; ++i)
    entries.push_back(pack(uint32_t(i), uint32_t(255 - i), uint32_t(i * 7 % 256), 255));
  return palette_of(entries);
}

// The rows as PNG packs them: `depth` bits an index from the most significant bits on, the
// last byte of a row padded with zeros, each row after its filter byte 0.
std::string packed_rows(const std::vector<uint8_t>& indexes, int width, int height, int depth) {
  std::string rows;
  for (int y = 0; y < height; ++y) {
    rows += '\0';
    // Rounds the bits up to whole bytes: 9 pixels at depth 2 are 18 bits, which take 3 bytes.
    std::string row((size_t(width) * depth + 7) / 8, '\0');
    for (int x = 0; x < width; ++x) {
      const int bit = x * depth;
      // The shift puts the first pixel in the highest bits: at depth 2, pixel 2 starts at bit 4
      // and is shifted left by 8 - 2 - 4 = 2. A pixel never straddles two bytes because the depths
      // used all divide 8.
      row[bit / 8] =
          char(uint8_t(row[bit / 8]) | indexes[size_t(y) * width + x] << (8 - depth - bit % 8));
    }
    rows += row;
  }
  return rows;
}

class IndexedPngTest : public ::testing::Test {
 protected:
  // Writes the indexes as a width x height image over `palette` to a new file `name`.
  StatusKind save(const std::vector<uint8_t>& indexes, int width, int height,
                  const ExactPalette& palette, const std::string& name = "out.png") {
    // Opening for writing empties an existing file, so saves under the same name within a test do
    // not see each other's bytes.
    std::FILE* file = std::fopen(dir.path(name).c_str(), "wb");
    EXPECT_NE(file, nullptr);
    // The image holds pointers to the caller's indexes and palette, which must stay alive until
    // the write returns.
    const IndexedImage image{indexes.data(), width, height, &palette};
    const Status status = img_write_indexed_png(file, &image, &options);
    // Closing flushes what stdio still buffers; reading the file back before this could miss its
    // end.
    std::fclose(file);
    error = status.detail;
    return status.kind;
  }
  PngRead saved(const std::string& name = "out.png") { return read_png(dir.path(name)); }
  TempDir dir;
  IndexedPngOptions options;
  std::string error;
};

TEST_F(IndexedPngTest, PaletteHoldsEveryEntryAndAlphasUpToTheLastTransparentOne) {
  struct PaletteCase {
    const char* name;
    std::vector<uint32_t> entries;
    std::string plte, trns;  // trns "" for no chunk
  };
  // A tRNS chunk may be shorter than the palette, the entries after it counting as opaque. Alphas
  // 255, 0, 128, 255 therefore give the three bytes ff 00 80, while the leading 255 has to stay to
  // keep the positions.
  const std::vector<PaletteCase> cases = {
      {"opaque: no tRNS",
       {pack(1, 2, 3, 255), pack(4, 5, 6, 255), pack(1, 2, 3, 255)},
       "\1\2\3\4\5\6\1\2\3",
       ""},
      {"alphas up to the last below 255",
       {pack(1, 2, 3, 255), pack(0, 0, 0, 0), pack(7, 8, 9, 128), pack(4, 5, 6, 255)},
       std::string("\1\2\3\0\0\0\7\x08\x09\4\5\6", 12),
       std::string("\xff\0\x80", 3)},
      {"the last entry transparent",
       {pack(9, 9, 9, 255), pack(9, 9, 9, 255), pack(0, 0, 0, 0)},
       std::string("\x09\x09\x09\x09\x09\x09\0\0\0", 9),
       std::string("\xff\xff\0", 3)},
  };
  for (const PaletteCase& c : cases) {
    SCOPED_TRACE(c.name);
    options.bit_depth = 8;
    ASSERT_EQ(save({0, 0}, 2, 1, palette_of(c.entries)), StatusKind::kOk) << error;
    const PngRead png = saved();
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.chunk_order(),
              c.trns.empty() ? "IHDR PLTE IDAT IEND" : "IHDR PLTE tRNS IDAT IEND");
    EXPECT_EQ(png.chunk("PLTE"), c.plte);  // every entry, though only the first is used
    EXPECT_EQ(png.chunk("tRNS"), c.trns);
  }
}

TEST_F(IndexedPngTest, RowsArePackedAtEveryBitDepth) {
  for (int depth : {1, 2, 4, 8}) {
    const ExactPalette palette = ramp(1 << depth);
    // Odd widths leave a partly filled last byte at depths 1, 2 and 4, so the padding is exercised
    // too.
    for (int width : {1, 3, 5, 7, 9}) {
      SCOPED_TRACE(testing::Message() << "depth " << depth << ", width " << width);
      const int height = 3;
      std::vector<uint8_t> indexes;
      Rgba expected(width, height);
      for (int i = 0; i < width * height; ++i) {
        // 37 is odd and the palette size a power of two, so the indexes visit different entries
        // before repeating: 1, 2, 3, 0 at depth 2.
        indexes.push_back(uint8_t((i * 37 + 1) % palette.count));
        expected.set(i % width, i / width, palette.entries[indexes.back()]);
      }
      options.bit_depth = depth;
      ASSERT_EQ(save(indexes, width, height, palette), StatusKind::kOk) << error;
      const PngRead png = saved();
      ASSERT_TRUE(png.ok);
      EXPECT_EQ(png.bit_depth, depth);
      EXPECT_EQ(png.color_type, 3);
      EXPECT_EQ(png.interlace, 0);
      // Comparing the raw bytes also pins the filter byte and the zero padding, which decoded
      // indexes would not reveal.
      EXPECT_EQ(png.raw, packed_rows(indexes, width, height, depth));
      EXPECT_EQ(png.indexes, indexes);
      EXPECT_EQ(png.rgba, expected);
    }
  }
}

TEST_F(IndexedPngTest, FourColourSheetReadsBackExactly) {
  // A transparent background, two entries of the same colour, and an entry used nowhere.
  const ExactPalette palette = palette_of(
      {pack(0, 0, 0, 0), pack(255, 0, 0, 255), pack(255, 0, 0, 255), pack(0, 0, 255, 128)});
  const std::vector<uint8_t> indexes = {0, 1, 1, 0, 2,  //
                                        1, 2, 2, 1, 0,  //
                                        0, 1, 1, 0, 2};
  options.bit_depth = pal_least_bit_depth(palette.count);
  options.comment = "sheet";
  ASSERT_EQ(save(indexes, 5, 3, palette), StatusKind::kOk) << error;
  const PngRead png = saved();
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.bit_depth, 2);
  EXPECT_EQ(png.chunk_order(), "IHDR PLTE tRNS zTXt IDAT IEND");
  EXPECT_EQ(png.chunk("PLTE"), std::string("\0\0\0\xff\0\0\xff\0\0\0\0\xff", 12));
  EXPECT_EQ(png.chunk("tRNS"), std::string("\0\xff\xff\x80", 4));
  // Nine bytes precede the compressed text: a seven-letter keyword, its terminating null and the
  // compression method.
  EXPECT_EQ(zlib_inflate(png.chunk("zTXt").substr(9)), "sheet");
  // Entries 1 and 2 share a colour, so the pixel comparison below could not notice if they were
  // merged or swapped.
  EXPECT_EQ(png.indexes, indexes);
  Rgba expected(5, 3);
  for (int i = 0; i < 15; ++i) expected.set(i % 5, i / 5, palette.entries[indexes[i]]);
  EXPECT_EQ(png.rgba, expected);
}

TEST_F(IndexedPngTest, WhatTheFileCannotHoldIsRefusedAndNothingWritten) {
  struct RefusalCase {
    const char* name;
    int depth;
    ExactPalette palette;
    std::vector<uint8_t> indexes;  // one row
    std::string error;
  };
  // A long row, 2 below 3 entries everywhere but at pixels 77 and 90.
  std::vector<uint8_t> long_row(100, 2);
  // The larger index comes first, so the expected message shows that the earliest pixel is
  // reported, not the smallest bad index.
  long_row[77] = 200;
  long_row[90] = 3;
  const std::vector<RefusalCase> cases = {
      {"bit depth 3", 3, ramp(4), {0, 0}, "bit depth 3 is none of 1, 2, 4 and 8"},
      {"bit depth 16", 16, ramp(4), {0, 0}, "bit depth 16 is none of 1, 2, 4 and 8"},
      {"more entries than the depth reaches",
       2,
       ramp(5),
       {0, 0},
       "a palette of 5 entries at bit depth 2"},
      {"no entries", 8, ramp(0), {0, 0}, "a palette of 0 entries at bit depth 8"},
      {"an index beyond the entries",
       2,
       ramp(3),
       {0, 3},
       "index 3 at pixel 1 is beyond the palette's 3 entries"},
      {"the first of several beyond", 8, ramp(3), long_row,
       "index 200 at pixel 77 is beyond the palette's 3 entries"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    options.bit_depth = c.depth;
    EXPECT_EQ(save(c.indexes, int(c.indexes.size()), 1, c.palette), StatusKind::kBadInput);
    EXPECT_EQ(error, c.error);
    // save has already created the file, so a refusal leaves it empty rather than absent.
    EXPECT_EQ(read_file(dir.path("out.png")), "");
  }
}

TEST_F(IndexedPngTest, RunningOutOfMemoryIsAFailureOfItsOwn) {
  // The row table, then libpng's structures.
  for (long fail_at : {0L, 1L, 2L}) {
    SCOPED_TRACE(fail_at);
    testing::internal::CaptureStderr();  // libpng warns when its structures cannot be had
    mem_fail_after(fail_at);
    EXPECT_EQ(save({0, 1}, 2, 1, ramp(2)), StatusKind::kNoMemory);
    // Switches the failure off again so that it cannot reach allocations after this save.
    mem_fail_after(-1);
    testing::internal::GetCapturedStderr();
  }
}

TEST_F(IndexedPngTest, LibpngErrorsComeBackWithTheirText) {
  // One pixel wider than libpng's default limit of 1000000; the indexes are all valid, so the
  // refusal comes from libpng.
  const std::vector<uint8_t> wide(1000001, 0);
  testing::internal::CaptureStderr();  // libpng's warning before the error
  EXPECT_EQ(save(wide, 1000001, 1, ramp(2)), StatusKind::kBadInput);
  testing::internal::GetCapturedStderr();
  EXPECT_NE(error, "");
}

}  // namespace
