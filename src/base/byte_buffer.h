// A growable run of bytes on the C heap, for writers that make a whole file in memory before
// it goes to disk. Running out of memory is remembered rather than thrown: the writer goes on
// and asks once at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/memory.h"

struct ByteBuffer {
  uint8_t* data = nullptr;
  size_t size = 0;
  size_t capacity = 0;
  bool out_of_memory = false;  ///< an append failed; the bytes after it are missing
};

/// Makes room for `length` more bytes, so that appends up to them do not grow the buffer
/// again; on failure sets out_of_memory and keeps the bytes already there.
inline void buffer_reserve(ByteBuffer* b, size_t length) {
  if (b->out_of_memory) return;
  if (length > b->capacity - b->size) {
    size_t grown = b->capacity < 4096 ? 4096 : b->capacity;
    while (grown - b->size < length) {
      if (grown > SIZE_MAX / 2) {
        b->out_of_memory = true;
        return;
      }
      grown *= 2;
    }
    auto* data = static_cast<uint8_t*>(mem_realloc(b->data, grown));
    if (!data) {
      b->out_of_memory = true;
      return;
    }
    b->data = data;
    b->capacity = grown;
  }
}

/// Appends `length` bytes, growing the buffer; on failure sets out_of_memory and keeps the
/// bytes already there.
inline void buffer_append(ByteBuffer* b, const void* bytes, size_t length) {
  if (b->out_of_memory || length == 0) return;
  buffer_reserve(b, length);
  if (b->out_of_memory) return;
  std::memcpy(b->data + b->size, bytes, length);
  b->size += length;
}

inline void buffer_append(ByteBuffer* b, std::string_view text) {
  buffer_append(b, text.data(), text.size());
}

/// Releases the bytes and leaves the buffer empty.
inline void buffer_free(ByteBuffer* b) {
  std::free(b->data);
  *b = ByteBuffer{};
}
