// The layout converter on arbitrary text. Every row it writes must be one the area list
// reader takes back as written: nine fields, a suffix of at most 255 bytes without '/'.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "sheet/layout.h"

namespace {

bool rows_read_back(const std::string& csv) {
  std::istringstream in(csv);
  std::string line;
  if (!std::getline(in, line) || line != "# converted layout\r") return false;
  while (std::getline(in, line)) {
    if (line.empty() || line.back() != '\r') return false;  // every line ends in CR LF
    line.pop_back();
    if (line.empty()) continue;
    size_t commas = 0, last = 0;
    for (size_t i = 0; i < line.size(); ++i)
      if (line[i] == ',' && commas < 8) ++commas, last = i;
    std::string suffix = line.substr(last + 1);
    if (commas != 8 || suffix.size() > 255 || suffix.find('/') != std::string::npos) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string layout = fuzz_path("in.layout"), csv = fuzz_path("out.csv");
  fuzz_write(layout, data, size);
  std::remove(csv.c_str());
  if (layout_convert(layout.c_str(), csv.c_str())) {
    std::ifstream in(csv, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (!rows_read_back(bytes.str())) __builtin_trap();
  }
  return 0;
}
