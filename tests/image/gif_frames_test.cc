#include "image/gif_frames.h"

#include <gtest/gtest.h>

#include <string>

#include "support/image_fixtures.h"

namespace {

int64_t frames_of(const std::string& file) {
  return img_gif_frame_count(reinterpret_cast<const uint8_t*>(file.data()), file.size());
}

GifFrame frame(int w, int h) {
  GifFrame f;
  f.w = w, f.h = h;
  f.indexes.assign(size_t(w * h), 1);
  return f;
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

}  // namespace
