#include "pack/pack_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/exit_status.h"
#include "pack/frames/frames.h"
#include "pack/frames/inputs.h"
#include "pack/option_files.h"
#include "pack/pack_messages.h"
#include "pack/pack_options.h"
#include "pack/place/packer.h"
#include "pack/write/output_names.h"
#include "pack/write/pack_list.h"
#include "pack/write/pack_outputs.h"
#include "pack/write/sheet_rows.h"
#include "pack/write/write_options.h"

namespace {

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
      if (write_is_numbered_name(*first, path)) own.push_back(path);
    }
  }
  return own;
}

// Refuses a command whose outputs would overwrite each other: the same path given for two of
// them, or one of them named as another's numbered sheet or data file.
Status check_outputs_apart(const PackCommand& c) {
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
    const std::string a = frames_normalised_path(*outputs[i].path);
    for (size_t j = i + 1; j < std::size(outputs); ++j) {
      if (outputs[j].path->empty()) continue;
      const std::string b = frames_normalised_path(*outputs[j].path);
      const bool numbered = (outputs[i].numbered && write_is_numbered_name(a, b)) ||
                            (outputs[j].numbered && write_is_numbered_name(b, a));
      if (a == b || numbered) {
        return status_bad_input(*outputs[j].path, std::string("given to ") + outputs[i].option +
                                                      " and " + outputs[j].option +
                                                      ", which would write over each other");
      }
    }
  }
  return status_ok();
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

Status collect(const PackCommand& c, std::vector<InputFile>* inputs,
               std::vector<std::string>* folders) {
  const Status collected = frames_collect_inputs(c.inputs, own_outputs(c), inputs, folders);
  if (!collected.ok()) return collected;
  for (const InputFile& input : *inputs) {
    if (input.path.find_first_of("\r\n") != std::string::npos) {
      return status_bad_input(input.path,
                              "a path with a line break cannot be named in the area list");
    }
  }
  if (inputs->empty()) return status_bad_input({}, "no image found in the inputs given");
  // A file named as an input is read even when it is one of the outputs: writing it would
  // lose it.
  std::vector<std::pair<std::string, bool>> outputs;  // normalised, and whether numbered
  for (const std::string* output :
       {&c.sheet, &c.data, &c.swap_index, &c.list, &c.depfile, &c.swap_lut}) {
    if (output->empty()) continue;
    const bool numbered = output == &c.sheet || output == &c.data || output == &c.swap_index;
    outputs.emplace_back(frames_normalised_path(*output), numbered);
  }
  for (const InputFile& input : *inputs) {
    const std::string path = frames_normalised_path(input.path);
    for (const auto& [out, numbered] : outputs) {
      if (path == out || (numbered && write_is_numbered_name(out, path))) {
        return status_bad_input(input.path,
                                "given as an input and as an output, which would write over it");
      }
    }
  }
  return status_ok();
}

Status read_frames(const PackCommand& c, const std::vector<InputFile>& inputs, FrameSet* set) {
  const Status read = frames_read(inputs, frame_options(c), set);
  if (!read.ok()) return read;
  if (set->frames.empty()) {
    return status_bad_input({}, "no frame to pack: every input is empty (see --keep-empty)");
  }
  return status_ok();
}

// The places of the earlier list, or none when it cannot be used (which the run says); *read
// tells whether there was a list to read.
Status earlier_places(const PackCommand& c, const WriteOptions& o,
                      std::map<std::string, ListedPlace>* places, bool* read) {
  *read = false;
  if (c.list.empty() || c.repack) return status_ok();
  size_t size = 0;
  HeapPtr<uint8_t> data;
  const Status status = frames_read_whole(c.list, &data, &size);
  if (status.kind == StatusKind::kNoMemory) return status;
  // A list that cannot be read is one that is not there yet.
  if (!status.ok()) return status_ok();
  *read = true;
  const std::string text(reinterpret_cast<const char*>(data.get()), size);
  switch (write_read_list(text, write_packing_line(o), places)) {
    case ListUse::kPlaces:
      break;
    case ListUse::kNotOurs:
      pack_report(c.list + ": not an area list of tavrolin-pack; packing anew");
      break;
    case ListUse::kOptionsChanged:
      pack_report(c.list + ": packed with other options; packing anew");
      break;
  }
  return status_ok();
}

PackOptions packer_options(const PackCommand& c) {
  PackOptions o;
  o.max_w = c.max_w, o.max_h = c.max_h;
  o.padding = c.padding, o.border = c.border, o.extrude = c.extrude;
  o.rotate = c.rotate, o.pot = c.pot;
  o.reserve_corner = !c.variant.empty();
  return o;
}

// Packs the items, turning frames only where the sheet also holds the frame's rectangle as it
// is before the turn: the area list's reader sizes an image by its rows before their
// operators, so a turned frame whose unturned rectangle reached past the sheet would make
// tavrolin's sheet larger than tavrolin-pack's. Frames placed so are packed again unturned,
// a few rounds at most, then every frame is.
PackResult pack_turned_within_sheets(std::vector<PackItem>* items, const PackOptions& options) {
  constexpr int kRounds = 8;
  for (int round = 0;; ++round) {
    PackResult packed = place_pack(*items, options);
    if (packed.too_large >= 0 || !options.rotate) return packed;
    bool repack = false;
    for (size_t i = 0; i < items->size(); ++i) {
      const PackPlace& p = packed.places[i];
      PackItem& item = (*items)[i];
      const PackSheet& sheet = packed.sheets[size_t(p.sheet)];
      const bool reaches_past = p.x + item.w > sheet.width || p.y + item.h > sheet.height;
      if (p.rotated && (reaches_past || round == kRounds)) {
        item.may_rotate = false;
        item.has_kept = false;
        repack = true;
      }
    }
    if (!repack) return packed;
  }
}

// Packs the frames that are no duplicate; sets every frame's place and the sheets' sizes.
Status place_frames(const PackCommand& c, const std::vector<Frame>& frames,
                    const std::vector<InputFile>& inputs,
                    const std::map<std::string, ListedPlace>& earlier,
                    std::vector<FramePlace>* places, std::vector<SheetSize>* sizes) {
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
        return status_bad_input(
            inputs[size_t(f.input)].path,
            "the frame " + f.name + " (" + std::to_string(f.w) + "x" + std::to_string(f.h) +
                ") is larger than a sheet can hold (--max-size " + std::to_string(c.max_w) + "x" +
                std::to_string(c.max_h) + ", --border " + std::to_string(c.border) +
                ", --extrude " + std::to_string(c.extrude) + ")");
      }
    }
  }
  places->resize(frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    const size_t original = frames[i].duplicate_of >= 0 ? size_t(frames[i].duplicate_of) : i;
    const PackPlace& p = packed.places[item_of[original]];
    (*places)[i] = FramePlace{p.sheet, p.x, p.y, p.rotated};
  }
  for (const PackSheet& s : packed.sheets) sizes->push_back(SheetSize{s.width, s.height});
  return status_ok();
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

// What the writers take of the command line.
WriteOptions write_options(const PackCommand& c) {
  WriteOptions o;
  o.sheet = c.sheet, o.data = c.data, o.list = c.list, o.depfile = c.depfile;
  o.array_format = c.array_format, o.multi_atlas = c.multi_atlas;
  o.swap_index = c.swap_index, o.swap_lut = c.swap_lut;
  o.version = kPackVersion;
  o.grids = c.grids;
  o.trim = c.trim, o.rotate = c.rotate, o.pot = c.pot;
  o.max_w = c.max_w, o.max_h = c.max_h;
  o.padding = c.padding, o.border = c.border, o.extrude = c.extrude;
  o.truecolor = c.truecolor, o.strict_palette = c.strict_palette;
  o.palette = c.palette, o.replace = c.replace, o.variant = c.variant;
  o.exact_palette = c.exact_palette;
  o.swap_palettes = c.swap_palettes;
  return o;
}

// Everything a run loads and makes, from the colour files to the frames' places.
struct Run {
  SheetColors colors;
  std::vector<InputFile> inputs;
  std::vector<std::string> folders;
  FrameSet set;
  bool list_read = false;
  std::map<std::string, ListedPlace> earlier;
  std::vector<FramePlace> places;
  std::vector<SheetSize> sizes;

  Run() = default;
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;
  ~Run() { option_files_free(&colors); }
};

// Reads, packs and writes; on success sets *summary to the line that tells the frames'
// places against the earlier list (when there is a list).
Status make(const PackCommand& c, PackProgress* progress, std::optional<std::string>* summary) {
  Status status = check_outputs_apart(c);
  if (!status.ok()) return status;
  Run run;
  status = option_files_load(c, &run.colors);
  if (!status.ok()) return status;
  std::fputs(run.colors.warnings.c_str(), stderr);
  status = collect(c, &run.inputs, &run.folders);
  if (!status.ok()) return status;
  progress->stage("reading");
  status = read_frames(c, run.inputs, &run.set);
  if (!status.ok()) return status;
  if (!run.colors.comment) run.colors.comment = run.set.comment;
  const WriteOptions options = write_options(c);
  status = earlier_places(c, options, &run.earlier, &run.list_read);
  if (!status.ok()) return status;
  progress->stage("packing");
  status = place_frames(c, run.set.frames, run.inputs, run.earlier, &run.places, &run.sizes);
  if (!status.ok()) return status;
  const SheetRows rows = write_rows(run.set.frames, run.places, run.sizes, c.extrude);
  const WriteRun written{options, run.inputs, run.set.frames, run.places,
                         rows,    run.colors, run.folders,    run.list_read};
  const WriteEvents events{pack_report, [&](const std::string& what) { progress->stage(what); }};
  status = write_outputs(written, events);
  if (status.ok() && !c.list.empty()) *summary = ::summary(run.set.frames, run.places, run.earlier);
  return status;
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
  PackProgress progress(!c.quiet && isatty(2));
  std::optional<std::string> summary;
  const Status status = make(c, &progress, &summary);
  if (!status.ok()) pack_report(pack_failure_message(status));
  progress.done();
  if (summary && !c.quiet) std::printf("%s\n", summary->c_str());
  return exit_status_of(status);
}

}  // namespace

int pack_main(int argc, char** argv) {
  // Memory the standard containers could not get ends the run here, as a status of its own.
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    pack_report(pack_failure_message(status_no_memory()));
    return exit_status_of(status_no_memory());
  }
}
