/*
 * Encodes generated pictures in memory and checks the files from outside the encoder: libpng reads
 * the pixels and chunks back, zlib inflates the streams, and a walk over the chunks recomputes
 * their CRCs. Other tests compare whole streams byte for byte, between compressions, between
 * thread counts and with what the libpng writer makes of the same picture. The fixture's encode
 * helpers return the file as a string and leave the outcome in `status`, which the next encode
 * overwrites, so a test must look at it in between. Pictures come from seeded generators, so equal
 * arguments give equal pictures. The last two tests make allocations fail one after another.
 */
#include "image/png_encoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <thread>
#include <vector>

#include "base/memory.h"
#include "image/png_chunks.h"
#include "image/png_writer.h"
#include "support/png_support.h"
#include "support/seeded_random.h"
#include "support/test_support.h"

namespace {

// The read-back and out-of-memory tests loop over this list, so a compression left out of it goes
// through neither.
constexpr PngCompression kEveryCompression[] = {PngCompression::kZlib9, PngCompression::kPieces,
                                                PngCompression::kBest};

// The switch has no default, so that a compiler which warns about unhandled enumerators points
// here when one is added.
const char* name_of(PngCompression how) {
  switch (how) {
    case PngCompression::kZlib9:
      return "zlib 9";
    case PngCompression::kPieces:
      return "pieces";
    case PngCompression::kBest:
      return "best";
  }
  return "?";
}

// Copies the bytes, so the buffer may be freed straight afterwards.
std::string as_string(const ByteBuffer& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data), bytes.size);
}

// `count` entries that differ in every channel, some of them translucent.
ExactPalette ramp(int count) {
  // Zeroed first, because `count` serves as the write position below.
  ExactPalette palette{};
  for (int i = 0; i < count; ++i) {
    // Entry 1 gets alpha 3 and entry 86 gets 258 % 255 = 3; over all such entries the alphas run
    // from 3 to 243, so none is opaque. Any ramp of two or more entries therefore has a
    // translucent one.
    const uint32_t alpha = i % 5 == 1 ? uint32_t(i * 3 % 255) : 255;
    palette.entries[palette.count++] =
        pack(uint32_t(i), uint32_t(255 - i), uint32_t(i * 7 % 256), alpha);
  }
  return palette;
}

// Indexes below `count` in runs of random lengths, as sprites on a sheet make them, so that
// the compressors find both matches and literals.
std::vector<uint8_t> sprite_indexes(int width, int height, int count, uint64_t seed) {
  SeededRandom random(seed);
  std::vector<uint8_t> indexes(size_t(width) * size_t(height));
  // The inner loop moves i, and the 1 added to the run length makes it move each time round. Its
  // second condition cuts the last run off at the end of the image; runs pass freely from one row
  // into the next.
  for (size_t i = 0; i < indexes.size();) {
    const uint8_t index = uint8_t(random.below(count));
    for (int run = 1 + random.below(12); run > 0 && i < indexes.size(); --run) indexes[i++] = index;
  }
  return indexes;
}

// An RGBA picture of the same kind: runs of colours, some translucent, some clear.
Rgba sprite_pixels(int width, int height, uint64_t seed) {
  // The 200 here and the 200 below belong together: an index at or beyond the ramp's count would
  // pick an entry that was not filled.
  const ExactPalette palette = ramp(200);
  const std::vector<uint8_t> indexes = sprite_indexes(width, height, 200, seed);
  Rgba image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.set(x, y, palette.entries[indexes[size_t(y) * size_t(width) + size_t(x)]]);
  return image;
}

// The zlib stream of a file's IDAT chunks joined.
std::string idat_stream(const PngRead& read) {
  // PNG lets an encoder split the image data over IDAT chunks at any byte, so streams are compared
  // joined, whatever the split.
  std::string stream;
  for (const PngChunk& c : read.chunks)
    if (c.type == "IDAT") stream += c.data;
  return stream;
}

// Every chunk's CRC, checked here rather than by libpng, which only warns about a bad one on
// an ancillary chunk; "" when all are right, else the first wrong chunk's type.
std::string wrong_crc(const std::string& file) {
  // Starts after the 8-byte signature. The 12 bytes are the length, type and CRC of a chunk
  // without data, so a string under 20 bytes, such as that of a failed encode, gives "" as well;
  // callers look at `read.ok` or `status` too.
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = uint32_t(uint8_t(file[at])) << 24 |
                            uint32_t(uint8_t(file[at + 1])) << 16 |
                            uint32_t(uint8_t(file[at + 2])) << 8 | uint8_t(file[at + 3]);
    // PNG's CRC covers the type and the data but not the length field: hence the start 4 bytes in
    // and the 4 added to the length.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(file.data() + at + 4), length + 4);
    const size_t end = at + 8 + length;
    const uint32_t stored = uint32_t(uint8_t(file[end])) << 24 |
                            uint32_t(uint8_t(file[end + 1])) << 16 |
                            uint32_t(uint8_t(file[end + 2])) << 8 | uint8_t(file[end + 3]);
    if (stored != uint32_t(crc)) return file.substr(at + 4, 4);
    at = end + 4;
  }
  return "";
}

// gtest builds a new fixture for each test, so a `comment` set in one does not reach the next.
// Within a test it stays in force for later encodes until it is changed.
class PngEncoderTest : public ::testing::Test {
 protected:
  // The file of `image` at `depth` as `how` makes it; empty when the encoder failed.
  std::string indexed(const IndexedImage& image, int depth, PngCompression how, int threads = 1) {
    PngEncodeOptions options;
    options.compression = how;
    options.threads = threads;
    options.comment = comment;
    ByteBuffer out;
    status = img_encode_indexed_png(&image, depth, &options, &out);
    // Copied before the buffer is freed, and on failure too, so that a test can check that a
    // failed encode left nothing in it.
    std::string bytes = as_string(out);
    buffer_free(&out);
    return bytes;
  }
  std::string rgba(const Rgba& picture, PngCompression how, int threads = 1) {
    PngEncodeOptions options;
    options.compression = how;
    options.threads = threads;
    options.comment = comment;
    // Image points at mutable pixels, hence the cast. The tests' pictures are const objects, so an
    // encoder that wrote through this pointer would be undefined behaviour.
    const Image image{const_cast<uint8_t*>(picture.pixels.data()), picture.width, picture.height};
    ByteBuffer out;
    status = img_encode_rgba_png(&image, &options, &out);
    std::string bytes = as_string(out);
    buffer_free(&out);
    return bytes;
  }
  // Uses EXPECT because gtest's ASSERT macros need a function that returns void. A bad file thus
  // does not end the test here, and callers assert `read.ok` before they rely on the contents.
  PngRead read_back(const std::string& file) {
    EXPECT_EQ(wrong_crc(file), "");
    PngRead read = read_png(dir.write("out.png", file));
    // zlib checks the stream's Adler-32, which libpng's reading of the rows leaves unread.
    EXPECT_TRUE(!read.ok || !read.raw.empty()) << "the image data does not inflate whole";
    return read;
  }
  TempDir dir;
  Status status;
  // Null and "" both give a file without a zTXt chunk.
  const char* comment = nullptr;
};

struct Size {
  int width, height;
};
// The odd widths leave the last byte of a row partly filled at depths below 8: 13 pixels at depth
// 2 are 26 bits, which take 4 bytes with 6 bits of padding. The largest size has 211 * 1205 =
// 254255 bytes of RGBA rows, more than one kPieceBytes.
const Size kSizes[] = {{1, 1}, {7, 3}, {13, 1}, {1, 9}, {37, 29}, {301, 211}};

TEST_F(PngEncoderTest, IndexedImagesReadBackPixelForPixelAtEveryDepthAndCompression) {
  for (const int depth : {1, 2, 4, 8}) {
    // The palette is as full as the depth allows: 2, 4, 16 or 256 entries. Its entry 1 is
    // translucent, which is why tRNS is expected at all four depths.
    const ExactPalette palette = ramp(1 << depth == 256 ? 256 : 1 << depth);
    for (const Size size : kSizes) {
      const std::vector<uint8_t> indexes = sprite_indexes(size.width, size.height, palette.count,
                                                          uint64_t(depth * 1000 + size.width));
      const IndexedImage image{indexes.data(), size.width, size.height, &palette};
      for (const PngCompression how : kEveryCompression) {
        SCOPED_TRACE(testing::Message() << name_of(how) << ", depth " << depth << ", " << size.width
                                        << " x " << size.height);
        const PngRead read = read_back(indexed(image, depth, how));
        ASSERT_TRUE(status.ok()) << status.detail;
        ASSERT_TRUE(read.ok);
        EXPECT_EQ(read.chunk_order(), "IHDR PLTE tRNS IDAT IEND");
        EXPECT_EQ(read.width, size.width);
        EXPECT_EQ(read.height, size.height);
        EXPECT_EQ(read.bit_depth, depth);
        EXPECT_EQ(read.color_type, 3);
        EXPECT_EQ(read.interlace, 0);
        // Equal indexes show that the pixels were packed rightly; the colours below show that PLTE
        // and tRNS give an index its own entry. The colour check asserts, as one wrong entry could
        // otherwise report thousands of the 63511 pixels of the largest size.
        EXPECT_EQ(read.indexes, indexes);
        for (int y = 0; y < size.height; ++y)
          for (int x = 0; x < size.width; ++x)
            ASSERT_EQ(read.rgba.at(x, y), palette.entries[indexes[size_t(y) * size.width + x]]);
      }
    }
  }
}

TEST_F(PngEncoderTest, RgbaImagesReadBackPixelForPixelInEveryCompression) {
  for (const Size size : kSizes) {
    const Rgba picture = sprite_pixels(size.width, size.height, uint64_t(size.height));
    for (const PngCompression how : kEveryCompression) {
      SCOPED_TRACE(testing::Message()
                   << name_of(how) << ", " << size.width << " x " << size.height);
      const PngRead read = read_back(rgba(picture, how));
      ASSERT_TRUE(status.ok()) << status.detail;
      ASSERT_TRUE(read.ok);
      // The picture has at most 200 colours, which a palette could hold, yet this form must stay
      // colour type 6 without PLTE.
      EXPECT_EQ(read.chunk_order(), "IHDR IDAT IEND");
      EXPECT_EQ(read.bit_depth, 8);
      EXPECT_EQ(read.color_type, 6);
      EXPECT_EQ(read.rgba, picture);
    }
  }
}

TEST_F(PngEncoderTest, PaletteAndTransparencyHoldEveryEntryInOrder) {
  struct PaletteCase {
    const char* name;
    std::vector<uint32_t> entries;
    std::string plte, trns;  // trns "" for no chunk
  };
  // The lengths 12 and 3 are needed because the expected bytes contain zeros; without the 12 the
  // PLTE string would end after its third byte. The alphas 255, 0, 128 and 255 give three bytes of
  // tRNS, as PNG takes entries beyond its end as opaque.
  const std::vector<PaletteCase> cases = {
      {"opaque: no tRNS", {pack(1, 2, 3, 255), pack(4, 5, 6, 255)}, "\1\2\3\4\5\6", ""},
      {"alphas up to the last below 255",
       {pack(1, 2, 3, 255), pack(0, 0, 0, 0), pack(7, 8, 9, 128), pack(4, 5, 6, 255)},
       std::string("\1\2\3\0\0\0\7\x08\x09\4\5\6", 12),
       std::string("\xff\0\x80", 3)},
  };
  for (const PaletteCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExactPalette palette{};
    for (const uint32_t entry : c.entries) palette.entries[palette.count++] = entry;
    // Both palettes hold entries 0 and 1. Entries 2 and 3 of the second go unused and must be
    // written all the same.
    const std::vector<uint8_t> indexes = {0, 1, 1, 0};
    const IndexedImage image{indexes.data(), 2, 2, &palette};
    const PngRead read = read_back(indexed(image, 2, PngCompression::kZlib9));
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.chunk("PLTE"), c.plte);
    EXPECT_EQ(read.chunk("tRNS"), c.trns);
    EXPECT_EQ(read.chunk_order(),
              c.trns.empty() ? "IHDR PLTE IDAT IEND" : "IHDR PLTE tRNS IDAT IEND");
  }
}

TEST_F(PngEncoderTest, CommentGoesIntoZtxtBeforeTheImageData) {
  comment = "made by the tests\nsecond line";
  const Rgba picture = sprite_pixels(5, 4, 1);
  for (const PngCompression how : kEveryCompression) {
    SCOPED_TRACE(name_of(how));
    const PngRead read = read_back(rgba(picture, how));
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.chunk_order(), "IHDR zTXt IDAT IEND");
    const std::string ztxt = read.chunk("zTXt");
    // The first 9 bytes are the 7 letters of the keyword, its terminating zero and the compression
    // method 0; the zlib stream follows.
    ASSERT_GT(ztxt.size(), 9u);
    EXPECT_EQ(ztxt.substr(0, 9), std::string("Comment\0\0", 9));
    EXPECT_EQ(zlib_inflate(ztxt.substr(9)), comment);
  }
  comment = "";
  EXPECT_EQ(read_back(rgba(picture, PngCompression::kZlib9)).chunk_order(), "IHDR IDAT IEND");
}

// The check of the CRCs above catches a wrong one, on any chunk.
TEST_F(PngEncoderTest, AWrongCrcIsCaught) {
  // Without a comment there would be no zTXt chunk, the ancillary kind whose bad CRC libpng lets
  // pass with a warning.
  comment = "x";
  std::string file = rgba(sprite_pixels(3, 3, 2), PngCompression::kZlib9);
  ASSERT_EQ(wrong_crc(file), "");
  // find gives the place of IDAT's type; the 4 bytes before it are its length, and the byte before
  // those ends the previous chunk.
  const size_t ztxt_end = file.find("IDAT") - 4 - 1;  // the last byte of zTXt's CRC
  file[ztxt_end] = char(file[ztxt_end] ^ 1);
  EXPECT_EQ(wrong_crc(file), "zTXt");
}

// The rows' zlib stream at level 9 is the one libpng makes with the same settings, small
// images (whose header says a smaller window) and large alike.
TEST_F(PngEncoderTest, Zlib9MakesLibpngsImageData) {
  for (const Size size : {Size{1, 1}, Size{20, 20}, Size{64, 64}, Size{301, 211}}) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    const Rgba picture = sprite_pixels(size.width, size.height, 5);
    const std::string ours = idat_stream(read_back(rgba(picture, PngCompression::kZlib9)));
    const Image image{const_cast<uint8_t*>(picture.pixels.data()), picture.width, picture.height};
    PngOptions options;
    options.indexed = false;
    // Without this the writer leaves the file empty for an invisible picture; with it the
    // comparison does not hang on which colours the seed draws.
    options.write_empty = true;
    std::FILE* file = std::fopen(dir.path("libpng.png").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(img_write_png(file, &image, &options).ok());
    // Closed before it is read, since the last bytes may still sit in the stream's buffer.
    std::fclose(file);
    EXPECT_TRUE(ours == idat_stream(read_png(dir.path("libpng.png"))));
  }
}

// The same for indexed images at a bit depth below 8, whose rows libpng packs itself.
TEST_F(PngEncoderTest, Zlib9MakesLibpngsIndexedImageData) {
  const ExactPalette palette = ramp(16);
  // Both widths are odd, so a row ends in half a byte at depth 4: 3 pixels take 2 bytes. The
  // streams can match only if the padding bits agree too.
  for (const Size size : {Size{3, 1}, Size{301, 211}}) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    const std::vector<uint8_t> indexes = sprite_indexes(size.width, size.height, 16, 8);
    const IndexedImage image{indexes.data(), size.width, size.height, &palette};
    const std::string ours = idat_stream(read_back(indexed(image, 4, PngCompression::kZlib9)));
    IndexedPngOptions options;
    options.bit_depth = 4;
    std::FILE* file = std::fopen(dir.path("libpng.png").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(img_write_indexed_png(file, &image, &options).ok());
    std::fclose(file);
    EXPECT_TRUE(ours == idat_stream(read_png(dir.path("libpng.png"))));
  }
}

// A sheet of many pieces: the same bytes on 1, 2 and 7 threads, and the rows they hold.
TEST_F(PngEncoderTest, PiecesMakeTheSameBytesOnAnyNumberOfThreads) {
  const Rgba picture = sprite_pixels(613, 401, 9);  // 983 KiB of rows: 8 pieces
  // The 1 is the filter byte of a row. 401 * 2453 = 983653 bytes must exceed seven pieces, so that
  // there are more pieces than the 7 threads used below; a larger kPieceBytes would stop the test
  // here.
  ASSERT_GT(size_t(401) * (613 * 4 + 1), 7 * kPieceBytes);
  const std::string one = rgba(picture, PngCompression::kPieces, 1);
  ASSERT_TRUE(status.ok());
  EXPECT_TRUE(rgba(picture, PngCompression::kPieces, 2) == one);
  EXPECT_TRUE(rgba(picture, PngCompression::kPieces, 7) == one);
  const PngRead read = read_back(one);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.rgba, picture);
  // Within a few tenths of a percent of one stream: each piece sees the 32 KiB before it.
  const std::string whole = rgba(picture, PngCompression::kZlib9);
  // The bound of 1% is looser than the expected loss, so that small changes in the split do not
  // break the test.
  EXPECT_LT(double(one.size()), double(whole.size()) * 1.01);
}

// Images compressed side by side under one limit, each on more threads than the limit has
// counts, make the bytes each makes alone; a count not given back would hang here.
TEST_F(PngEncoderTest, ImagesSharingAPieceLimitMakeTheirOwnBytes) {
  // The second picture has 300 * 2001 = 600300 bytes of rows, so both are cut into several pieces
  // and compete for the limit.
  const Rgba pictures[] = {sprite_pixels(613, 401, 9), sprite_pixels(500, 300, 2)};
  const std::string alone[] = {rgba(pictures[0], PngCompression::kPieces),
                               rgba(pictures[1], PngCompression::kPieces)};
  for (int counts : {1, 3}) {
    PngPieceLimit limit(counts);
    std::string made[2];
    // Does not use the fixture's rgba(), which writes `status` and would race between the two
    // threads. Each call touches its own element of `made`, which stays empty on failure and then
    // fails the comparison.
    const auto encode = [&](int k) {
      PngEncodeOptions options;
      options.compression = PngCompression::kPieces;
      options.threads = 7;
      options.piece_limit = &limit;
      const Image image{const_cast<uint8_t*>(pictures[k].pixels.data()), pictures[k].width,
                        pictures[k].height};
      ByteBuffer out;
      if (img_encode_rgba_png(&image, &options, &out).ok()) made[k] = as_string(out);
      buffer_free(&out);
    };
    std::thread other(encode, 1);
    encode(0);
    // Joined before `made` is read and before `limit`, which the other thread uses, goes out of
    // scope.
    other.join();
    EXPECT_TRUE(made[0] == alone[0]) << counts;
    EXPECT_TRUE(made[1] == alone[1]) << counts;
  }
}

// Image data that fits one piece is one stream: the bytes of kZlib9.
TEST_F(PngEncoderTest, OnePieceIsTheWholeStream) {
  // The rows are 50 * 401 = 20050 bytes, well within one piece, so the 3 threads asked for must
  // make no difference.
  const Rgba picture = sprite_pixels(100, 50, 4);
  EXPECT_TRUE(rgba(picture, PngCompression::kPieces, 3) == rgba(picture, PngCompression::kZlib9));
}

// The cases also fix the order of the checks: an empty palette is reported as such, although index
// 0 is beyond it too. In the last case index 4 at pixel 1 passes as the last of 5 entries, and
// index 5 at pixel 2 is the first refused.
TEST_F(PngEncoderTest, RefusesWhatAnIndexedFileCannotHold) {
  struct RefusalCase {
    int depth, palette_count;
    std::vector<uint8_t> indexes;
    std::string detail;
  };
  const std::vector<RefusalCase> cases = {
      {3, 4, {0, 1, 2, 3}, "bit depth 3 is none of 1, 2, 4 and 8"},
      {1, 3, {0, 1, 2, 0}, "a palette of 3 entries at bit depth 1"},
      {8, 0, {0, 0, 0, 0}, "a palette of 0 entries at bit depth 8"},
      {4, 5, {0, 4, 5, 1}, "index 5 at pixel 2 is beyond the palette's 5 entries"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.detail);
    const ExactPalette palette = ramp(c.palette_count);
    const IndexedImage image{c.indexes.data(), 2, 2, &palette};
    EXPECT_EQ(indexed(image, c.depth, PngCompression::kPieces), "");
    EXPECT_EQ(status.kind, StatusKind::kBadInput);
    EXPECT_EQ(status.detail, c.detail);
  }
}

// Every allocation in turn fails: each gives kNoMemory and nothing, until the write has all
// it needs.
TEST_F(PngEncoderTest, RunningOutOfMemoryAnywhereIsKNoMemory) {
  comment = "a comment";
  const Rgba picture = sprite_pixels(300, 300, 3);  // 352 KiB: three pieces
  for (const PngCompression how : kEveryCompression) {
    SCOPED_TRACE(name_of(how));
    const std::string expected = rgba(picture, how, 2);
    int failures_seen = 0;
    // n is the number of allocations that succeed before one fails, so the loop moves the failure
    // one allocation further each time.
    for (long n = 0;; ++n) {
      const long failures = mem_failure_count();
      mem_fail_after(n);
      const std::string bytes = rgba(picture, how, 2);
      mem_fail_after(-1);
      // An unchanged failure count means the encode finished before reaching allocation n, so all
      // of them have had their turn. That run must give the ordinary file, which also shows that
      // the earlier failures left no lasting harm.
      if (mem_failure_count() == failures) {
        EXPECT_TRUE(status.ok());
        EXPECT_TRUE(bytes == expected);
        break;
      }
      ++failures_seen;
      EXPECT_EQ(status.kind, StatusKind::kNoMemory) << "allocation " << n;
      EXPECT_TRUE(bytes.empty()) << "allocation " << n;
    }
    // Guards the loop itself: if the failures did not take effect, it would end at n = 0 having
    // tested nothing.
    EXPECT_GE(failures_seen, 3);
  }
}

// The same for the quantised form and the index image, where a failure may also be met by a
// slower way to the same file (the quantiser's index, which pal_color stands in for).
TEST_F(PngEncoderTest, RunningOutOfMemoryInTheOtherFormsIsKNoMemoryOrTheSameFile) {
  comment = "a comment";
  const Rgba picture = sprite_pixels(300, 300, 3);
  const Image image{const_cast<uint8_t*>(picture.pixels.data()), picture.width, picture.height};
  const ExactPalette palette = ramp(200);
  const std::vector<uint8_t> indexes = sprite_indexes(300, 300, 200, 6);
  const IndexedImage index_image{indexes.data(), 300, 300, &palette};
  // Lambdas without captures convert to function pointers, so one table can hold both encoders;
  // each ignores the image it does not take.
  const struct {
    const char* name;
    Status (*encode)(const Image*, const IndexedImage*, const PngEncodeOptions*, ByteBuffer*);
  } forms[] = {
      {"quantised", [](const Image* rgba, const IndexedImage*, const PngEncodeOptions* o,
                       ByteBuffer* out) { return img_encode_quantised_png(rgba, o, out); }},
      {"index image", [](const Image*, const IndexedImage* indexed, const PngEncodeOptions* o,
                         ByteBuffer* out) { return img_encode_index_image_png(indexed, o, out); }},
  };
  for (const auto& form : forms) {
    for (const PngCompression how : kEveryCompression) {
      SCOPED_TRACE(testing::Message() << form.name << ", " << name_of(how));
      PngEncodeOptions options;
      options.compression = how;
      options.threads = 2;
      options.comment = comment;
      const auto encode = [&](Status* result) {
        ByteBuffer out;
        *result = form.encode(&image, &index_image, &options, &out);
        std::string bytes = as_string(out);
        buffer_free(&out);
        return bytes;
      };
      Status result;
      const std::string expected = encode(&result);
      ASSERT_TRUE(result.ok());
      int failures_seen = 0;
      for (long n = 0;; ++n) {
        const long failures = mem_failure_count();
        mem_fail_after(n);
        const std::string bytes = encode(&result);
        mem_fail_after(-1);
        if (mem_failure_count() == failures) {
          EXPECT_TRUE(result.ok());
          EXPECT_TRUE(bytes == expected);
          break;
        }
        // The failed allocation was got round by the slower way, which must give the same bytes.
        // Such a round is not counted as a failure, and the loop goes on to the next allocation.
        if (result.ok()) {
          EXPECT_TRUE(bytes == expected) << "allocation " << n;
          continue;
        }
        ++failures_seen;
        EXPECT_EQ(result.kind, StatusKind::kNoMemory) << "allocation " << n;
        EXPECT_TRUE(bytes.empty()) << "allocation " << n;
      }
      EXPECT_GE(failures_seen, 3);
    }
  }
}

}  // namespace
