#include "image/gif_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/image_fixtures.h"

namespace {

int64_t frames_of(const std::string& file) {
  return img_gif_frame_count(reinterpret_cast<const uint8_t*>(file.data()), file.size());
}

std::vector<int32_t> delays_of(const std::string& file) {
  return img_gif_frame_delays(reinterpret_cast<const uint8_t*>(file.data()), file.size());
}

GifFrame frame(int w, int h, int delay = 10) {
  GifFrame f;
  f.w = w, f.h = h;
  f.indexes.assign(size_t(w * h), 1);
  f.delay = delay;
  return f;
}

// Where gif_file's files have their first block, after the header and the 256-entry colour
// table, and their first image descriptor when the first frame has a control extension.
constexpr size_t kFirstBlock = 13 + 256 * 3;
constexpr size_t kFirstDescriptor = kFirstBlock + 8;

// `file` with `bytes` put in at `at`.
std::string inserted(const std::string& file, size_t at, const std::string& bytes) {
  return file.substr(0, at) + bytes + file.substr(at);
}

// A graphic control extension whose first sub-block declares `size` bytes, `delay` in its
// second and third.
std::string control(int delay, char size = 4) {
  std::string block = {'\x21', '\xf9', size, 0, char(delay & 255), char(delay >> 8)};
  block.append(size > 3 ? size_t(size) - 3 : 0, '\0');
  return block + '\0';
}

TEST(GifFrames, CountsTheImageDescriptors) {
  struct Case {
    const char* name;
    std::string file;
    int64_t frames;
  };
  const std::string three = gif_file(4, 4, {0xff0000}, {frame(4, 4), frame(2, 2), frame(4, 1)});
  const Case cases[] = {
      {"one frame", gif_file(4, 4, {0xff0000}, {frame(4, 4)}), 1},
      {"three frames, extensions between", three, 3},
      {"a local colour table", gif_file_local_table(3, 2, {0x00ff00}, {1, 1, 1, 1, 1, 1}), 1},
      {"cut in the third frame's data", three.substr(0, three.size() - 6), 3},
      {"cut in the third descriptor", three.substr(0, three.rfind('\x2c') + 4), 2},
      {"no trailer", three.substr(0, three.size() - 1), 3},
      {"only the header", three.substr(0, 13), 0},
      {"cut in the header", three.substr(0, 12), 0},
      {"not a GIF", "\x89PNG\r\n\x1a\n" + std::string(40, '\0'), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(frames_of(c.file), c.frames) << c.name;
}

TEST(GifFrames, AFewBytesCanClaimManyLargeFrames) {
  // A canvas of 4096 x 4096 and 300 descriptors of a one-pixel image each: what a caller must
  // refuse before the decoder stacks 300 canvases.
  std::string file = "GIF89a" + std::string("\x00\x10\x00\x10\x00\x00\x00", 7);
  for (int i = 0; i < 300; ++i)
    file += std::string("\x2c\0\0\0\0\x01\0\x01\0\0\x02\x02\x4c\x01\0", 15);
  file += "\x3b";
  EXPECT_EQ(frames_of(file), 300);
}

TEST(GifFrames, DelaysOnePerDescriptorFromTheControlExtensionBeforeIt) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<int32_t> delays;
  };
  const std::string three =
      gif_file(4, 4, {0xff0000}, {frame(4, 4, 10), frame(2, 2, 0), frame(4, 1, 65535)});
  const std::string unmarked = gif_file(2, 2, {0xff0000}, {frame(2, 2, 7), frame(2, 2, -1)});
  const std::string comment("\x21\xfe\x02hi\0", 6);
  const Case cases[] = {
      {"one frame", gif_file(4, 4, {0xff0000}, {frame(4, 4, 25)}), {25}},
      {"three frames, the last the largest delay", three, {10, 0, 65535}},
      {"a frame without a control extension takes none from before", unmarked, {7, 0}},
      {"no control extension at all",
       gif_file_local_table(3, 2, {0x00ff00}, {1, 1, 1, 1, 1, 1}),
       {0}},
      {"of two control extensions, the last",
       inserted(three, kFirstDescriptor, control(33)),
       {33, 0, 65535}},
      {"one of another size gives none",
       inserted(gif_file(2, 2, {0}, {frame(2, 2, -1)}), kFirstBlock, control(40, 5)),
       {0}},
      {"nor replaces the one before",
       inserted(three, kFirstDescriptor, control(40, 3)),
       {10, 0, 65535}},
      {"a comment between", inserted(three, kFirstDescriptor, comment), {10, 0, 65535}},
      {"cut in the third frame's data", three.substr(0, three.size() - 6), {10, 0, 65535}},
      {"cut in the third descriptor", three.substr(0, three.rfind('\x2c') + 4), {10, 0}},
      {"cut in a control extension", three.substr(0, kFirstBlock + 4), {}},
      {"only the header", three.substr(0, 13), {}},
      {"not a GIF", "\x89PNG\r\n\x1a\n" + std::string(40, '\0'), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(delays_of(c.file), c.delays) << c.name;
    EXPECT_EQ(int64_t(delays_of(c.file).size()), frames_of(c.file)) << c.name;
  }
}

TEST(GifFrames, DelaysNeverReadPastTheData) {
  // Every cut of a file, read from a buffer of exactly its size (which AddressSanitizer
  // guards), gives the first delays of the whole file's.
  const std::string whole =
      gif_file(3, 3, {0xff0000, 0x00ff00}, {frame(3, 3, 5), frame(1, 1, 300), frame(3, 2, 2)});
  const std::vector<int32_t> all = delays_of(whole);
  ASSERT_EQ(all, (std::vector<int32_t>{5, 300, 2}));
  for (size_t size = 0; size <= whole.size(); ++size) {
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(size));
    const std::vector<int32_t> got = img_gif_frame_delays(cut.data(), cut.size());
    ASSERT_LE(got.size(), all.size()) << size;
    EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin())) << size;
  }
}

}  // namespace
