#include "image/gif_frames.h"

#include <cstring>

namespace {

// A read position that stops at the end of the data.
struct Cursor {
  const uint8_t* data;
  size_t size;
  size_t at;

  bool has(size_t n) const { return n <= size - at; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
  bool skip(size_t n) {
    if (!has(n)) return false;
    at += n;
    return true;
  }
};

// The size of the colour table that a packed-fields byte announces (0 for none).
size_t color_table_bytes(uint8_t flags) {
  return flags & 0x80 ? size_t{3} << ((flags & 0x07) + 1) : 0;
}

// Skips the data sub-blocks up to and including their zero terminator.
bool skip_sub_blocks(Cursor& c) {
  for (;;) {
    if (!c.has(1)) return false;
    const uint8_t length = c.byte();
    if (length == 0) return true;
    if (!c.skip(length)) return false;
  }
}

// The delay that the graphic control extension whose sub-blocks start at c.at announces, or
// -1 when its first sub-block is not the standard 4 bytes (flags, delay, transparent index).
int32_t control_delay(const Cursor& c) {
  if (!c.has(4) || c.data[c.at] != 4) return -1;
  return int32_t(c.data[c.at + 2]) | int32_t(c.data[c.at + 3]) << 8;
}

// Walks the blocks of the GIF in `data` up to the trailer, the end of the data or bytes that
// are no block, calling on_delay with each graphic control extension's delay and on_frame for
// each image descriptor whose fields are all there; nothing for data that is not a GIF.
template <typename OnDelay, typename OnFrame>
void walk_blocks(const uint8_t* data, size_t size, OnDelay on_delay, OnFrame on_frame) {
  if (size < 13 || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0)) {
    return;
  }
  Cursor c{data, size, 13};
  if (!c.skip(color_table_bytes(data[10]))) return;
  while (c.has(1)) {
    const uint8_t introducer = c.byte();
    if (introducer == 0x2c) {  // an image descriptor: a frame
      if (!c.has(9)) break;
      on_frame();
      c.skip(8);
      if (!c.skip(color_table_bytes(c.byte()) + 1)) break;  // its table, the LZW code size
      if (!skip_sub_blocks(c)) break;
    } else if (introducer == 0x21) {  // an extension: its label, then sub-blocks
      if (!c.has(1)) break;
      const uint8_t label = c.byte();
      const int32_t delay = label == 0xf9 ? control_delay(c) : -1;
      if (delay >= 0) on_delay(delay);
      if (!skip_sub_blocks(c)) break;
    } else {
      break;  // the trailer, or bytes that are no block
    }
  }
}

}  // namespace

int64_t img_gif_frame_count(const uint8_t* data, size_t size) {
  int64_t frames = 0;
  walk_blocks(
      data, size, [](int32_t) {}, [&] { ++frames; });
  return frames;
}

std::vector<int32_t> img_gif_frame_delays(const uint8_t* data, size_t size) {
  std::vector<int32_t> delays;
  int32_t pending = 0;  // the delay of the control extension since the last descriptor
  walk_blocks(
      data, size, [&](int32_t delay) { pending = delay; },
      [&] {
        delays.push_back(pending);
        pending = 0;
      });
  return delays;
}
