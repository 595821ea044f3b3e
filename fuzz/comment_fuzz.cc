// The "Comment" capture on PNG-like bytes: the signature is put in front of the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/image_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  std::vector<uint8_t> file(kSignature, kSignature + 8);
  file.insert(file.end(), data, data + size);
  char* text = img_comment(file.data(), file.size());
  if (text && std::strlen(text) > kMaxCommentBytes) __builtin_trap();
  std::free(text);
  return 0;
}
