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
#include "base/owned_fd.h"
#include "pack/frames/frame_records.h"
#include "pack/frames/frames.h"
#include "pack/frames/inputs.h"
#include "pack/option_files.h"
#include "pack/pack_layout.h"
#include "pack/pack_messages.h"
#include "pack/pack_options.h"
#include "pack/pack_paths.h"
#include "pack/write/kept_sheets.h"
#include "pack/write/output_names.h"
#include "pack/write/pack_list.h"
#include "pack/write/pack_outputs.h"
#include "pack/write/sheet_rows.h"
#include "pack/write/standing_run.h"
#include "pack/write/write_options.h"

namespace {

// The cores this process may run on, at least 1.
int32_t usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

// The threads the run uses: -j's, or every core it may run on.
int32_t run_jobs(const PackCommand& c) {
  return c.jobs > 0 ? c.jobs : usable_cores();
}

FrameOptions frame_options(const PackCommand& c) {
  FrameOptions options;
  options.jobs = run_jobs(c);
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
  HeapPtr<uint8_t> bytes;
  std::string_view text;  // its bytes, read where they are
  std::vector<std::string> outputs;
  bool recorded = false;
  const std::vector<std::string>* record() const { return recorded ? &outputs : nullptr; }
};

Status read_earlier_list(const PackCommand& c, EarlierList* earlier) {
  if (c.list.empty()) return status_ok();
  size_t size = 0;
  const Status status = frames_read_whole(c.list, &earlier->bytes, &size);
  if (status.kind == StatusKind::kNoMemory) return status;
  // A list that cannot be read is one that is not there yet, which records no output.
  earlier->there = status.ok();
  if (earlier->there) earlier->text = {reinterpret_cast<const char*>(earlier->bytes.get()), size};
  earlier->outputs = write_listed_outputs(earlier->text);
  earlier->recorded = !earlier->there || !earlier->outputs.empty();
  return status_ok();
}

// Whether `text` holds a "\r" or a "\n" (checked over every input and frame name: a plain
// loop, as find_first_of costs more).
bool has_line_break(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; });
}

// Collects the inputs, each with its stamp from the walk's stat (before any is read).
Status collect(const PackCommand& c, const EarlierList& earlier, std::vector<InputFile>* inputs,
               std::vector<FileStamp>* stamps, std::vector<std::string>* folders) {
  const Status collected = frames_collect_inputs(c.inputs, pack_own_outputs(c, earlier.record()),
                                                 inputs, folders, run_jobs(c), stamps);
  if (!collected.ok()) return collected;
  for (const InputFile& input : *inputs) {
    if (has_line_break(input.path)) {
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

// What the records say of how the inputs became frames: the program's version (whose
// decoders made them) and the frame options.
std::string frame_options_record(const PackCommand& c) {
  return std::string("version ") + kPackVersion + ", " + frames_options_line(frame_options(c));
}

// What a run with a list knows of the earlier run's records and its own.
struct Rerun {
  bool on = false;     // the run has a list, and so records
  bool have = false;   // the earlier list holds records
  RunRecords earlier;  // its frames and trusted inputs are handed over to this run's, not copied
  int64_t list_mtime_ns = 0;
  std::vector<FileStamp> stamps;  // one per input, taken by the walk, before it is read
  std::vector<int32_t> trusted;   // per input, its records' index or -1 (frame_records.h)
  RerunState state;
};

// Finds which inputs the earlier records still describe, by the stamps the walk took. With a
// recorded comment, whose input the records do not name, nothing is taken from them unless
// every input is.
void find_trusted(const PackCommand& c, const std::vector<InputFile>& inputs, bool use_records,
                  Rerun* r) {
  r->trusted.assign(inputs.size(), -1);
  if (!use_records || !r->have || r->earlier.frame_options != frame_options_record(c)) return;
  r->trusted = frames_trusted_inputs(inputs, r->stamps, r->earlier.inputs, r->list_mtime_ns);
  const bool all = std::find(r->trusted.begin(), r->trusted.end(), -1) == r->trusted.end();
  if (r->earlier.comment && !all) r->trusted.assign(inputs.size(), -1);
}

// The run inputs of the indexes in `subset`.
std::vector<InputFile> inputs_of(const std::vector<InputFile>& inputs,
                                 const std::vector<int32_t>& subset) {
  std::vector<InputFile> some;
  for (int32_t i : subset) some.push_back(inputs[size_t(i)]);
  return some;
}

// Reads the frames, taking those of trusted inputs from the records; false in *merged when
// they could not be (the caller then reads every input).
Status read_frames_recorded(const PackCommand& c, const std::vector<InputFile>& inputs, Rerun* r,
                            FrameSet* set, bool* merged) {
  *merged = false;
  std::vector<int32_t> subset;
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (r->trusted[i] < 0) subset.push_back(int32_t(i));
  }
  FrameSet decoded;
  if (!frames_read(inputs_of(inputs, subset), frame_options(c), &decoded).ok()) return status_ok();
  const std::optional<std::string> comment =
      r->earlier.comment ? r->earlier.comment : decoded.comment;
  *set = FrameSet{};
  // The recorded frames are of no use after this: their names are handed over, not copied.
  if (!frames_merge(r->trusted, std::move(r->earlier.frames), std::move(decoded), &set->frames,
                    &set->hashes)) {
    return status_ok();
  }
  set->comment = comment;
  *merged = true;
  if (set->frames.empty()) {
    return status_bad_input({}, "no frame to pack: every input is empty (see --skip-empty)");
  }
  return status_ok();
}

// Reads the run's frames: from the records where they may be, else by decoding every input.
Status read_run_frames(const PackCommand& c, const std::vector<InputFile>& inputs, Rerun* r,
                       FrameSet* set) {
  if (std::find_if(r->trusted.begin(), r->trusted.end(), [](int32_t t) { return t >= 0; }) !=
      r->trusted.end()) {
    bool merged = false;
    const Status status = read_frames_recorded(c, inputs, r, set, &merged);
    if (!status.ok() || merged) return status;
    r->trusted.assign(inputs.size(), -1);
  }
  return read_frames(c, inputs, set);
}

// This run's records, but for its outputs, which the writing adds; and the sheets that stand
// from the earlier run.
void make_records(const PackCommand& c, const WriteOptions& o, const Run& run,
                  const SheetRows& rows, Rerun* r) {
  RunRecords& now = r->state.records;
  now = RunRecords{};
  now.frame_options = frame_options_record(c);
  bool trusted = false;
  now.sheet_options = write_sheet_options_line(o, run.colors.comment, r->list_mtime_ns, &trusted);
  now.comment = run.set.comment;
  now.inputs.reserve(run.inputs.size());
  now.frames.reserve(run.set.frames.size());
  // A trusted input's earlier record is its path, name and stamp already: it is taken over
  // (once) rather than copied.
  std::vector<bool> taken(r->earlier.inputs.size(), false);
  for (size_t i = 0; i < run.inputs.size(); ++i) {
    const int32_t t = r->trusted[i];
    if (t >= 0 && !taken[size_t(t)]) {
      taken[size_t(t)] = true;
      now.inputs.push_back(std::move(r->earlier.inputs[size_t(t)]));
    } else {
      now.inputs.push_back(InputRecord{run.inputs[i].path, run.inputs[i].name, r->stamps[i]});
    }
  }
  for (size_t i = 0; i < run.set.frames.size(); ++i) {
    const Frame& f = run.set.frames[i];
    now.frames.push_back(
        FrameRecord{f.input, f.source, f.box, f.duration_ms, run.set.hashes[i], f.name});
  }
  for (const PixelHash& sheet : write_sheet_hashes(rows, run.set.hashes)) {
    now.sheets.push_back(SheetRecord{sheet, 0});
  }
  r->state.kept.assign(run.sizes.size(), std::nullopt);
  r->state.earlier = r->have ? &r->earlier : nullptr;
  if (!r->have || !trusted || !write_sheets_may_stand(o)) return;
  r->state.kept = write_kept_sheets(
      now, r->earlier, [&](int32_t s) { return write_numbered_name(o.sheet, int(s)); });
  for (size_t s = 0; s < r->state.kept.size(); ++s) {
    if (r->state.kept[s]) now.sheets[s].colors = r->earlier.sheets[s].colors;
  }
}

// The inputs, by run index, of the frames drawn on sheets that do not stand and have no
// pixels yet (an original's pixels are needed wherever it or a repeat of it is drawn).
std::vector<int32_t> inputs_to_draw(const Run& run, const SheetRows& rows, const Rerun& r) {
  std::vector<bool> needed(run.inputs.size(), false);
  for (const SheetRow& row : rows.rows) {
    if (row.sizing || r.state.kept[size_t(row.sheet)]) continue;
    const Frame& f = run.set.frames[size_t(row.frame)];
    const Frame& o = f.duplicate_of >= 0 ? run.set.frames[size_t(f.duplicate_of)] : f;
    if (o.pixels.empty()) needed[size_t(o.input)] = true;
  }
  std::vector<int32_t> subset;
  for (size_t i = 0; i < needed.size(); ++i) {
    if (needed[i]) subset.push_back(int32_t(i));
  }
  return subset;
}

// Decodes the inputs whose frames the sheets to draw need; false when they no longer give
// the frames recorded, for the caller to read everything.
bool decode_to_draw(const PackCommand& c, Run* run, const SheetRows& rows, const Rerun& r) {
  const std::vector<int32_t> subset = inputs_to_draw(*run, rows, r);
  if (subset.empty()) return true;
  FrameSet read;
  if (!frames_read(inputs_of(run->inputs, subset), frame_options(c), &read).ok()) return false;
  return frames_fill_pixels(std::move(read), subset, run->set.hashes, &run->set.frames);
}

// The key the list records for the next run's outputs to stand whole, or none when they may
// not: when its sheets are always made anew, or a name or path leaves its records short. (The
// run that checks the key also checks that the colour files are old enough to trust.)
std::optional<PixelHash> standing_key_to_record(const PackCommand& c, const WriteOptions& o,
                                                const Run& run) {
  if (!write_sheets_may_stand(o)) return std::nullopt;
  for (const Frame& f : run.set.frames) {
    if (has_line_break(f.name)) return std::nullopt;
  }
  for (const PackOutput& output : pack_outputs_named(c)) {
    if (has_line_break(output.path)) return std::nullopt;
  }
  return write_standing_key(
      StandingRun{o, frame_options_record(c), c.repack, run.list_read, run.inputs, run.folders});
}

// Whether the earlier run's outputs stand whole for this run (standing_run.h): its records'
// key is this run's, every input and colour file is as recorded, and so are the list and every
// output.
bool outputs_stand(const PackCommand& c, const WriteOptions& o, const Run& run, const Rerun& r) {
  if (!r.earlier.standing || !write_sheets_may_stand(o)) return false;
  if (std::find(r.trusted.begin(), r.trusted.end(), -1) != r.trusted.end()) return false;
  // This run reads the list, since there is one with records, unless told to repack.
  const StandingRun now{o, frame_options_record(c), c.repack, !c.repack, run.inputs, run.folders};
  if (!(*r.earlier.standing == write_standing_key(now))) return false;
  bool trusted = false;
  const std::optional<std::string> comment =
      run.colors.comment ? run.colors.comment : r.earlier.comment;
  if (write_sheet_options_line(o, comment, r.list_mtime_ns, &trusted) != r.earlier.sheet_options ||
      !trusted) {
    return false;
  }
  return write_list_sealed(run.list.text) && write_outputs_stand(r.earlier, o.jobs);
}

// The places of the earlier list, or none when it cannot be used (which the run says); *read
// tells whether there was a list to read.
Status earlier_places(const PackCommand& c, const WriteOptions& o, const EarlierList& earlier,
                      bool say, std::map<std::string, ListedPlace>* places, bool* read) {
  *read = false;
  if (!earlier.there || c.repack) return status_ok();
  *read = true;
  ListUse use = ListUse::kNotOurs;
  const Status listed = write_read_list(earlier.text, write_packing_line(o), places, &use);
  if (!listed.ok() || !say) return listed;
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
  o.jobs = run_jobs(c);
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

// On a rerun whose earlier outputs stand whole, tells what writing them again would tell, sets
// *summary and returns true; false when they do not stand.
bool take_standing_outputs(const PackCommand& c, PackProgress* progress, const Run& run,
                           Rerun* rerun, std::optional<std::string>* summary) {
  find_trusted(c, run.inputs, true, rerun);
  if (!outputs_stand(c, write_options(c), run, *rerun)) return false;
  progress->stage("reading");
  progress->stage("packing");
  const WriteEvents events{pack_report, [&](const std::string& what) { progress->stage(what); }};
  write_standing_events(rerun->earlier, c.sheet, events);
  *summary = pack_summary(PlaceCounts{int(rerun->earlier.frames.size()), 0, 0, 0});
  return true;
}

// Takes the lock on the run's outputs into *lock, held until it goes: waits for any other
// run on the same outputs to end, saying so when it must wait.
Status lock_outputs(const PackCommand& c, OwnedFd* lock) {
  const std::string path = output_set_lock_path(c.sheet);
  bool busy = false;
  const Status status = output_set_lock(path, false, &lock->fd, &busy);
  if (!status.ok() || !busy) return status;
  pack_report("waiting for another run on " + c.sheet);
  return output_set_lock(path, true, &lock->fd, &busy);
}

// Reads and packs with the records or, when they fail to give the frames, without; then
// writes.
Status read_pack_write(const PackCommand& c, PackProgress* progress, Run* run, Rerun* rerun,
                       bool use_records, std::optional<std::string>* summary, bool* retry) {
  *retry = false;
  find_trusted(c, run->inputs, use_records, rerun);
  progress->stage("reading");
  Status status = read_run_frames(c, run->inputs, rerun, &run->set);
  if (!status.ok()) return status;
  if (!run->colors.comment) run->colors.comment = run->set.comment;
  const WriteOptions options = write_options(c);
  run->earlier.clear();
  status = earlier_places(c, options, run->list, use_records, &run->earlier, &run->list_read);
  if (!status.ok()) return status;
  progress->stage("packing");
  status =
      pack_place_frames(c, run->set.frames, run->inputs, run->earlier, &run->places, &run->sizes);
  if (status.ok() && run->list.recorded) {
    status = pack_check_inputs_apart(c, run->inputs, int(run->sizes.size()));
  }
  if (!status.ok()) return status;
  const SheetRows rows = write_rows(run->set.frames, run->places, run->sizes, c.extrude);
  if (rerun->on) {
    make_records(c, options, *run, rows, rerun);
    if (!decode_to_draw(c, run, rows, *rerun)) return *retry = true, status_ok();
    rerun->state.records.standing = standing_key_to_record(c, options, *run);
  }
  WriteRun written{options, run->inputs, run->set.frames, run->places,
                   rows,    run->colors, run->folders,    run->list_read};
  if (rerun->on) written.rerun = &rerun->state;
  const WriteEvents events{pack_report, [&](const std::string& what) { progress->stage(what); }};
  status = write_outputs(written, events, run->list.outputs);
  if (status.ok() && !c.list.empty())
    *summary = pack_summary(pack_place_counts(run->set.frames, run->places, run->earlier));
  return status;
}

// Reads, packs and writes; on success sets *summary to the line that tells the frames'
// places against the earlier list (when there is a list).
Status make(const PackCommand& c, PackProgress* progress, std::optional<std::string>* summary) {
  Status status = pack_check_outputs_apart(c);
  for (const PackOutput& output : pack_outputs_named(c)) {
    if (status.ok()) status = output_set_check(output.path);
  }
  if (!status.ok()) return status;
  OwnedFd lock;
  status = lock_outputs(c, &lock);
  if (!status.ok()) return status;
  Run run;
  status = option_files_load(c, &run.colors);
  if (!status.ok()) return status;
  std::fputs(run.colors.warnings.c_str(), stderr);
  status = read_earlier_list(c, &run.list);
  if (!status.ok()) return status;
  Rerun rerun;
  status = collect(c, run.list, &run.inputs, &rerun.stamps, &run.folders);
  if (!status.ok()) return status;
  rerun.on = !c.list.empty();
  rerun.have = rerun.on && run.list.there && write_read_records(run.list.text, &rerun.earlier);
  if (rerun.have) rerun.list_mtime_ns = frames_stamp(c.list).mtime_ns;
  if (rerun.have && take_standing_outputs(c, progress, run, &rerun, summary)) return status_ok();
  const std::optional<std::string> colors_comment = run.colors.comment;
  bool retry = false;
  status = read_pack_write(c, progress, &run, &rerun, true, summary, &retry);
  if (!retry) return status;
  run.colors.comment = colors_comment;
  return read_pack_write(c, progress, &run, &rerun, false, summary, &retry);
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
