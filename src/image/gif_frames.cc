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

}  // namespace

int64_t img_gif_frame_count(const uint8_t* data, size_t size) {
  if (size < 13 || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0)) {
    return 0;
  }
  Cursor c{data, size, 13};
  if (!c.skip(color_table_bytes(data[10]))) return 0;
  int64_t frames = 0;
  while (c.has(1)) {
    const uint8_t introducer = c.byte();
    if (introducer == 0x2c) {  // an image descriptor: a frame
      if (!c.has(9)) break;
      ++frames;
      c.skip(8);
      if (!c.skip(color_table_bytes(c.byte()) + 1)) break;  // its table, the LZW code size
      if (!skip_sub_blocks(c)) break;
    } else if (introducer == 0x21) {  // an extension: its label, then sub-blocks
      if (!c.skip(1) || !skip_sub_blocks(c)) break;
    } else {
      break;  // the trailer, or bytes that are no block
    }
  }
  return frames;
}
