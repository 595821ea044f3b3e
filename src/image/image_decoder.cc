#include "image/image_decoder.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/image.h"
#include "base/memory.h"
#include "image/decoder_checks.h"

// The decoder allocates through our allocator (so that tests can make it run out of memory)
// and its buffers are released with free like ours.

namespace {
// What the allocator wrapper knows about the decoding call in progress on this thread; each
// call sets it up and reads it back (DecoderCall), so that calls on other threads never see
// it.
struct DecoderState {
  // Set while a file that may reach the decoder's TGA reader is decoded: that reader leaves
  // the rest of an image unwritten when the file is shorter than its header says, so its
  // buffers are zeroed and it hands over zeros rather than whatever the heap held.
  bool zero_buffers = false;
  // Set when one of the call's allocations failed: the decoder then gives up as it does on a
  // bad file, and this is how the two are told apart.
  bool out_of_memory = false;
};
thread_local DecoderState decoder_state;

void* noted(void* block) {
  if (!block) decoder_state.out_of_memory = true;
  return block;
}

void* decoder_alloc(size_t size) {
  return noted(decoder_state.zero_buffers ? mem_calloc(1, size) : mem_alloc(size));
}

void* decoder_realloc(void* block, size_t size) {
  return noted(mem_realloc(block, size));
}

// One decoding call's view of the thread's state: fresh when it starts, cleared when it ends.
class DecoderCall {
 public:
  DecoderCall() { decoder_state = DecoderState{}; }
  ~DecoderCall() { decoder_state = DecoderState{}; }
  DecoderCall(const DecoderCall&) = delete;
  DecoderCall& operator=(const DecoderCall&) = delete;
  void zero_buffers(bool zero) { decoder_state.zero_buffers = zero; }
  // The failure of a call that produced no image.
  static Status failure() {
    return decoder_state.out_of_memory ? status_no_memory()
                                       : status_bad_input({}, "not an image this program reads");
  }
};
}  // namespace

#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_NO_STDIO
#define STBI_NO_FAILURE_STRINGS
#define STBI_MALLOC(size) decoder_alloc(size)
#define STBI_REALLOC(block, size) decoder_realloc(block, size)
#define STBI_FREE(block) std::free(block)

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

// The decoder takes its input length as an int.
bool fits_decoder(size_t size) {
  return size > 0 && size <= INT_MAX;
}

// The checks that keep the decoder's readers, header readers included, safe on this file.
bool decoder_safe(const uint8_t* data, size_t size) {
  return fits_decoder(size) && decoder_checks_pass(data, size);
}

// img_declared_size for a file that passed decoder_safe. Some headers hold signed sizes (a
// BMP stored top down gives a negative height): the size is their magnitude.
bool header_size(const uint8_t* data, size_t size, int32_t* width, int32_t* height) {
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &channels)) return false;
  const int64_t wide_w = w < 0 ? -int64_t{w} : w, wide_h = h < 0 ? -int64_t{h} : h;
  *width = wide_w > INT32_MAX ? INT32_MAX : int32_t(wide_w);
  *height = wide_h > INT32_MAX ? INT32_MAX : int32_t(wide_h);
  return true;
}

// A header that asks for a canvas beyond the program's size limit is refused before the
// decoder allocates for it. Where the decoder cannot tell the size, decoding decides. For a
// file that passed decoder_safe.
bool declared_size_ok(const uint8_t* data, size_t size) {
  int32_t w = 0, h = 0;
  return !header_size(data, size, &w, &h) || image_size_ok(w, h);
}

}  // namespace

bool img_declared_size(const uint8_t* data, size_t size, int32_t* width, int32_t* height) {
  *width = *height = 0;
  return decoder_safe(data, size) && header_size(data, size, width, height);
}

Status img_decode(const uint8_t* data, size_t size, Image* out) {
  *out = Image{};
  DecoderCall call;
  if (!decoder_safe(data, size)) return DecoderCall::failure();
  std::vector<uint8_t> cleaned;
  if (png_drop_empty_data_chunks(data, size, &cleaned)) {
    data = cleaned.data();
    size = cleaned.size();
  }
  if (!declared_size_ok(data, size)) return DecoderCall::failure();
  stbi__context probe;
  stbi__start_mem(&probe, data, static_cast<int>(size));
  call.zero_buffers(stbi__tga_test(&probe));
  int w = 0, h = 0, channels = 0;
  uint8_t* pixels = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 4);
  if (!pixels) return DecoderCall::failure();
  *out = Image{pixels, w, h};
  return status_ok();
}

namespace {

// The decoder's own all-frames loop hands its frame routine a "two frames back" pointer that
// lies before its buffer, so a later frame that restores to the previous one reads outside
// it. This loop drives the same frame routine with the right pointer: the canvas after the
// frame before the previous one, which is what restoring the previous frame returns to.
struct GifStack {
  stbi__gif* gif = nullptr;
  uint8_t* frames = nullptr;
  int64_t count = 0;
  int64_t capacity = 0;  // frames the buffer has room for
  int64_t frame_bytes = 0;

  ~GifStack() {
    if (gif) {
      std::free(gif->out);
      std::free(gif->history);
      std::free(gif->background);
      std::free(gif);
    }
    std::free(frames);
  }

  // Appends the canvas as the next frame; false when the stack cannot grow.
  bool push(const uint8_t* canvas) {
    int64_t frame_height = gif->h;
    if ((count + 1) * frame_height > INT32_MAX) return false;
    if (!image_size_ok(gif->w, (count + 1) * frame_height)) return false;
    if (count == capacity) {
      int64_t room = capacity ? capacity * 2 : 4;
      if (room * frame_height > INT32_MAX || !image_size_ok(gif->w, room * frame_height)) {
        room = count + 1;
      }
      void* grown = decoder_realloc(frames, static_cast<size_t>(room * frame_bytes));
      if (!grown) return false;
      frames = static_cast<uint8_t*>(grown);
      capacity = room;
    }
    std::memcpy(frames + count * frame_bytes, canvas, static_cast<size_t>(frame_bytes));
    ++count;
    return true;
  }

  const uint8_t* two_back() const {
    return count >= 2 ? frames + (count - 2) * frame_bytes : nullptr;
  }
};

}  // namespace

Status img_decode_gif(const uint8_t* data, size_t size, Image* out) {
  *out = Image{};
  DecoderCall call;
  if (!decoder_safe(data, size) || !declared_size_ok(data, size)) return DecoderCall::failure();
  stbi__context context;
  stbi__start_mem(&context, data, static_cast<int>(size));
  GifStack stack;
  stack.gif = static_cast<stbi__gif*>(decoder_alloc(sizeof(stbi__gif)));
  if (!stack.gif) return DecoderCall::failure();
  std::memset(stack.gif, 0, sizeof(stbi__gif));
  for (;;) {
    int channels = 0;
    uint8_t* canvas = stbi__gif_load_next(&context, stack.gif, &channels, 4,
                                          const_cast<uint8_t*>(stack.two_back()));
    // The frame routine returns the context itself at the end of the stream, null on an
    // error; either ends the frames, and those decoded so far are the image.
    if (!canvas || canvas == reinterpret_cast<uint8_t*>(&context)) break;
    stack.frame_bytes = int64_t{stack.gif->w} * stack.gif->h * 4;
    if (!stack.push(canvas)) return DecoderCall::failure();
  }
  if (stack.count == 0 || stack.gif->w <= 0 || stack.gif->h <= 0) return DecoderCall::failure();
  *out = Image{stack.frames, stack.gif->w, static_cast<int32_t>(stack.gif->h * stack.count)};
  stack.frames = nullptr;
  return status_ok();
}
