#include "pack/formats/data_file.h"

#include <nlohmann/json.hpp>
#include <string_view>
#include <unordered_set>

namespace {

// Keeps keys in the order they are added, which makes the bytes deterministic.
using Json = nlohmann::ordered_json;

constexpr const char* kApp = "tavrolin-pack";
// What the engines decode every PNG to, whatever its colour type; none reads this field.
constexpr const char* kPixelFormat = "RGBA8888";

// Whether the JSON writer takes `text`: it accepts UTF-8 without overlong forms, surrogates
// or code points past U+10FFFF, and throws on anything else.
bool is_utf8(const std::string& text) {
  try {
    (void)Json(text).dump();
    return true;
  } catch (const Json::type_error&) {
    return false;
  }
}

// Whether `text` is UTF-8; sets *error to why not when not.
bool check_utf8(const std::string& text, Status* error) {
  if (is_utf8(text)) return true;
  *error = status_bad_input({}, text + " is not UTF-8, which a JSON data file must be");
  return false;
}

// Checks the sheet's image name and its frames' names, which must also differ from those
// already in `names`, which it extends; reports the first one at fault into *error.
bool check_sheet(const DataSheet& sheet, std::unordered_set<std::string_view>* names,
                 Status* error) {
  if (!check_utf8(sheet.image, error)) return false;
  if (sheet.palette && !check_utf8(sheet.palette->file, error)) return false;
  for (const DataFrame& frame : sheet.frames) {
    if (!check_utf8(frame.name, error)) return false;
    if (!names->insert(frame.name).second) {
      *error = status_bad_input({}, "two frames are named " + frame.name);
      return false;
    }
  }
  return true;
}

Json size_of(int32_t w, int32_t h) {
  Json size;
  size["w"] = w;
  size["h"] = h;
  return size;
}

Json rect_of(int32_t x, int32_t y, int32_t w, int32_t h) {
  Json rect;
  rect["x"] = x;
  rect["y"] = y;
  rect["w"] = w;
  rect["h"] = h;
  return rect;
}

Json point_of(const FramePivot& pivot) {
  Json point;
  point["x"] = pivot.x;
  point["y"] = pivot.y;
  return point;
}

// What a frame's record holds besides its box: the pivot, under the key its engine reads,
// and its duration where the form has one.
struct RecordExtras {
  const std::optional<FramePivot>& pivot;
  const char* pivot_key;
  bool duration = false;
};

// The frame's record; an array entry starts with its "filename".
Json frame_record(const DataFrame& frame, bool with_filename, const RecordExtras& extras) {
  Json record;
  if (with_filename) record["filename"] = frame.name;
  const FrameRect& box = frame.box;
  record["frame"] = rect_of(frame.place.x, frame.place.y, box.w, box.h);
  record["rotated"] = frame.place.rotated;
  record["trimmed"] = frame.trimmed();
  record["spriteSourceSize"] = rect_of(box.x, box.y, box.w, box.h);
  record["sourceSize"] = size_of(frame.source.w, frame.source.h);
  if (extras.pivot) record[extras.pivot_key] = point_of(*extras.pivot);
  if (extras.duration) record["duration"] = frame.duration_ms;
  return record;
}

Json frame_list(const std::vector<DataFrame>& frames, const RecordExtras& extras) {
  Json list = Json::array();
  for (const DataFrame& frame : frames) list.push_back(frame_record(frame, true, extras));
  return list;
}

// The frames keyed by name, or `by_place` by their place ("0", "1", ...), in their order. The
// keys are unique (check_sheet), so each record is appended as it is: the ordered object's
// operator[] would look for the key first, through every key so far, which over a sheet of
// thousands of frames is quadratic.
Json frame_hash(const std::vector<DataFrame>& frames, const RecordExtras& extras, bool by_place) {
  Json::object_t hash;
  auto& in_order = static_cast<Json::object_t::Container&>(hash);
  in_order.reserve(frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    const DataFrame& frame = frames[i];
    in_order.emplace_back(by_place ? std::to_string(i) : frame.name,
                          frame_record(frame, false, extras));
  }
  return Json(std::move(hash));
}

void add_palette(const std::optional<DataPalette>& palette, Json* record) {
  if (!palette) return;
  (*record)["palette"] = palette->file;
  (*record)["bitDepth"] = palette->bit_depth;
}

Json meta_start(const std::string& version) {
  Json meta;
  meta["app"] = kApp;
  meta["version"] = version;
  return meta;
}

Json animation_hash(const std::vector<FormatAnimation>& animations) {
  Json hash = Json::object();
  for (const FormatAnimation& animation : animations) hash[animation.name] = animation.frames;
  return hash;
}

// Aseprite's frame tags, each played forward.
Json tag_list(const std::vector<DataTag>& tags) {
  Json list = Json::array();
  for (const DataTag& tag : tags) {
    Json record;
    record["name"] = tag.name;
    record["from"] = tag.from;
    record["to"] = tag.to;
    record["direction"] = "forward";
    list.push_back(std::move(record));
  }
  return list;
}

// The texts a one-sheet file writes besides the sheet's: each must be UTF-8.
bool check_options(const DataFileOptions& options, Status* error) {
  if (!check_utf8(options.version, error)) return false;
  for (const std::string& pack : options.related_packs) {
    if (!check_utf8(pack, error)) return false;
  }
  for (const DataTag& tag : options.tags) {
    if (!check_utf8(tag.name, error)) return false;
  }
  return true;
}

// The frames of a one-sheet file, as its listing holds them.
Json frames_of(const DataSheet& sheet, const DataFileOptions& options) {
  const bool pixi = options.listing == FrameListing::kPixi;
  const bool aseprite = options.listing == FrameListing::kAseprite;
  const RecordExtras extras{options.pivot, pixi ? "anchor" : "pivot", aseprite};
  if (options.listing == FrameListing::kArray) return frame_list(sheet.frames, extras);
  return frame_hash(sheet.frames, extras, aseprite);
}

std::string text_of(const Json& document) {
  return document.dump(2, ' ', false, Json::error_handler_t::strict) + '\n';
}

}  // namespace

Status format_json_sheet(const DataSheet& sheet, const DataFileOptions& options, std::string* out) {
  std::unordered_set<std::string_view> names;
  Status error;
  if (!check_sheet(sheet, &names, &error) || !check_options(options, &error)) return error;
  Json document;
  document["frames"] = frames_of(sheet, options);
  if (options.listing == FrameListing::kPixi && !options.animations.empty())
    document["animations"] = animation_hash(options.animations);
  Json meta = meta_start(options.version);
  meta["image"] = sheet.image;
  meta["format"] = kPixelFormat;
  meta["size"] = size_of(sheet.width, sheet.height);
  meta["scale"] = "1";
  add_palette(sheet.palette, &meta);
  if (options.premultiplied) meta["premultiplied"] = true;
  if (!options.related_packs.empty()) meta["related_multi_packs"] = options.related_packs;
  if (options.listing == FrameListing::kAseprite) meta["frameTags"] = tag_list(options.tags);
  document["meta"] = std::move(meta);
  *out = text_of(document);
  return status_ok();
}

Status format_json_multi_atlas(const std::vector<DataSheet>& sheets, const std::string& version,
                               std::string* out, const std::optional<FramePivot>& pivot,
                               bool premultiplied) {
  std::unordered_set<std::string_view> names;
  Status error;
  for (const DataSheet& sheet : sheets) {
    if (!check_sheet(sheet, &names, &error)) return error;
  }
  if (!check_utf8(version, &error)) return error;
  Json textures = Json::array();
  for (const DataSheet& sheet : sheets) {
    Json texture;
    texture["image"] = sheet.image;
    texture["format"] = kPixelFormat;
    texture["size"] = size_of(sheet.width, sheet.height);
    texture["scale"] = 1;
    add_palette(sheet.palette, &texture);
    texture["frames"] = frame_list(sheet.frames, RecordExtras{pivot, "pivot"});
    textures.push_back(std::move(texture));
  }
  Json document;
  document["textures"] = std::move(textures);
  document["meta"] = meta_start(version);
  if (premultiplied) document["meta"]["premultiplied"] = true;
  *out = text_of(document);
  return status_ok();
}
