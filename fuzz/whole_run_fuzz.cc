// A whole run: an area list, options and one or two images from the input, through the
// copy, the colour passes and the PNG writer, into a scratch folder.
//
// Input: flags (1 byte), minimum frame size (1), list length (2), first image length (4),
// then the list, the first image and (the rest) the second image. The first image also
// serves as the -f palette and the -p image, the second as the -r image.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "image/image_decoder.h"
#include "sheet/area_list.h"
#include "tavrolin/driver.h"

namespace {

// Large sheets only cost time here; the loader's own target covers large images.
constexpr int64_t kMaxPixels = 1 << 18;

uint32_t read_le(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

bool small_list(const uint8_t* data, size_t size) {
  AreaList list;
  bool small = true;
  if (csv_parse(reinterpret_cast<const char*>(data), size, 1, 1, &list).ok()) {
    for (int32_t i = 0; i < list.outputs.count; ++i) {
      const OutputImage& o = list.outputs.items[i];
      if (int64_t{o.width} * o.height > kMaxPixels) small = false;
    }
  }
  area_list_free(&list);
  return small;
}

bool small_image(const uint8_t* data, size_t size) {
  int32_t w = 0, h = 0;
  return !img_declared_size(data, size, &w, &h) || int64_t{w} * h <= kMaxPixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  const uint8_t flags = data[0], minimum = data[1];
  size_t list_size = read_le(data + 2, 2), first_size = read_le(data + 4, 4);
  data += 8;
  size -= 8;
  if (list_size > size) list_size = size;
  if (first_size > size - list_size) first_size = size - list_size;
  static const std::string list = fuzz_path("list.csv"), a = fuzz_path("a.img"),
                           b = fuzz_path("b.img"), out = fuzz_path("out.png");
  fuzz_write(list, data, list_size);
  fuzz_write(a, data + list_size, first_size);
  fuzz_write(b, data + list_size + first_size, size - list_size - first_size);
  if (!(flags & 0x80) && !small_list(data, list_size)) return 0;
  if (!small_image(data + list_size, first_size) ||
      !small_image(data + list_size + first_size, size - list_size - first_size)) {
    return 0;
  }

  std::vector<std::string> args = {"tavrolin"};
  if (flags & 0x01) args.push_back("-t");
  if (flags & 0x02) args.push_back("-e");
  if (flags & 0x04) args.insert(args.end(), {"-f", a});
  if (flags & 0x08) args.insert(args.end(), {"-r", b});
  if (flags & 0x10) args.insert(args.end(), {"-p", a});
  if (flags & 0x20) args.insert(args.end(), {"-m", std::to_string(1 + minimum % 32)});
  if (flags & 0x40) args.insert(args.end(), {"-s", std::to_string(1 + minimum % 64)});
  args.push_back(flags & 0x80 ? "-" : list);
  args.insert(args.end(), {out, a, b});
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  // The run holds nothing once it returns, also when it ends early (the usage text, memory
  // exhausted, an output that cannot be created).
  run_main(int(argv.size()) - 1, argv.data());
  return 0;
}
