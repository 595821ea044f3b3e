#include "pack/pack_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/exit_status.h"
#include "pack/frames/frames.h"
#include "pack/frames/inputs.h"
#include "pack/option_files.h"
#include "pack/pack_options.h"
#include "pack/place/packer.h"
#include "pack/write/output_names.h"
#include "pack/write/pack_list.h"
#include "pack/write/pack_outputs.h"
#include "pack/write/sheet_rows.h"

namespace {

// A failure that ends the run: its message is already out.
struct RunEnded {
  int status;
};

[[noreturn]] void fail(const std::string& message) {
  pack_report(message);
  throw RunEnded{kExitFailure};
}

// The files of earlier runs that this run writes again: its own outputs, which a folder walk
// passes over (a sheet inside the sprite folder must not become a sprite).
std::vector<std::string> own_outputs(const PackCommand& c) {
  std::vector<std::string> own = {c.sheet};
  for (const std::string* path : {&c.data, &c.list, &c.depfile, &c.swap_index, &c.swap_lut}) {
    if (!path->empty()) own.push_back(*path);
  }
  for (const std::string* first : {&c.sheet, &c.data, &c.swap_index}) {
    if (first->empty()) continue;
    const std::filesystem::path folder = std::filesystem::path(*first).parent_path();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(
             folder.empty() ? std::filesystem::path(".") : folder, ignored)) {
      const std::string path = (folder / entry.path().filename()).string();
      if (is_numbered_name(*first, path)) own.push_back(path);
    }
  }
  return own;
}

// Refuses a command whose outputs would overwrite each other: the same path given for two of
// them, or one of them named as another's numbered sheet or data file.
void check_outputs_apart(const PackCommand& c) {
  struct Output {
    const char* option;
    const std::string* path;
    bool numbered;  // one file a sheet: PATH, PATH-1, ...
  };
  const Output outputs[] = {
      {"--sheet", &c.sheet, true},           {"--data", &c.data, true},
      {"--swap-index", &c.swap_index, true}, {"--list", &c.list, false},
      {"--depfile", &c.depfile, false},      {"--swap-lut", &c.swap_lut, false}};
  for (size_t i = 0; i < std::size(outputs); ++i) {
    if (outputs[i].path->empty()) continue;
    const std::string a = pack_normalised_path(*outputs[i].path);
    for (size_t j = i + 1; j < std::size(outputs); ++j) {
      if (outputs[j].path->empty()) continue;
      const std::string b = pack_normalised_path(*outputs[j].path);
      const bool numbered = (outputs[i].numbered && is_numbered_name(a, b)) ||
                            (outputs[j].numbered && is_numbered_name(b, a));
      if (a == b || numbered) {
        fail(*outputs[j].path + ": given to " + outputs[i].option + " and " + outputs[j].option +
             ", which would write over each other");
      }
    }
  }
}

FrameOptions frame_options(const PackCommand& c) {
  FrameOptions options;
  options.trim = c.trim;
  options.keep_empty = c.keep_empty;
  for (const GridSpec& g : c.grids) {
    if (g.path.empty()) {
      options.grid = GridSize{g.w, g.h};
    } else {
      options.path_grids.push_back(PathGrid{GridSize{g.w, g.h}, g.path});
    }
  }
  return options;
}

std::vector<InputFile> collect(const PackCommand& c, std::vector<std::string>* folders) {
  std::vector<InputFile> inputs;
  std::string error;
  if (!pack_collect_inputs(c.inputs, own_outputs(c), &inputs, folders, &error)) fail(error);
  for (const InputFile& input : inputs) {
    if (input.path.find_first_of("\r\n") != std::string::npos) {
      fail(input.path + ": a path with a line break cannot be named in the area list");
    }
  }
  if (inputs.empty()) fail("no image found in the inputs given");
  // A file named as an input is read even when it is one of the outputs: writing it would
  // lose it.
  std::vector<std::pair<std::string, bool>> outputs;  // normalised, and whether numbered
  for (const std::string* output :
       {&c.sheet, &c.data, &c.swap_index, &c.list, &c.depfile, &c.swap_lut}) {
    if (output->empty()) continue;
    const bool numbered = output == &c.sheet || output == &c.data || output == &c.swap_index;
    outputs.emplace_back(pack_normalised_path(*output), numbered);
  }
  for (const InputFile& input : inputs) {
    const std::string path = pack_normalised_path(input.path);
    for (const auto& [out, numbered] : outputs) {
      if (path == out || (numbered && is_numbered_name(out, path))) {
        fail(input.path + ": given as an input and as an output, which would write over it");
      }
    }
  }
  return inputs;
}

FrameSet read_frames(const PackCommand& c, const std::vector<InputFile>& inputs) {
  FrameSet set;
  std::string error;
  const FramesResult result = pack_read_frames(inputs, frame_options(c), &set, &error);
  if (result == FramesResult::kNoMemory) throw std::bad_alloc();
  if (result == FramesResult::kFailed) fail(error);
  if (set.frames.empty()) fail("no frame to pack: every input is empty (see --keep-empty)");
  return set;
}

// The places of the earlier list, or none when it cannot be used (which the run says).
std::map<std::string, ListedPlace> earlier_places(const PackCommand& c, bool* read) {
  std::map<std::string, ListedPlace> places;
  *read = false;
  if (c.list.empty() || c.repack) return places;
  size_t size = 0;
  bool no_memory = false;
  std::string unread;  // a list that cannot be read is one that is not there yet
  HeapPtr<uint8_t> data = pack_read_whole(c.list, &size, &no_memory, &unread);
  if (no_memory) throw std::bad_alloc();
  if (!data) return places;
  *read = true;
  const std::string text(reinterpret_cast<const char*>(data.get()), size);
  switch (pack_read_list(text, pack_packing_line(c), &places)) {
    case ListUse::kPlaces:
      break;
    case ListUse::kNotOurs:
      pack_report(c.list + ": not an area list of tavrolin-pack; packing anew");
      break;
    case ListUse::kOptionsChanged:
      pack_report(c.list + ": packed with other options; packing anew");
      break;
  }
  return places;
}

PackOptions packer_options(const PackCommand& c) {
  PackOptions o;
  o.max_w = c.max_w, o.max_h = c.max_h;
  o.padding = c.padding, o.border = c.border, o.extrude = c.extrude;
  o.rotate = c.rotate, o.pot = c.pot;
  o.reserve_corner = !c.variant.empty();
  return o;
}

// Packs the items, turning frames only where the sheet also holds the frame's rows (its own
// and its extrusion strips) as they are before the turn: the area list's reader sizes an image
// by its rows before their operators, so a turned frame whose unturned rows reached past the
// sheet would make the sheets larger than the packer chose (past the limit, or no longer
// powers of two), in tavrolin's rebuild and in tavrolin-pack's own. Frames placed so are
// packed again unturned, a few rounds at most, then every frame is.
PackResult pack_turned_within_sheets(std::vector<PackItem>* items, const PackOptions& options) {
  constexpr int kRounds = 8;
  for (int round = 0;; ++round) {
    PackResult packed = pack_frames(*items, options);
    if (packed.too_large >= 0 || !options.rotate) return packed;
    bool repack = false;
    for (size_t i = 0; i < items->size(); ++i) {
      const PackPlace& p = packed.places[i];
      PackItem& item = (*items)[i];
      const PackSheet& sheet = packed.sheets[size_t(p.sheet)];
      const SheetSize reach = pack_rows_reach(
          item.w, item.h, FramePlace{p.sheet, p.x, p.y, p.rotated}, options.extrude);
      const bool reaches_past = reach.width > sheet.width || reach.height > sheet.height;
      if (p.rotated && (reaches_past || round == kRounds)) {
        item.may_rotate = false;
        item.has_kept = false;
        repack = true;
      }
    }
    if (!repack) return packed;
  }
}

// Packs the frames that are no duplicate; returns every frame's place.
std::vector<FramePlace> place_frames(const PackCommand& c, const std::vector<Frame>& frames,
                                     const std::vector<InputFile>& inputs,
                                     const std::map<std::string, ListedPlace>& earlier,
                                     std::vector<SheetSize>* sizes) {
  std::vector<PackItem> items;
  std::vector<size_t> item_of(frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    const Frame& f = frames[i];
    if (f.duplicate_of >= 0) continue;
    item_of[i] = items.size();
    PackItem item;
    item.w = f.w, item.h = f.h;
    const auto listed = earlier.find(f.name);
    if (listed != earlier.end() && listed->second.w == f.w && listed->second.h == f.h) {
      item.has_kept = true;
      item.kept_sheet = listed->second.sheet;
      item.kept_x = listed->second.x, item.kept_y = listed->second.y;
      item.kept_rotated = listed->second.rotated;
    }
    items.push_back(item);
  }
  const PackResult packed = pack_turned_within_sheets(&items, packer_options(c));
  if (packed.too_large >= 0) {
    for (size_t i = 0; i < frames.size(); ++i) {
      if (frames[i].duplicate_of < 0 && item_of[i] == size_t(packed.too_large)) {
        const Frame& f = frames[i];
        fail(inputs[size_t(f.input)].path + ": the frame " + f.name + " (" + std::to_string(f.w) +
             "x" + std::to_string(f.h) + ") is larger than a sheet can hold (--max-size " +
             std::to_string(c.max_w) + "x" + std::to_string(c.max_h) + ", --border " +
             std::to_string(c.border) + ", --extrude " + std::to_string(c.extrude) + ")");
      }
    }
  }
  std::vector<FramePlace> places(frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    const size_t original = frames[i].duplicate_of >= 0 ? size_t(frames[i].duplicate_of) : i;
    const PackPlace& p = packed.places[item_of[original]];
    places[i] = FramePlace{p.sheet, p.x, p.y, p.rotated};
  }
  for (const PackSheet& s : packed.sheets) sizes->push_back(SheetSize{s.width, s.height});
  return places;
}

// "kept N, moved N, added N, removed N", frame names against the earlier list.
std::string summary(const std::vector<Frame>& frames, const std::vector<FramePlace>& places,
                    const std::map<std::string, ListedPlace>& earlier) {
  int kept = 0, moved = 0, added = 0;
  std::map<std::string, bool> present;
  for (size_t i = 0; i < frames.size(); ++i) {
    present[frames[i].name] = true;
    const auto listed = earlier.find(frames[i].name);
    if (listed == earlier.end()) {
      ++added;
      continue;
    }
    const ListedPlace& l = listed->second;
    const FramePlace& p = places[i];
    const bool same = l.sheet == p.sheet && l.x == p.x && l.y == p.y && l.rotated == p.rotated &&
                      l.w == frames[i].w && l.h == frames[i].h;
    ++(same ? kept : moved);
  }
  int removed = 0;
  for (const auto& [name, place] : earlier) removed += present.count(name) ? 0 : 1;
  return "kept " + std::to_string(kept) + ", moved " + std::to_string(moved) + ", added " +
         std::to_string(added) + ", removed " + std::to_string(removed);
}

int run(int argc, char** argv) {
  PackCommand c;
  std::string error;
  switch (pack_parse_command(argc, argv, &c, &error)) {
    case CommandResult::kHelp:
      std::fputs(kPackHelp, stdout);
      return kExitOk;
    case CommandResult::kVersion:
      std::printf("tavrolin-pack %s\n", kPackVersion);
      return kExitOk;
    case CommandResult::kError:
      pack_report(error);
      return kExitFailure;
    case CommandResult::kRun:
      break;
  }
  check_outputs_apart(c);
  PackProgress progress(!c.quiet && isatty(2));
  OptionFiles options;
  switch (option_files_load(c, &options, &error)) {
    case OptionFilesResult::kNoMemory:
      throw std::bad_alloc();
    case OptionFilesResult::kFailed:
      fail(error);
    case OptionFilesResult::kLoaded:
      break;
  }
  std::fputs(options.warnings.c_str(), stderr);
  std::vector<std::string> folders;
  const std::vector<InputFile> inputs = collect(c, &folders);
  progress.stage("reading");
  FrameSet set = read_frames(c, inputs);
  if (!options.comment) options.comment = set.comment;
  bool list_read = false;
  const std::map<std::string, ListedPlace> earlier = earlier_places(c, &list_read);
  progress.stage("packing");
  std::vector<SheetSize> sizes;
  const std::vector<FramePlace> places = place_frames(c, set.frames, inputs, earlier, &sizes);
  const SheetRows rows = pack_rows(set.frames, places, sizes, c.extrude);
  PackOutputs outputs{c, inputs, set.frames, places, rows, options, folders, list_read};
  const int status = pack_write_outputs(outputs, &progress);
  option_files_free(&options);
  progress.done();
  if (status == kExitOk && !c.quiet && !c.list.empty()) {
    std::printf("%s\n", summary(set.frames, places, earlier).c_str());
  }
  return status;
}

}  // namespace

int pack_main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const RunEnded& ended) {
    return ended.status;
  } catch (const std::bad_alloc&) {
    pack_report("out of memory");
    return kExitNoMemory;
  }
}
