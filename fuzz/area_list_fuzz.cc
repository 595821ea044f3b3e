// The area list reader on arbitrary text, with minimum frame sizes from the first two bytes.
// Every list it reads must hold valid rows whose output images cover them.
#include <cstddef>
#include <cstdint>

#include "sheet/area_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int32_t min_w = 1 + data[0] % 64, min_h = 1 + data[1] % 64;
  AreaList list;
  const Status read =
      csv_parse(reinterpret_cast<const char*>(data + 2), size - 2, min_w, min_h, &list);
  if (read.ok()) {
    for (int32_t i = 0; i < list.areas.count; ++i) {
      const Area& a = list.areas.items[i];
      if (a.outidx < 0 || a.outidx >= list.outputs.count) __builtin_trap();
      const OutputImage& o = list.outputs.items[a.outidx];
      if (a.width < 1 || a.height < 1 || a.dstx + int64_t{a.width} > o.width ||
          a.dsty + int64_t{a.height} > o.height) {
        __builtin_trap();
      }
    }
  } else if (list.areas.count != 0 || list.outputs.count != 0) {
    __builtin_trap();
  }
  area_list_free(&list);
  return 0;
}
