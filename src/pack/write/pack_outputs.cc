#include "pack/write/pack_outputs.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <unordered_set>
#include <utility>

#include "base/memory.h"
#include "base/output_set.h"
#include "compose/sheet_build.h"
#include "image/png_writer.h"
#include "pack/formats/format.h"
#include "pack/frames/inputs.h"
#include "pack/write/depfile.h"
#include "pack/write/exact_sheets.h"
#include "pack/write/output_names.h"
#include "pack/write/pack_list.h"
#include "pack/write/png_bytes.h"

namespace {

// Adds `bytes` for `path` to the files the run writes together at its end, once it can tell
// that `path` can take them.
Status write_file(const std::string& path, const std::string& bytes, OutputSet* out) {
  const Status checked = output_set_check(path);
  if (checked.ok()) out->files.push_back(OutputFile{path, bytes});
  return checked;
}

// The sheet's pixels through the colour passes, as tavrolin makes them before saving.
void run_passes(Image* sheet, const ColorFiles& colors) {
  compose_run_passes(sheet, SheetColors{&colors.palette, &colors.replacement, &colors.variant});
}

// How many RGBA colours the sheet holds; a run of one colour is looked up once.
size_t distinct_colors(const Image& sheet) {
  std::unordered_set<uint32_t> colors;
  const size_t count = size_t(sheet.width) * size_t(sheet.height);
  uint32_t last = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t color = pixel_at(sheet.pixels + i * 4);
    if (i > 0 && color == last) continue;
    colors.insert(color);
    last = color;
  }
  return colors.size();
}

std::string writing_stage(size_t s, size_t count) {
  return "writing " + std::to_string(s + 1) + "/" + std::to_string(count);
}

// Makes a PNG file's bytes by `make` and writes them to `name`.
template <typename Make>
Status write_png_file(const std::string& name, Make make, OutputSet* out) {
  std::string bytes;
  const Status made = make(&bytes);
  return made.ok() ? write_file(name, bytes, out) : made;
}

// Writes the `s`-th sheet mapped onto the exact palette and, when asked for, its index image.
Status write_mapped_sheet(const WriteRun& run, const ExactSheet& mapped, size_t s, OutputSet* out) {
  const WriteOptions& o = run.options;
  const std::string name = write_numbered_name(o.sheet, int(s));
  const Status status = write_png_file(
      name, [&](std::string* bytes) { return write_exact_sheet_png(run, mapped, name, bytes); },
      out);
  if (!status.ok() || o.swap_index.empty()) return status;
  const std::string index_name = write_numbered_name(o.swap_index, int(s));
  return write_png_file(
      index_name,
      [&](std::string* bytes) { return write_exact_index_png(run, mapped, index_name, bytes); },
      out);
}

// Maps every drawn sheet onto the exact palette, so that nothing is written when one pixel
// cannot be mapped, then writes the sheets, their index images and the lookup image.
Status write_exact_sheets(const WriteRun& run, std::vector<HeapPtr<uint8_t>>* pixels,
                          std::vector<Image>* sheets, const WriteEvents& events, OutputSet* out) {
  const WriteOptions& o = run.options;
  std::vector<ExactSheet> mapped(sheets->size());
  ExactSheetMapper mapper(run);
  for (size_t s = 0; s < sheets->size(); ++s) {
    run_passes(&(*sheets)[s], run.colors);
    const Status status = mapper.map((*sheets)[s], int32_t(s), &mapped[s]);
    if (!status.ok()) return status;
    (*pixels)[s].reset();
  }
  for (size_t s = 0; s < mapped.size(); ++s) {
    events.reach(writing_stage(s, mapped.size()));
    const Status status = write_mapped_sheet(run, mapped[s], s, out);
    if (!status.ok()) return status;
  }
  if (o.swap_lut.empty()) return status_ok();
  return write_png_file(
      o.swap_lut, [&](std::string* bytes) { return write_exact_lut_png(run, o.swap_lut, bytes); },
      out);
}

// Draws every sheet, runs its passes and writes it.
Status write_sheets(const WriteRun& run, const WriteEvents& events, OutputSet* out) {
  const WriteOptions& o = run.options;
  const std::vector<SheetSize>& sizes = run.rows.sizes;
  // Zeroed by calloc: a large sheet comes as fresh pages, which the system has zeroed already.
  std::vector<HeapPtr<uint8_t>> pixels(sizes.size());
  std::vector<Image> sheets(sizes.size());
  for (size_t s = 0; s < sizes.size(); ++s) {
    pixels[s].reset(
        static_cast<uint8_t*>(mem_calloc(size_t(sizes[s].width) * size_t(sizes[s].height), 4)));
    if (!pixels[s]) return status_no_memory(write_numbered_name(o.sheet, int(s)));
    sheets[s] = Image{pixels[s].get(), sizes[s].width, sizes[s].height};
  }
  const Status drawn = write_draw(run.frames, run.rows.rows, &sheets);
  if (!drawn.ok()) return drawn;
  if (run.colors.exact) return write_exact_sheets(run, &pixels, &sheets, events, out);
  const PngOptions png{!o.truecolor, true,
                       run.colors.comment ? run.colors.comment->c_str() : nullptr};
  for (size_t s = 0; s < sheets.size(); ++s) {
    const std::string name = write_numbered_name(o.sheet, int(s));
    events.reach(writing_stage(s, sheets.size()));
    run_passes(&sheets[s], run.colors);
    const size_t colors = o.truecolor ? 0 : distinct_colors(sheets[s]);
    if (colors > 256) {
      events.say(name + ": " + std::to_string(colors) +
                 " colours, more than an indexed sheet holds: near ones are merged (--truecolor "
                 "keeps them all)");
    }
    const Status status = write_png_file(
        name,
        [&](std::string* bytes) {
          return write_png_bytes(
              [&](std::FILE* file) { return img_write_png(file, &sheets[s], &png); }, name, bytes);
        },
        out);
    if (!status.ok()) return status;
    pixels[s].reset();
  }
  return status_ok();
}

// Writes the data files that `format` makes of the run.
Status write_data(const WriteRun& run, FormatWriter format, OutputSet* out) {
  const WriteOptions& o = run.options;
  std::vector<std::string> sheet_files, data_files;
  for (size_t s = 0; s < run.rows.sizes.size(); ++s) {
    sheet_files.push_back(write_numbered_name(o.sheet, int(s)));
    data_files.push_back(write_numbered_name(o.data, int(s)));
  }
  const bool exact = run.colors.exact.has_value();
  const FormatInput input{run.frames,
                          run.places,
                          run.rows.sizes,
                          std::move(sheet_files),
                          std::move(data_files),
                          o.version,
                          exact ? o.exact_palette : std::string(),
                          exact ? run.colors.exact->bit_depth : 8,
                          o.array_format,
                          o.multi_atlas};
  std::vector<FormatFile> files;
  const Status made = format(input, &files);
  for (const FormatFile& file : files) {
    const Status written = write_file(file.name, file.bytes, out);
    if (!written.ok()) return written;
  }
  return made;
}

Status write_depfile(const WriteRun& run, OutputSet* out) {
  const WriteOptions& o = run.options;
  std::vector<std::string> read;
  for (const InputFile& input : run.inputs) read.push_back(input.path);
  for (const std::string* file : {&o.palette, &o.exact_palette, &o.replace, &o.variant}) {
    if (!file->empty()) read.push_back(*file);
  }
  read.insert(read.end(), o.swap_palettes.begin(), o.swap_palettes.end());
  if (run.list_read) read.push_back(o.list);
  read.insert(read.end(), run.folders.begin(), run.folders.end());
  std::string text;
  const Status made = write_depfile_text(o.depfile, o.sheet, read, &text);
  return made.ok() ? write_file(o.depfile, text, out) : made;
}

// The files of the earlier run, as its list records them, that are this run's numbered
// outputs but that it no longer writes (it needs fewer sheets).
std::vector<std::string> no_longer_written(const WriteOptions& o, const OutputSet& set,
                                           const std::vector<std::string>& earlier) {
  std::set<std::string> written;
  for (const OutputFile& file : set.files) written.insert(frames_normalised_path(file.path));
  std::vector<std::string> removed;
  for (const std::string& path : earlier) {
    const std::string normal = frames_normalised_path(path);
    if (written.count(normal)) continue;
    for (const std::string* first : {&o.sheet, &o.data, &o.swap_index}) {
      if (!first->empty() && write_is_numbered_name(frames_normalised_path(*first), normal)) {
        removed.push_back(path);
        break;
      }
    }
  }
  return removed;
}

// Adds the list, which records every other file of the set, and orders the set so that the
// first sheet, which a depfile names as the target, is renamed last.
void finish_set(const WriteRun& run, const std::vector<std::string>& earlier, OutputSet* out) {
  const WriteOptions& o = run.options;
  out->removed = no_longer_written(o, *out, earlier);
  if (!o.list.empty()) {
    std::vector<std::string> recorded;
    for (const OutputFile& file : out->files) recorded.push_back(file.path);
    out->files.push_back(
        OutputFile{o.list, write_list_text(o, run.inputs, run.frames, run.rows, recorded)});
  }
  std::stable_partition(out->files.begin(), out->files.end(),
                        [&](const OutputFile& file) { return file.path != o.sheet; });
}

}  // namespace

Status write_outputs(const WriteRun& run, const WriteEvents& events,
                     const std::vector<std::string>& earlier_outputs) {
  const WriteOptions& o = run.options;
  OutputSet out;
  Status status = write_sheets(run, events, &out);
  if (status.ok() && !o.list.empty()) status = output_set_check(o.list);
  if (status.ok() && !o.data.empty()) status = write_data(run, format_json, &out);
  if (status.ok() && !o.depfile.empty()) status = write_depfile(run, &out);
  if (!status.ok()) return status;
  finish_set(run, earlier_outputs, &out);
  return output_set_commit(out);
}
