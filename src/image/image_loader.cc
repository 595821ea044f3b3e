/*
 * Picks the GIF or the general decoder by the file's leading bytes, holds the result to the image
 * size limit, and sorts failures into bad file or no memory.
 */
#include "image/image_loader.h"

#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "image/image_decoder.h"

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

}  // namespace

DecodeResult img_decode_file(const uint8_t* data, size_t size, DecodedImage* out) {
  *out = DecodedImage{};
  // Both decoders report any failure as null; only a change in this count tells exhausted memory
  // from a bad file.
  const long failures_before = mem_failure_count();
  int32_t w = 0, h = 0;
  uint8_t* pixels =
      is_gif(data, size) ? img_decode_gif(data, size, &w, &h) : img_decode(data, size, &w, &h);
  // The rest of the program relies on width * height * 4 staying below 2^31.
  if (!pixels || !image_size_ok(w, h)) {
    // Null after a failed decode, which free accepts, or an image over the limit.
    std::free(pixels);
    return mem_failure_count() != failures_before ? DecodeResult::kNoMemory
                                                  : DecodeResult::kBadFile;
  }
  out->image = Image{pixels, w, h};
  // img_comment skips the first 8 bytes unchecked, so the signature is tested here.
  if (is_png(data, size)) out->comment = img_comment(data, size);
  return DecodeResult::kDecoded;
}
