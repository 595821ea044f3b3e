// How full tavrolin-pack's sheets are, from its data files (the hash or array form, one file
// a sheet): the area of the frames' placed rectangles, each rectangle once however many names
// share it, over the area of the sheets.
//
//   pack_occupancy <data.json>...
//
// Prints one line: "SHEETS sheets, FRAMES px of frames over AREA px of sheets: OCCUPANCY %".
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <tuple>

namespace {

using Json = nlohmann::json;

// The frames of the document, whether a hash by name or an array.
std::vector<Json> frames_of(const Json& document) {
  std::vector<Json> frames;
  for (const Json& frame : document.at("frames")) frames.push_back(frame);
  return frames;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pack_occupancy <data.json>...\n");
    return 2;
  }
  int64_t frames_area = 0, sheets_area = 0;
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i]);
    const Json document = Json::parse(in, nullptr, false);
    if (document.is_discarded() || !document.contains("frames")) {
      std::fprintf(stderr, "pack_occupancy: %s: not a data file of one sheet\n", argv[i]);
      return 2;
    }
    const Json& size = document.at("meta").at("size");
    sheets_area += size.at("w").get<int64_t>() * size.at("h").get<int64_t>();
    std::set<std::tuple<int64_t, int64_t, int64_t, int64_t>> rectangles;
    for (const Json& frame : frames_of(document)) {
      const Json& r = frame.at("frame");
      const int64_t x = r.at("x"), y = r.at("y"), w = r.at("w"), h = r.at("h");
      if (rectangles.emplace(x, y, w, h).second) frames_area += w * h;
    }
  }
  std::printf("%d sheets, %lld px of frames over %lld px of sheets: %.1f %%\n", argc - 1,
              static_cast<long long>(frames_area), static_cast<long long>(sheets_area),
              100.0 * double(frames_area) / double(sheets_area));
  return 0;
}
