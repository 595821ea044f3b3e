#include "image/image_loader.h"

#include <cstdlib>
#include <cstring>

#include "base/file_io.h"
#include "base/image.h"
#include "image/image_decoder.h"
#include "base/memory.h"
#include "tavrolin/run_state.h"

namespace {

bool starts_with(const uint8_t* data, size_t size, const char* magic, size_t length) {
  return size >= length && std::memcmp(data, magic, length) == 0;
}

bool is_gif(const uint8_t* data, size_t size) {
  return starts_with(data, size, "GIF87a", 6) || starts_with(data, size, "GIF89a", 6);
}

bool is_png(const uint8_t* data, size_t size) {
  return starts_with(data, size, "\x89PNG\r\n\x1a\n", 8);
}

// The first captured text of the run becomes the input comment; later ones are dropped.
void hand_off_comment(char* text) {
  if (!text) return;
  if (g_run.input_comment) {
    std::free(text);
  } else {
    g_run.input_comment = text;
  }
}

}  // namespace

uint8_t* img_load(const char* path, int32_t* width, int32_t* height) {
  *width = *height = 0;
  size_t size = 0;
  HeapPtr<uint8_t> data(file_read_all(path, &size));
  if (!data) return nullptr;
  int32_t w = 0, h = 0;
  uint8_t* pixels = is_gif(data.get(), size) ? img_decode_gif(data.get(), size, &w, &h)
                                             : img_decode(data.get(), size, &w, &h);
  // The rest of the program relies on width * height * 4 staying below 2^31.
  if (!pixels || !image_size_ok(w, h)) {
    std::free(pixels);
    return nullptr;
  }
  if (is_png(data.get(), size)) hand_off_comment(img_comment(data.get(), size));
  *width = w;
  *height = h;
  return pixels;
}
