/*
 * Turns a file's bytes into RGBA pixels, picking the GIF or the general decoder by leading
 * signature, and derives palettes through that same path. The caller's result is filled only after
 * decoding and the size check succeed.
 */
#include "image/image_loader.h"

#include <cstdlib>
#include <cstring>

#include "color/palette_file.h"
#include "image/image_decoder.h"

namespace {

// The length is tested first, so input shorter than the signature never reaches memcmp.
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

Status img_decode_file(const uint8_t* data, size_t size, DecodedImage* out) {
  *out = DecodedImage{};
  Image image;
  Status status =
      is_gif(data, size) ? img_decode_gif(data, size, &image) : img_decode(data, size, &image);
  if (!status.ok()) return status;
  // The rest of the program relies on width * height * 4 staying below 2^31.
  if (!image_size_ok(image.width, image.height)) {
    // `out` has not taken the pixels yet, so they must be released here.
    std::free(image.pixels);
    return status_bad_input({}, "not an image this program reads");
  }
  out->image = image;
  if (is_png(data, size)) out->comment = img_comment(data, size);
  return status;
}

Status img_decode_palette(const uint8_t* data, size_t size, Palette* palette) {
  *palette = Palette{};
  DecodedImage decoded;
  Status status = img_decode_file(data, size, &decoded);
  // Also runs after a failed decode, then on an empty image; the status is returned only after
  // both frees.
  pal_from_pixels(&decoded.image, palette);
  std::free(decoded.image.pixels);
  std::free(decoded.comment);
  return status;
}
