#include "pack/pack_run.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "base/exit_status.h"
#include "base/output_set.h"
#include "pack/frames/frames.h"
#include "pack/frames/inputs.h"
#include "pack/option_files.h"
#include "pack/pack_layout.h"
#include "pack/pack_messages.h"
#include "pack/pack_options.h"
#include "pack/pack_paths.h"
#include "pack/write/pack_list.h"
#include "pack/write/pack_outputs.h"
#include "pack/write/sheet_rows.h"
#include "pack/write/write_options.h"

namespace {

// The cores this process may run on, at least 1.
int32_t usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

FrameOptions frame_options(const PackCommand& c) {
  FrameOptions options;
  options.jobs = c.jobs > 0 ? c.jobs : usable_cores();
  options.trim = c.trim;
  options.empty = c.skip_empty   ? EmptyFrames::kDropped
                  : c.keep_empty ? EmptyFrames::kWhole
                                 : EmptyFrames::kOnePixel;
  options.max_input_pixels = c.max_input_pixels;
  for (const GridSpec& g : c.grids) {
    if (g.path.empty()) {
      options.grid = GridSize{g.w, g.h};
    } else {
      options.path_grids.push_back(PathGrid{GridSize{g.w, g.h}, g.path});
    }
  }
  return options;
}

// The earlier run's record of its outputs, or null when there is none to go by: no list, or a
// list written without one (by another program or an older version).
struct EarlierList {
  bool there = false;  // a list was read
  std::string text;
  std::vector<std::string> outputs;
  bool recorded = false;
  const std::vector<std::string>* record() const { return recorded ? &outputs : nullptr; }
};

Status read_earlier_list(const PackCommand& c, EarlierList* earlier) {
  if (c.list.empty()) return status_ok();
  size_t size = 0;
  HeapPtr<uint8_t> data;
  const Status status = frames_read_whole(c.list, &data, &size);
  if (status.kind == StatusKind::kNoMemory) return status;
  // A list that cannot be read is one that is not there yet, which records no output.
  earlier->there = status.ok();
  if (earlier->there) earlier->text.assign(reinterpret_cast<const char*>(data.get()), size);
  earlier->outputs = write_listed_outputs(earlier->text);
  earlier->recorded = !earlier->there || !earlier->outputs.empty();
  return status_ok();
}

Status collect(const PackCommand& c, const EarlierList& earlier, std::vector<InputFile>* inputs,
               std::vector<std::string>* folders) {
  const Status collected =
      frames_collect_inputs(c.inputs, pack_own_outputs(c, earlier.record()), inputs, folders);
  if (!collected.ok()) return collected;
  for (const InputFile& input : *inputs) {
    if (input.path.find_first_of("\r\n") != std::string::npos) {
      return status_bad_input(input.path,
                              "a path with a line break cannot be named in the area list");
    }
  }
  if (inputs->empty()) return status_bad_input({}, "no image found in the inputs given");
  for (const GridSpec& g : c.grids) {
    if (g.path.empty() || frames_grid_path_matches(g.path, *inputs)) continue;
    return status_bad_input({}, "--grid " + std::to_string(g.w) + "x" + std::to_string(g.h) + ":" +
                                    g.path + ": no input is " + g.path + " or inside it");
  }
  return pack_check_inputs_apart(c, *inputs, earlier.recorded ? 1 : -1);
}

Status read_frames(const PackCommand& c, const std::vector<InputFile>& inputs, FrameSet* set) {
  const Status read = frames_read(inputs, frame_options(c), set);
  if (!read.ok()) return read;
  if (set->frames.empty()) {
    return status_bad_input({}, "no frame to pack: every input is empty (see --skip-empty)");
  }
  return status_ok();
}

// The places of the earlier list, or none when it cannot be used (which the run says); *read
// tells whether there was a list to read.
Status earlier_places(const PackCommand& c, const WriteOptions& o, const EarlierList& earlier,
                      std::map<std::string, ListedPlace>* places, bool* read) {
  *read = false;
  if (!earlier.there || c.repack) return status_ok();
  *read = true;
  ListUse use = ListUse::kNotOurs;
  const Status listed = write_read_list(earlier.text, write_packing_line(o), places, &use);
  if (!listed.ok()) return listed;
  switch (use) {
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

// What the writers take of the command line.
WriteOptions write_options(const PackCommand& c) {
  WriteOptions o;
  o.jobs = c.jobs > 0 ? c.jobs : usable_cores();
  o.compress = c.compress;
  o.sheet = c.sheet, o.data = c.data, o.list = c.list, o.depfile = c.depfile;
  o.multi_atlas = c.multi_atlas;
  o.animations = c.animations, o.pivot = c.pivot, o.fps = c.fps;
  o.css_prefix = c.css_prefix;
  o.swap_index = c.swap_index, o.swap_lut = c.swap_lut;
  o.version = kPackVersion;
  o.grids = c.grids;
  o.trim = c.trim, o.rotate = c.rotate, o.pot = c.pot;
  o.max_w = c.max_w, o.max_h = c.max_h;
  o.padding = c.padding, o.border = c.border, o.extrude = c.extrude;
  o.truecolor = c.truecolor, o.strict_palette = c.strict_palette;
  o.quantize = c.quantize, o.premultiplied = c.premultiply, o.bleed = c.bleed;
  o.palette = c.palette, o.replace = c.replace, o.variant = c.variant;
  o.exact_palette = c.exact_palette;
  o.swap_palettes = c.swap_palettes;
  return o;
}

// Everything a run loads and makes, from the colour files to the frames' places.
struct Run {
  ColorFiles colors;
  std::vector<InputFile> inputs;
  std::vector<std::string> folders;
  FrameSet set;
  EarlierList list;
  bool list_read = false;
  std::map<std::string, ListedPlace> earlier;
  std::vector<FramePlace> places;
  std::vector<SheetSize> sizes;

  Run() = default;
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;
  ~Run() { option_files_free(&colors); }
};

// The lock on a run's outputs, held until the run ends.
struct OutputLock {
  int fd = -1;
  OutputLock() = default;
  OutputLock(const OutputLock&) = delete;
  OutputLock& operator=(const OutputLock&) = delete;
  ~OutputLock() {
    if (fd >= 0) close(fd);
  }
};

// Waits for any other run on the same outputs to end, saying so when it must wait.
Status lock_outputs(const PackCommand& c, OutputLock* lock) {
  const std::string path = output_set_lock_path(c.sheet);
  bool busy = false;
  const Status status = output_set_lock(path, false, &lock->fd, &busy);
  if (!status.ok() || !busy) return status;
  pack_report("waiting for another run on " + c.sheet);
  return output_set_lock(path, true, &lock->fd, &busy);
}

// Reads, packs and writes; on success sets *summary to the line that tells the frames'
// places against the earlier list (when there is a list).
Status make(const PackCommand& c, PackProgress* progress, std::optional<std::string>* summary) {
  Status status = pack_check_outputs_apart(c);
  for (const PackOutput& output : pack_outputs_named(c)) {
    if (status.ok()) status = output_set_check(output.path);
  }
  if (!status.ok()) return status;
  OutputLock lock;
  status = lock_outputs(c, &lock);
  if (!status.ok()) return status;
  Run run;
  status = option_files_load(c, &run.colors);
  if (!status.ok()) return status;
  std::fputs(run.colors.warnings.c_str(), stderr);
  status = read_earlier_list(c, &run.list);
  if (!status.ok()) return status;
  status = collect(c, run.list, &run.inputs, &run.folders);
  if (!status.ok()) return status;
  progress->stage("reading");
  status = read_frames(c, run.inputs, &run.set);
  if (!status.ok()) return status;
  if (!run.colors.comment) run.colors.comment = run.set.comment;
  const WriteOptions options = write_options(c);
  status = earlier_places(c, options, run.list, &run.earlier, &run.list_read);
  if (!status.ok()) return status;
  progress->stage("packing");
  status = pack_place_frames(c, run.set.frames, run.inputs, run.earlier, &run.places, &run.sizes);
  if (status.ok() && run.list.recorded) {
    status = pack_check_inputs_apart(c, run.inputs, int(run.sizes.size()));
  }
  if (!status.ok()) return status;
  const SheetRows rows = write_rows(run.set.frames, run.places, run.sizes, c.extrude);
  const WriteRun written{options, run.inputs, run.set.frames, run.places,
                         rows,    run.colors, run.folders,    run.list_read};
  const WriteEvents events{pack_report, [&](const std::string& what) { progress->stage(what); }};
  status = write_outputs(written, events, run.list.outputs);
  if (status.ok() && !c.list.empty())
    *summary = pack_summary(run.set.frames, run.places, run.earlier);
  return status;
}

// Does what the command line asks for: a refusal, the help or version text on standard
// output, or the run, its progress shown on *progress and the summary line left in *summary.
Status run(int argc, char** argv, PackProgress* progress, std::optional<std::string>* summary) {
  PackCommand c;
  CommandAction action = CommandAction::kRun;
  const Status parsed = pack_parse_command(argc, argv, &c, &action);
  if (!parsed.ok()) return parsed;
  if (action == CommandAction::kHelp) {
    std::fputs(kPackHelp, stdout);
    return status_ok();
  }
  if (action == CommandAction::kVersion) {
    std::printf("tavrolin-pack %s\n", kPackVersion);
    return status_ok();
  }
  *progress = PackProgress(!c.quiet && isatty(2));
  const Status made = make(c, progress, summary);
  if (c.quiet) summary->reset();
  return made;
}

}  // namespace

int pack_main(int argc, char** argv) {
  PackProgress progress(false);
  std::optional<std::string> summary;
  Status status;
  // Memory the standard containers could not get ends the run here, as a status of its own.
  try {
    status = run(argc, argv, &progress, &summary);
  } catch (const std::bad_alloc&) {
    status = status_no_memory();
  }
  if (!status.ok()) pack_report(pack_failure_message(status));
  progress.done();
  if (summary) std::printf("%s\n", summary->c_str());
  return exit_status_of(status);
}
