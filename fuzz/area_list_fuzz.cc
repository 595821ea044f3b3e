// The area list reader on arbitrary text, with minimum frame sizes from the first two bytes.
// Every list it reads must hold valid rows whose output images cover them, one name place per
// row inside the text and within its line; and its rows, written again through csv_write_row
// and read back, must come back as they were, names included.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "sheet/area_list.h"

namespace {

bool same(const Area& a, const Area& b) {
  return a.width == b.width && a.height == b.height && a.srcx == b.srcx && a.srcy == b.srcy &&
         a.dstx == b.dstx && a.dsty == b.dsty && a.inputidx == b.inputidx &&
         std::strcmp(a.operators, b.operators) == 0;
}

std::string_view name_of(const char* text, const CsvName& name) {
  return std::string_view(text + name.offset, name.length);
}

void check_rows(const AreaList& list, const Table<CsvName>& names, const char* text, size_t size) {
  if (names.count != list.areas.count) __builtin_trap();
  for (int32_t i = 0; i < list.areas.count; ++i) {
    const Area& a = list.areas.items[i];
    if (a.outidx < 0 || a.outidx >= list.outputs.count) __builtin_trap();
    const OutputImage& o = list.outputs.items[a.outidx];
    if (a.width < 1 || a.height < 1 || a.dstx + int64_t{a.width} > o.width ||
        a.dsty + int64_t{a.height} > o.height) {
      __builtin_trap();
    }
    const CsvName& n = names.items[i];
    if (!n.present) continue;
    if (n.offset > size || n.length > size - n.offset) __builtin_trap();
    const std::string_view name = name_of(text, n);
    if (name.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
      __builtin_trap();
    }
  }
}

// Writes the rows again, each with its suffix and name, and reads them back.
void check_written_again(const AreaList& list, const Table<CsvName>& names, const char* text) {
  ByteBuffer out;
  for (int32_t i = 0; i < list.areas.count; ++i) {
    const Area& a = list.areas.items[i];
    const std::string_view name = name_of(text, names.items[i]);
    csv_write_row(&out, a, list.outputs.items[a.outidx].suffix,
                  names.items[i].present ? &name : nullptr);
  }
  AreaList again;
  Table<CsvName> again_names;
  const char* written = reinterpret_cast<const char*>(out.data);
  if (!out.out_of_memory && out.size > 0 &&
      csv_parse(written, out.size, 1, 1, &again, &again_names).ok()) {
    if (again.areas.count != list.areas.count) __builtin_trap();
    for (int32_t i = 0; i < list.areas.count; ++i) {
      const Area& a = list.areas.items[i];
      const Area& b = again.areas.items[i];
      if (!same(a, b) ||
          std::strcmp(list.outputs.items[a.outidx].suffix, again.outputs.items[b.outidx].suffix) !=
              0 ||
          names.items[i].present != again_names.items[i].present ||
          name_of(text, names.items[i]) != name_of(written, again_names.items[i])) {
        __builtin_trap();
      }
    }
  } else if (!out.out_of_memory && out.size > 0) {
    __builtin_trap();
  }
  table_free(again_names);
  area_list_free(&again);
  buffer_free(&out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int32_t min_w = 1 + data[0] % 64, min_h = 1 + data[1] % 64;
  const char* text = reinterpret_cast<const char*>(data + 2);
  AreaList list;
  Table<CsvName> names;
  const Status read = csv_parse(text, size - 2, min_w, min_h, &list, &names);
  if (read.ok()) {
    check_rows(list, names, text, size - 2);
    check_written_again(list, names, text);
  } else if (list.areas.count != 0 || list.outputs.count != 0 || names.count != 0) {
    __builtin_trap();
  }
  table_free(names);
  area_list_free(&list);
  return 0;
}
