#include "pack/formats/atlas_format.h"

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "pack/formats/animations.h"
#include "pack/formats/data_paths.h"
#include "pack/formats/format_text.h"

namespace {

constexpr int64_t kNoIndex = -1;

// What the engines decode every PNG page to, whatever its colour type.
constexpr const char* kPageFormat = "RGBA8888";
// Nearest: the sheets hold pixel art, which this shows pixel for pixel at whole scales, and
// no sample ever blends a frame's edge with its neighbour or the padding.
constexpr const char* kPageFilter = "Nearest,Nearest";

// A region's name line and index ("index: N"), kNoIndex for none.
struct RegionName {
  std::string name;
  int64_t index = kNoIndex;
};

// Both readers trim a line (Java's trim() takes every byte up to the space).
bool is_blank(char c) {
  return uint8_t(c) <= ' ';
}

// Why `text`, not empty, cannot be a line of the atlas that the readers take back as it is,
// or "".
std::string line_problem(const std::string& text) {
  if (text.find_first_of("\r\n") != std::string::npos) return "it holds a line break";
  if (text.find(':') != std::string::npos)
    return "it holds a ':', which the readers take for a field";
  if (is_blank(text.front()) || is_blank(text.back()))
    return "it starts or ends with a blank, which the readers trim";
  if (!format_is_utf8(text)) return "it is not UTF-8";
  return "";
}

// Checks that `text` can be `what` ("a region name") of the atlas, reporting into *error.
bool check_line(const std::string& text, const char* what, Status* error) {
  if (text.empty()) {
    *error = status_bad_input({}, std::string("an empty name cannot be ") + what +
                                      " of the .atlas: it would end the page");
    return false;
  }
  const std::string problem = line_problem(text);
  if (problem.empty()) return true;
  *error = status_bad_input({}, text + " cannot be " + what + " of the .atlas: " + problem);
  return false;
}

// The number that `name` ends in, from its trailing decimal digits; false when it is past
// the readers' int.
bool trailing_number(const std::string& name, int64_t* number) {
  size_t digits = name.size();
  while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
  int64_t value = 0;
  for (size_t i = digits; i < name.size(); ++i) {
    value = value * 10 + (name[i] - '0');
    if (value > INT32_MAX) return false;
  }
  *number = value;
  return true;
}

// Each frame's region name: its own, or with animations the animation's name and the frame's
// number as its index.
bool region_names(const FormatInput& in, std::vector<RegionName>* names, Status* error) {
  names->clear();
  std::vector<std::string> frame_names;
  std::unordered_map<std::string, size_t> frame_of;
  for (size_t i = 0; i < in.frames.size(); ++i) {
    names->push_back({in.frames[i].name, kNoIndex});
    frame_names.push_back(in.frames[i].name);
    frame_of.emplace(in.frames[i].name, i);
  }
  if (!in.animations) return true;
  for (const FormatAnimation& animation : format_animations(frame_names)) {
    for (const std::string& frame : animation.frames) {
      RegionName& name = (*names)[frame_of.at(frame)];
      if (!trailing_number(frame, &name.index)) {
        *error = status_bad_input(
            {}, frame + " ends in a number past 2147483647, which a .atlas index cannot hold");
        return false;
      }
      name.name = animation.name;
    }
  }
  return true;
}

// Checks every region's name, and that no two share a name and index.
bool check_regions(const std::vector<RegionName>& names, Status* error) {
  std::set<std::pair<std::string, int64_t>> seen;
  for (const RegionName& name : names) {
    if (!check_line(name.name, "a region name", error)) return false;
    if (seen.insert({name.name, name.index}).second) continue;
    std::string detail = "two regions of the .atlas are named " + name.name;
    if (name.index != kNoIndex) detail += " with index " + std::to_string(name.index);
    *error = status_bad_input({}, detail);
    return false;
  }
  return true;
}

// Checks that no frame lies turned: the atlas's turn is the other way round.
bool check_unturned(const FormatInput& in, Status* error) {
  for (size_t i = 0; i < in.frames.size(); ++i) {
    if (!in.places[i].rotated) continue;
    *error = status_bad_input(
        {}, in.frames[i].name + " lies turned clockwise, which a .atlas cannot hold");
    return false;
  }
  return true;
}

std::string pair_of(int64_t a, int64_t b) {
  return std::to_string(a) + "," + std::to_string(b);
}

void add_page(const std::string& image, const SheetSize& size, bool premultiplied,
              std::string* out) {
  *out += image + "\n";
  *out += "size: " + pair_of(size.width, size.height) + "\n";
  *out += std::string("format: ") + kPageFormat + "\n";
  *out += std::string("filter: ") + kPageFilter + "\n";
  *out += "repeat: none\n";
  if (premultiplied) *out += "pma: true\n";
}

// A region: its box in the sheet, then where that lies in the untrimmed frame (measured from
// its bottom edge, as libGDX's y axis runs up) when trimming cut it.
void add_region(const RegionName& name, const Frame& frame, const FramePlace& place,
                std::string* out) {
  const FrameRect& box = frame.box;
  *out += name.name + "\n";
  *out += "bounds: " + pair_of(place.x, place.y) + "," + pair_of(box.w, box.h) + "\n";
  if (frame.trimmed()) {
    const int64_t from_bottom = int64_t(frame.source.h) - box.y - box.h;
    *out += "offsets: " + pair_of(box.x, from_bottom) + "," +
            pair_of(frame.source.w, frame.source.h) + "\n";
  }
  if (name.index != kNoIndex) *out += "index: " + std::to_string(name.index) + "\n";
}

// The atlas's text: each page, a blank line before every one but the first, with its regions
// in the order of the frames.
std::string atlas_text(const FormatInput& in, const std::vector<std::string>& pages,
                       const std::vector<RegionName>& names) {
  std::string text;
  for (size_t s = 0; s < in.sheets.size(); ++s) {
    if (s > 0) text += "\n";
    add_page(pages[s], in.sheets[s], in.premultiplied, &text);
    for (size_t i = 0; i < in.frames.size(); ++i) {
      if (size_t(in.places[i].sheet) == s) add_region(names[i], in.frames[i], in.places[i], &text);
    }
  }
  return text;
}

// Each sheet's file as the atlas names it, checked.
bool page_names(const FormatInput& in, std::vector<std::string>* pages, Status* error) {
  const std::string& atlas = in.data_files.front();
  pages->clear();
  for (const std::string& sheet : in.sheet_files) {
    pages->push_back(format_relative_to_data(atlas, sheet));
    if (!check_line(pages->back(), "a page (its sheet's file)", error)) return false;
  }
  return true;
}

}  // namespace

Status format_atlas(const FormatInput& in, std::vector<FormatFile>* files) {
  files->clear();
  const std::string& atlas = in.data_files.front();
  Status error;
  std::vector<std::string> pages;
  std::vector<RegionName> names;
  if (!check_unturned(in, &error) || !page_names(in, &pages, &error) ||
      !region_names(in, &names, &error) || !check_regions(names, &error)) {
    error.path = atlas;
    return error;
  }
  files->push_back({atlas, atlas_text(in, pages, names)});
  return status_ok();
}
