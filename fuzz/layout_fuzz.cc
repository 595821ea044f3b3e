// The layout converter on arbitrary text. Every row it writes must read back through the area
// list reader as written: all nine fields, its suffix whole. A row is refused only for a size
// of 0, which a header with a frame size of 0 gives.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "sheet/area_list.h"
#include "sheet/layout.h"

namespace {

void check_row(const std::string& row) {
  AreaList list;
  const Status read = csv_parse(row.data(), row.size(), 1, 1, &list);
  const bool empty_size = row.compare(0, 2, "0,") == 0 || row.find(",0,") == row.find(',');
  const bool bad_dimension =
      read.detail == "Line 1: invalid dimension or negative numbers in coordinates";
  if (bad_dimension && empty_size) return;
  if (!read.ok() || list.areas.count != 1) __builtin_trap();
  const Area& area = list.areas.items[0];
  const char* suffix = list.outputs.items[0].suffix;
  if (std::strcmp(area.operators, "a") != 0 ||
      row.compare(row.size() - std::strlen(suffix), std::string::npos, suffix) != 0) {
    __builtin_trap();
  }
  area_list_free(&list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);  // ends at its zero byte
  ByteBuffer csv;
  if (layout_parse(text.c_str(), &csv).ok()) {
    const std::string made(reinterpret_cast<const char*>(csv.data), csv.size);
    for (size_t start = 0; start < made.size();) {
      const size_t end = made.find("\r\n", start);
      if (end == std::string::npos) __builtin_trap();  // every line ends in CR LF
      if (end > start && made[start] != '#') check_row(made.substr(start, end - start));
      start = end + 2;
    }
  }
  buffer_free(&csv);
  return 0;
}
