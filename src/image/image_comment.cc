// The capture of the "Comment" text of PNG inputs: our own walk over the chunks, and the
// inflation of the zTXt text.
#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "base/byte_span.h"
#include "base/memory.h"
#include "image/image_loader.h"

namespace {

constexpr size_t kFirstTextBuffer = 4096;

char* empty_text() {
  char* text = static_cast<char*>(mem_alloc(1));
  if (text) text[0] = '\0';
  return text;
}

// The two zlib header bytes: deflate, a valid check value, no preset dictionary.
bool zlib_header_ok(const uint8_t* data, size_t size) {
  if (size < 3) return false;  // the header and at least one byte of data
  unsigned cmf = data[0], flg = data[1];
  return (cmf & 0x0f) == 8 && (cmf << 8 | flg) % 31 == 0 && (flg & 0x20) == 0;
}

// Inflates the deflate data after the zlib header into a growing buffer. A raw inflate ends at
// the final block, so the Adler-32 trailer may be missing or wrong, and it reports data that
// is cut short. Returns the text, or null when it does not inflate or is too long.
char* inflate_text(const uint8_t* data, size_t size) {
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return nullptr;
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = static_cast<uInt>(size);
  // Room for one byte past the cap, so that a text of exactly the cap can still show its end.
  const size_t limit = kMaxCommentBytes + 1;
  char* text = nullptr;
  size_t capacity = 0;
  int status = Z_OK;
  while (status == Z_OK) {
    if (stream.avail_out == 0) {
      if (capacity == limit) break;  // longer than the cap
      size_t grown = capacity ? capacity * 2 : kFirstTextBuffer;
      if (grown > limit) grown = limit;
      char* bigger = static_cast<char*>(mem_realloc(text, grown));
      if (!bigger) break;
      text = bigger;
      stream.next_out = reinterpret_cast<Bytef*>(text + capacity);
      stream.avail_out = static_cast<uInt>(grown - capacity);
      capacity = grown;
    }
    status = inflate(&stream, Z_NO_FLUSH);
  }
  size_t length = stream.total_out;
  inflateEnd(&stream);
  if (status != Z_STREAM_END || length > kMaxCommentBytes) {
    std::free(text);
    return nullptr;
  }
  char* fitted = static_cast<char*>(mem_realloc(text, length + 1));
  if (!fitted) fitted = text;  // shrinking cannot lose the text; keep the larger block
  fitted[length] = '\0';
  return fitted;
}

char* inflate_comment(const uint8_t* data, size_t size) {
  char* text = zlib_header_ok(data, size) ? inflate_text(data + 2, size - 2) : nullptr;
  return text ? text : empty_text();
}

}  // namespace

char* img_comment(const uint8_t* bytes, size_t size) {
  static const uint8_t kKeyword[8] = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
  char* text = nullptr;
  size_t pos = 8;
  while (pos <= size && size - pos >= 8) {
    uint32_t length = read_be32(bytes + pos);
    const uint8_t* type = bytes + pos + 4;
    if (std::memcmp(type, "IEND", 4) == 0) break;
    pos += 8;
    if (size - pos < uint64_t{length} + 4) break;
    const uint8_t* chunk = bytes + pos;
    if (std::memcmp(type, "zTXt", 4) == 0 && length >= 8 && std::memcmp(chunk, kKeyword, 8) == 0) {
      std::free(text);
      // After the keyword and its zero come the method byte (not examined) and the text.
      text = length > 9 ? inflate_comment(chunk + 9, length - 9) : inflate_comment(chunk, 0);
    }
    pos += length + size_t{4};
  }
  return text;
}
