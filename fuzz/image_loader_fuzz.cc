// The image loader on arbitrary bytes of every format it reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/image.h"
#include "image/image_decoder.h"
#include "image/image_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Headers that declare huge canvases only cost time: the loader refuses those beyond its
  // limit before decoding (a unit test shows it), and the rest are merely large.
  int32_t w = 0, h = 0;
  if (img_declared_size(data, size, &w, &h) && int64_t{w} * h > (int64_t{1} << 22)) return 0;
  DecodedImage decoded;
  const Status status = img_decode_file(data, size, &decoded);
  const Image& image = decoded.image;
  if (status.ok()) {
    if (!image.pixels || !image_size_ok(image.width, image.height)) __builtin_trap();
    // Touch the last pixel: the whole buffer must be there.
    volatile uint8_t last = image.pixels[(size_t(image.width) * size_t(image.height) - 1) * 4 + 3];
    (void)last;
    if (decoded.comment && std::strlen(decoded.comment) > kMaxCommentBytes) __builtin_trap();
  } else if (image.pixels || decoded.comment) {
    __builtin_trap();
  }
  std::free(image.pixels);
  std::free(decoded.comment);
  return 0;
}
