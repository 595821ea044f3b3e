/*
 * Writes one SpriteFrames resource for all sheets. The sheet paths are made relative and checked
 * as UTF-8, the animations are planned, and equal frame regions are folded into shared
 * AtlasTextures. The text then follows in order: header, external sheets, AtlasTextures,
 * animations. These parts refer to each other by ids that Text derives from positions in the sheet
 * and atlas lists, so those lists must keep their order while the text is made. Text also holds
 * most of the spelling differences between Godot 3 and 4.
 */
#include "pack/formats/godot_format.h"

#include <map>
#include <tuple>

#include "pack/formats/data_paths.h"
#include "pack/formats/format_text.h"
#include "pack/formats/godot_animations.h"
#include "pack/formats/godot_text.h"

namespace {

// What an AtlasTexture holds: frames with the same share one.
struct Atlas {
  int32_t sheet = 0;
  FrameRect region;
  FrameRect margin;  // all 0 for an untrimmed frame
  // Orders by every field, so two atlases are the same map key only when sheet, region and margin
  // all match.
  bool operator<(const Atlas& o) const {
    auto key = [](const Atlas& a) {
      return std::tuple(a.sheet, a.region.x, a.region.y, a.region.w, a.region.h, a.margin.x,
                        a.margin.y, a.margin.w, a.margin.h);
    };
    return key(*this) < key(o);
  }
};

// The region takes the box's unrotated size and place.rotated is not read, which fits the form
// table: neither Godot form can hold turned frames.
Atlas atlas_of(const Frame& frame, const FramePlace& place) {
  Atlas atlas{place.sheet, {place.x, place.y, frame.box.w, frame.box.h}, {}};
  if (frame.trimmed()) {
    // The margin's size is what trimming removed in total, not the right and bottom edges. A 32 x
    // 32 frame with a 20 x 18 box at 4, 6 gets the margin 4, 6, 12, 14.
    atlas.margin = {frame.box.x, frame.box.y, frame.source.w - frame.box.w,
                    frame.source.h - frame.box.h};
  }
  return atlas;
}

// The resource's parts before they are spelled: its AtlasTextures and each frame's one.
struct Resource {
  std::vector<Atlas> atlases;
  // Parallel to the run's frames; each entry is an index into `atlases`.
  std::vector<size_t> atlas_of_frame;
};

Resource resource_of(const FormatInput& in) {
  Resource resource;
  std::map<Atlas, size_t> made;
  for (size_t i = 0; i < in.frames.size(); ++i) {
    const Atlas atlas = atlas_of(in.frames[i], in.places[i]);
    // The next free index is offered with each atlas; when an equal one is already in the map,
    // emplace changes nothing and `at` holds the earlier index, which this frame then shares.
    const auto [at, added] = made.emplace(atlas, resource.atlases.size());
    if (added) resource.atlases.push_back(atlas);
    resource.atlas_of_frame.push_back(at->second);
  }
  return resource;
}

// The spelling of one version's text.
struct Text {
  FormatGodotText version;

  bool godot3() const { return version == FormatGodotText::k3; }
  // Ids count from 1, so sheet 0 is "1". Declarations and references must both go through these
  // functions to match.
  std::string ext_id(size_t sheet) const { return std::to_string(sheet + 1); }
  std::string sub_id(size_t atlas) const {
    return (godot3() ? "" : "AtlasTexture_") + std::to_string(atlas + 1);
  }
  // Godot 3 writes the id as a bare number, Godot 4 as a quoted string.
  std::string id_attribute(const std::string& id) const {
    return godot3() ? id : format_godot_string(id);
  }
  std::string sub(size_t atlas) const {
    return format_godot_reference("SubResource", sub_id(atlas), version);
  }
  // An array of `items`, as Godot spaces it.
  std::string array(const std::vector<std::string>& items) const {
    std::string out = godot3() ? "[ " : "[";
    for (size_t k = 0; k < items.size(); ++k) out += (k ? ", " : "") + items[k];
    return out + (godot3() ? " ]" : "]");
  }
};

std::string header(const Text& text, size_t resources) {
  // The extra step is the resource itself: 2 sheets and 5 AtlasTextures give load_steps=8.
  return "[gd_resource type=\"SpriteFrames\" load_steps=" + std::to_string(resources + 1) +
         " format=" + (text.godot3() ? "2" : "3") + "]\n\n";
}

std::string ext_resources(const Text& text, const std::vector<std::string>& sheets) {
  std::string out;
  for (size_t s = 0; s < sheets.size(); ++s) {
    const std::string path = format_godot_string(sheets[s]);
    const std::string id = text.id_attribute(text.ext_id(s));
    out += text.godot3() ? "[ext_resource path=" + path + " type=\"Texture\" id=" + id + "]\n"
                         : "[ext_resource type=\"Texture2D\" path=" + path + " id=" + id + "]\n";
  }
  return out + "\n";
}

std::string sub_resource(const Text& text, size_t index, const Atlas& atlas) {
  const std::string sheet = text.ext_id(size_t(atlas.sheet));
  std::string out =
      "[sub_resource type=\"AtlasTexture\" id=" + text.id_attribute(text.sub_id(index)) + "]\n" +
      "atlas = " + format_godot_reference("ExtResource", sheet, text.version) +
      "\nregion = " + format_godot_rect(atlas.region, text.version) + "\n";
  const FrameRect& m = atlas.margin;
  // An untrimmed frame's margin is all 0 and gets no line.
  if (m.x || m.y || m.w || m.h) out += "margin = " + format_godot_rect(m, text.version) + "\n";
  return out + "\n";
}

// One animation's entry of the "animations" array.
std::string animation_entry(const Text& text, const FormatGodotAnimation& animation,
                            const Resource& resource) {
  std::vector<std::string> frames;
  for (size_t k = 0; k < animation.frames.size(); ++k) {
    // Two lookups: position k in the animation gives the run's frame index, and that gives its
    // AtlasTexture.
    const std::string texture = text.sub(resource.atlas_of_frame[animation.frames[k]]);
    frames.push_back(text.godot3()
                         ? texture
                         : "{\n\"duration\": " + format_godot_float(animation.durations[k]) +
                               ",\n\"texture\": " + texture + "\n}");
  }
  return "{\n\"frames\": " + text.array(frames) +
         ",\n\"loop\": true,\n\"name\": " + format_godot_name(animation.name, text.version) +
         ",\n\"speed\": " + format_godot_float(animation.speed) + "\n}";
}

// The first text of `in` that Godot cannot read, or null when there is none.
const std::string* not_utf8(const FormatInput& in, const std::vector<std::string>& sheets) {
  // Takes the sheet paths already made relative, as those are what the file will hold. The pointer
  // returned may point into `sheets`, which must outlive it.
  for (const std::string& sheet : sheets) {
    if (!format_is_utf8(sheet)) return &sheet;
  }
  for (const Frame& frame : in.frames) {
    if (!format_is_utf8(frame.name)) return &frame.name;
  }
  return nullptr;
}

}  // namespace

Status format_godot(const FormatInput& in, std::vector<FormatFile>* files) {
  // Cleared first, so every failure below returns no file.
  files->clear();
  // There must be at least one data file; the first alone is written, as one resource holds every
  // sheet.
  const std::string& name = in.data_files.front();
  std::vector<std::string> sheets;
  for (const std::string& sheet : in.sheet_files)
    sheets.push_back(format_relative_to_data(name, sheet));
  if (const std::string* text = not_utf8(in, sheets))
    return status_bad_input(name, *text + " is not UTF-8, which a Godot resource must be");
  const Text text{in.form == DataForm::kGodot3 ? FormatGodotText::k3 : FormatGodotText::k4};
  std::vector<FormatGodotAnimation> animations;
  const Status planned = format_godot_animations(
      in.frames, FormatGodotPlan{in.animations, in.fps, text.godot3()}, &animations);
  // The planner's error has no path, so it is made again with this file's name.
  if (!planned.ok()) return status_bad_input(name, planned.detail);
  const Resource resource = resource_of(in);
  std::string bytes = header(text, sheets.size() + resource.atlases.size());
  bytes += ext_resources(text, sheets);
  // The index passed here becomes the id that the animation entries refer to through
  // atlas_of_frame.
  for (size_t a = 0; a < resource.atlases.size(); ++a)
    bytes += sub_resource(text, a, resource.atlases[a]);
  std::vector<std::string> entries;
  for (const FormatGodotAnimation& animation : animations)
    entries.push_back(animation_entry(text, animation, resource));
  bytes += "[resource]\nanimations = " + text.array(entries) + "\n";
  files->push_back({name, std::move(bytes)});
  return status_ok();
}
