/*
 * Plans all sheets first, then writes them one by one. The plan sets each sheet's frame order,
 * animations before single frames, and the tags are ranges of positions in that order. The writing
 * step therefore has to list the frames exactly as planned, or the tags would cover the wrong
 * ones.
 */
#include "pack/formats/aseprite_format.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "pack/formats/animations.h"
#include "pack/formats/data_file.h"
#include "pack/formats/json_sheets.h"

namespace {

// One sheet's file: the run's frames in the file's order, and its tags over them.
struct SheetPlan {
  // Indexes into the run's frames; the tags count positions in this list instead.
  std::vector<size_t> frames;
  std::vector<DataTag> tags;
};

// Puts `frames` next in `plan`, under one tag.
void add_tag(SheetPlan* plan, const std::string& name, const std::vector<size_t>& frames) {
  // Taken before the insert, so it is the first new position. The tag's end is inclusive: two
  // frames added after three others give 3 to 4. `frames` must not be empty, or the end would fall
  // before the start.
  const auto from = int32_t(plan->frames.size());
  plan->frames.insert(plan->frames.end(), frames.begin(), frames.end());
  plan->tags.push_back(DataTag{name, from, int32_t(plan->frames.size()) - 1});
}

// The run's frames of `animation`, by index.
std::vector<size_t> members_of(const FormatAnimation& animation,
                               const std::unordered_map<std::string_view, size_t>& index) {
  std::vector<size_t> members;
  // at() finds every name, because the animations are made from the same names that fill the
  // index.
  for (const std::string& name : animation.frames) members.push_back(index.at(name));
  return members;
}

// Tags every animation of the run in its sheet's plan, marking its frames in *tagged.
Status plan_animations(const FormatInput& in, std::vector<SheetPlan>* plans,
                       std::vector<bool>* tagged, std::unordered_set<std::string>* names) {
  std::vector<std::string> frame_names;
  // The keys view the names in `in.frames`, which outlive this map. When a name occurs twice,
  // emplace keeps the first frame's index.
  std::unordered_map<std::string_view, size_t> index;
  for (size_t i = 0; i < in.frames.size(); ++i) {
    frame_names.push_back(in.frames[i].name);
    index.emplace(in.frames[i].name, i);
  }
  for (const FormatAnimation& animation : format_animations(frame_names)) {
    const std::vector<size_t> members = members_of(animation, index);
    // There is a first member because format_animations leaves out stems with fewer than two
    // frames.
    const int32_t sheet = in.places[members.front()].sheet;
    for (size_t i : members) {
      // All members are compared before add_tag runs, so a split animation puts nothing in a plan.
      if (in.places[i].sheet == sheet) continue;
      return status_bad_input({}, "the animation " + animation.name +
                                      " has frames on two sheets, and an Aseprite file's tags "
                                      "reach its own sheet only: give a larger --max-size, or "
                                      "--no-animations");
    }
    add_tag(&(*plans)[size_t(sheet)], animation.name, members);
    for (size_t i : members) (*tagged)[i] = true;
    names->insert(animation.name);
  }
  return status_ok();
}

// Each sheet's frames and tags: the animations first, then a one-frame tag for every other
// frame.
Status plan_sheets(const FormatInput& in, std::vector<SheetPlan>* plans) {
  // One plan for each sheet, even one without frames, so that plans and sheets share their
  // indexes.
  plans->assign(in.sheets.size(), SheetPlan{});
  std::vector<bool> tagged(in.frames.size(), false);
  std::unordered_set<std::string> animations;
  if (in.animations) {
    const Status planned = plan_animations(in, plans, &tagged, &animations);
    if (!planned.ok()) return planned;
  }
  for (size_t i = 0; i < in.frames.size(); ++i) {
    if (tagged[i]) continue;
    const std::string& name = in.frames[i].name;
    // With "walk_0", "walk_1" and a lone "walk", two tags would be called "walk". Frames already
    // in an animation skip this check, as they get no tag of their own.
    if (animations.count(name)) {
      return status_bad_input({}, name +
                                      " names both a frame and an animation, which an "
                                      "Aseprite file's tags cannot tell apart");
    }
    add_tag(&(*plans)[size_t(in.places[i].sheet)], name, {i});
  }
  return status_ok();
}

// The failure `made` of the data file at `path`, which it names.
Status of_file(const std::string& path, Status made) {
  made.path = path;
  return made;
}

}  // namespace

Status format_aseprite(const FormatInput& in, std::vector<FormatFile>* files) {
  files->clear();
  std::vector<SheetPlan> plans;
  const Status planned = plan_sheets(in, &plans);
  // The planning errors carry no path, and they concern the run as a whole, so the first data file
  // stands for it.
  if (!planned.ok()) return of_file(in.data_files.front(), planned);
  std::vector<DataSheet> sheets = format_json_sheets(in);
  std::string text;
  for (size_t s = 0; s < sheets.size(); ++s) {
    // The prepared frame list gives way to the planned order, which the tag ranges refer to.
    sheets[s].frames.clear();
    for (size_t i : plans[s].frames) sheets[s].frames.push_back(format_json_frame(in, i));
    DataFileOptions options;
    options.listing = FrameListing::kAseprite;
    options.version = in.version;
    options.tags = std::move(plans[s].tags);
    options.premultiplied = in.premultiplied;
    const Status made = format_json_sheet(sheets[s], options, &text);
    if (!made.ok()) return of_file(in.data_files[s], made);
    files->push_back({in.data_files[s], text});
  }
  return status_ok();
}
