// tavrolin-pack's reader of an earlier area list on arbitrary text. A list it takes gives
// places a later run can use (sizes of at least 1, corners and sheets not negative), and
// those places, written again as a list and read back, come back exactly: names included.
// The rerun records it holds, when they read, come back as they were when written again.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pack/write/pack_list.h"
#include "pack/write/run_records.h"

namespace {

using Places = std::map<std::string, ListedPlace>;

bool same(const ListedPlace& a, const ListedPlace& b) {
  return a.sheet == b.sheet && a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h &&
         a.rotated == b.rotated;
}

// The list tavrolin-pack would write for frames at these places.
std::string written_again(const WriteOptions& command, const Places& places) {
  std::vector<Frame> frames;
  SheetRows rows;
  for (const auto& [name, p] : places) {
    Frame f;
    f.name = name, f.box.w = p.w, f.box.h = p.h;
    SheetRow row;
    row.frame = int32_t(frames.size());
    row.w = p.w, row.h = p.h;
    row.sheet = p.sheet, row.dst_x = p.x, row.dst_y = p.y;
    row.rotate = p.rotated;
    row.named = true;
    frames.push_back(f);
    rows.rows.push_back(row);
  }
  std::string text;
  if (!write_list_text(command, {}, frames, rows, {}, &text).ok()) __builtin_trap();
  return text;
}

// The records in `text`, when they read, written again (after the "# input N:" lines that
// name their inputs) read back to the same text.
void check_records(const std::string& text) {
  RunRecords records;
  if (!write_read_records(text, &records)) return;
  std::string list;
  for (size_t i = 0; i < records.inputs.size(); ++i)
    list += "# input " + std::to_string(i) + ": " + records.inputs[i].path + "\n";
  const std::string written = write_records_text(records);
  RunRecords again;
  if (!write_read_records(list + written, &again) || write_records_text(again) != written) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  check_records(text);
  const WriteOptions command;
  const std::string packing = write_packing_line(command);
  Places places;
  ListUse use = ListUse::kNotOurs;
  if (!write_read_list(text, packing, &places, &use).ok()) __builtin_trap();
  if (use != ListUse::kPlaces && !places.empty()) __builtin_trap();
  if (text.rfind("# tavrolin-pack ", 0) != 0 && use != ListUse::kNotOurs) __builtin_trap();
  for (const auto& [name, p] : places) {
    if (name.empty() || name.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
      __builtin_trap();
    }
    if (p.w < 1 || p.h < 1 || p.x < 0 || p.y < 0 || p.sheet < 0) __builtin_trap();
  }
  if (use != ListUse::kPlaces) return 0;
  Places again;
  ListUse again_use = ListUse::kNotOurs;
  if (!write_read_list(written_again(command, places), packing, &again, &again_use).ok() ||
      again_use != ListUse::kPlaces || again.size() != places.size()) {
    __builtin_trap();
  }
  for (const auto& [name, p] : places) {
    const auto found = again.find(name);
    if (found == again.end() || !same(found->second, p)) __builtin_trap();
  }
  return 0;
}
