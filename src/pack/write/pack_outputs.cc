#include "pack/write/pack_outputs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <set>
#include <unordered_set>
#include <utility>

#include "base/output_set.h"
#include "base/parallel.h"
#include "base/table.h"
#include "compose/sheet_build.h"
#include "image/png_writer.h"
#include "pack/frames/inputs.h"
#include "pack/write/bleed.h"
#include "pack/write/data_files.h"
#include "pack/write/depfile.h"
#include "pack/write/exact_sheets.h"
#include "pack/write/kept_sheets.h"
#include "pack/write/output_names.h"
#include "pack/write/own_colors.h"
#include "pack/write/pack_list.h"
#include "pack/write/premultiply.h"
#include "pack/write/sheet_notes.h"
#include "pack/write/sheet_png.h"
#include "pack/write/sheet_rows.h"
#include "pack/write/standing_run.h"

namespace {

// Adds `bytes` for `path` to the files the run writes together at its end, once it can tell
// that `path` can take them.
Status write_file(const std::string& path, const std::string& bytes, OutputSet* out) {
  const Status checked = output_set_check(path);
  if (checked.ok()) out->files.push_back(OutputFile{path, bytes});
  return checked;
}

// The colour passes of the sheets, as tavrolin makes them before saving.
SheetColors sheet_colors(const ColorFiles& colors) {
  return SheetColors{&colors.palette, &colors.replacement, &colors.variant};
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

// Makes a PNG file's bytes by `make` and writes them to `name`.
template <typename Make>
Status write_png_file(const std::string& name, Make make, OutputSet* out) {
  std::string bytes;
  const Status made = make(&bytes);
  return made.ok() ? write_file(name, bytes, out) : made;
}

// The indices a sheet's results wait in from their making until their turn: at most this many
// sheets are made or waiting at once on `threads` threads.
int32_t sheet_window(int32_t threads) {
  return 2 * std::max(threads, 1);
}

// Maps every drawn sheet (its colour passes made on the way) onto the exact palette, a sheet a
// thread, each thread with a mapper of its own; each sheet's pixels are released once mapped.
// Returns the first sheet's failure in sheet order.
Status map_exact_sheets(const WriteRun& run, Table<OutputImage>* sheets,
                        std::vector<ExactSheet>* mapped) {
  const int32_t threads = run.options.jobs;
  std::vector<std::unique_ptr<ExactSheetMapper>> mappers(size_t(std::max(threads, 1)));
  std::vector<Status> statuses(size_t(sheets->count), status_ok());
  OrderedWork work;
  work.make = [&](int32_t s, int32_t worker) {
    std::unique_ptr<ExactSheetMapper>& mapper = mappers[size_t(worker)];
    if (!mapper) mapper = std::make_unique<ExactSheetMapper>(run);
    OutputImage& out = sheets->items[s];
    Image sheet{out.pixels, out.width, out.height};
    compose_run_passes(&sheet, sheet_colors(run.colors));
    statuses[size_t(s)] = mapper->map(sheet, s, &(*mapped)[size_t(s)]);
    std::free(out.pixels);
    out.pixels = nullptr;
    return statuses[size_t(s)].ok();
  };
  work.take = [&](int32_t s) { return statuses[size_t(s)].ok(); };
  parallel_in_order(sheets->count, threads, sheet_window(threads), work);
  for (const Status& status : statuses) {
    if (!status.ok()) return status;
  }
  return status_ok();
}

// A mapped sheet's files, made on any thread: the sheet and, when asked for, its index image.
struct MappedFiles {
  Status sheet = status_ok(), index = status_ok();
  std::string sheet_bytes, index_bytes;
};

// Makes the `s`-th mapped sheet's files.
void make_mapped_files(const WriteRun& run, const ExactSheet& mapped, const SheetEncoding& how,
                       size_t s, MappedFiles* files) {
  const WriteOptions& o = run.options;
  const std::string name = write_numbered_name(o.sheet, int(s));
  files->sheet = write_exact_sheet_png(run, mapped, how, name, &files->sheet_bytes);
  if (!files->sheet.ok() || o.swap_index.empty()) return;
  const std::string index_name = write_numbered_name(o.swap_index, int(s));
  files->index = write_exact_index_png(run, mapped, how, index_name, &files->index_bytes);
}

// Writes the `s`-th mapped sheet's files, in the order they were made.
Status write_mapped_files(const WriteRun& run, size_t s, MappedFiles* files, OutputSet* out) {
  const WriteOptions& o = run.options;
  if (!files->sheet.ok()) return files->sheet;
  Status status = write_file(write_numbered_name(o.sheet, int(s)), files->sheet_bytes, out);
  if (!status.ok() || o.swap_index.empty()) return status;
  if (!files->index.ok()) return files->index;
  return write_file(write_numbered_name(o.swap_index, int(s)), files->index_bytes, out);
}

// Maps every drawn sheet onto the exact palette, so that nothing is written when one pixel
// cannot be mapped, then writes the sheets, their index images and the lookup image, the
// sheets' files made side by side and written in sheet order.
Status write_exact_sheets(const WriteRun& run, Table<OutputImage>* sheets,
                          const WriteEvents& events, OutputSet* out) {
  const WriteOptions& o = run.options;
  std::vector<ExactSheet> mapped(size_t(sheets->count));
  Status status = map_exact_sheets(run, sheets, &mapped);
  if (!status.ok()) return status;
  std::vector<MappedFiles> files(mapped.size());
  PngPieceLimit pieces(o.jobs);
  const SheetEncoding how = sheet_encoding(o, &pieces);
  OrderedWork work;
  work.make = [&](int32_t s, int32_t) {
    make_mapped_files(run, mapped[size_t(s)], how, size_t(s), &files[size_t(s)]);
    mapped[size_t(s)] = ExactSheet{};
    return true;
  };
  work.take = [&](int32_t s) {
    events.reach(write_writing_stage(size_t(s), mapped.size()));
    status = write_mapped_files(run, size_t(s), &files[size_t(s)], out);
    files[size_t(s)] = MappedFiles{};
    return status.ok();
  };
  parallel_in_order(int32_t(mapped.size()), o.jobs, sheet_window(o.jobs), work);
  if (!status.ok() || o.swap_lut.empty()) return status;
  return write_png_file(
      o.swap_lut, [&](std::string* bytes) { return write_exact_lut_png(run, o.swap_lut, bytes); },
      out);
}

// Sets *bytes to the sheet with its pixels as they are: indexed by its own colours when they
// fit in a palette, else RGBA.
Status exact_pixels_bytes(const Image& sheet, const SheetEncoding& how, const char* comment,
                          const std::string& name, std::string* bytes) {
  OwnColorSheet own;
  bool fits = false;
  const Status indexed = write_own_colors(sheet, name, &own, &fits);
  if (!indexed.ok()) return indexed;
  if (fits) return write_own_colors_png(own, how, comment, name, bytes);
  own.indexed.indexes.reset();  // of no use, and as many bytes as the sheet has pixels
  return sheet_png_rgba(sheet, how, comment, name, bytes);
}

// Sets *bytes to the sheet's PNG file, compressed as `how` says: quantised as tavrolin does,
// RGBA, or its pixels as they are.
Status sheet_bytes(const WriteRun& run, const Image& sheet, const SheetEncoding& how,
                   const char* comment, const std::string& name, std::string* bytes) {
  const WriteOptions& o = run.options;
  if (write_quantised(o)) return sheet_png_quantised(sheet, how, comment, name, bytes);
  if (o.truecolor) return sheet_png_rgba(sheet, how, comment, name, bytes);
  return exact_pixels_bytes(sheet, how, comment, name, bytes);
}

// A sheet's file, made on any thread: its bytes, or why they could not be made, and the note
// that goes with it.
struct SheetFile {
  Status status = status_ok();
  std::string note;  // empty for none
  std::string bytes;
};

// Makes the `s`-th sheet (drawn) into its file: its colour passes made, premultiplied when
// asked for, then compressed; the sheet's pixels are released once made. A quantised sheet
// notes when it has more colours than an indexed sheet holds.
void make_sheet_file(const WriteRun& run, const SheetEncoding& how, OutputImage* sheet, int32_t s,
                     SheetFile* file) {
  const WriteOptions& o = run.options;
  const std::string name = write_numbered_name(o.sheet, int(s));
  const char* comment = run.colors.comment ? run.colors.comment->c_str() : nullptr;
  Image pixels{sheet->pixels, sheet->width, sheet->height};
  compose_run_passes(&pixels, sheet_colors(run.colors));
  if (o.premultiplied) write_premultiply(&pixels);
  const size_t colors = write_quantised(o) ? distinct_colors(pixels) : 0;
  if (run.rerun) run.rerun->records.sheets[size_t(s)].colors = int64_t(colors);
  file->note = write_colors_note(name, colors);
  file->status = sheet_bytes(run, pixels, how, comment, name, &file->bytes);
  std::free(sheet->pixels);
  sheet->pixels = nullptr;
}

// A rerun's standing sheet `s` as its file: its earlier bytes, and the note writing it gave.
void kept_sheet_file(const WriteRun& run, int32_t s, SheetFile* file) {
  const std::string name = write_numbered_name(run.options.sheet, int(s));
  file->note = write_colors_note(name, size_t(run.rerun->records.sheets[size_t(s)].colors));
  file->bytes = *run.rerun->kept[size_t(s)];
}

// Whether the `s`-th sheet is a rerun's standing one, whose earlier file is kept.
bool kept_sheet(const WriteRun& run, int32_t s) {
  return run.rerun && run.rerun->kept[size_t(s)];
}

// Writes the `s`-th sheet's file, telling its stage and its note first.
Status write_sheet_file(const WriteRun& run, int32_t s, int32_t count, SheetFile* file,
                        const WriteEvents& events, OutputSet* out) {
  events.reach(write_writing_stage(size_t(s), size_t(count)));
  if (!file->note.empty()) events.say(file->note);
  if (!file->status.ok()) return file->status;
  return write_file(write_numbered_name(run.options.sheet, int(s)), file->bytes, out);
}

// The sheets of the run, however the writing ends: their table and the pixels it still holds
// are released with it.
struct SheetTable {
  Table<OutputImage> sheets;
  ~SheetTable() {
    for (int32_t s = 0; s < sheets.count; ++s) std::free(sheets.items[s].pixels);
    table_free(sheets);
  }
};

// Gives *sheets one image per sheet of the run, of its size, its pixels zeroed. Returns
// kNoMemory naming the sheet whose pixels could not be had.
Status allocate_sheets(const WriteRun& run, Table<OutputImage>* sheets) {
  for (const SheetSize& size : run.rows.sizes) {
    OutputImage* sheet = table_append(*sheets);
    if (!sheet) return status_no_memory();
    sheet->width = size.width;
    sheet->height = size.height;
  }
  // Zeroed by calloc: a large sheet comes as fresh pages, which the system has zeroed already.
  if (compose_allocate(sheets).ok()) return status_ok();
  int32_t s = 0;
  while (sheets->items[s].pixels) ++s;
  return status_no_memory(write_numbered_name(run.options.sheet, int(s)));
}

// Draws the `s`-th sheet and, when asked for, bleeds each frame's colours into the
// transparent pixels of its area (write_bleed_areas).
Status draw_sheet(const WriteRun& run, int32_t s, Table<OutputImage>* sheets) {
  const Status drawn = write_draw_sheet(run.frames, run.rows.rows, s, sheets);
  const WriteOptions& o = run.options;
  if (!drawn.ok() || !o.bleed) return drawn;
  OutputImage& sheet = sheets->items[s];
  Image image{sheet.pixels, sheet.width, sheet.height};
  const SheetSize size{sheet.width, sheet.height};
  write_bleed_sheet(&image,
                    write_bleed_areas(run.frames, run.places, s, size, o.padding, o.extrude));
  return status_ok();
}

// Draws every sheet, a sheet a thread; returns the first sheet's failure in sheet order.
Status draw_sheets(const WriteRun& run, Table<OutputImage>* sheets) {
  std::vector<Status> drawn(size_t(sheets->count), status_ok());
  parallel_for(sheets->count, run.options.jobs,
               [&](int32_t s, int32_t) { drawn[size_t(s)] = draw_sheet(run, s, sheets); });
  for (const Status& status : drawn) {
    if (!status.ok()) return status;
  }
  return status_ok();
}

// Draws every sheet, runs its passes and writes it, the sheets made side by side and written in
// sheet order; each sheet's pixels are released once it is made.
Status write_sheets(const WriteRun& run, const WriteEvents& events, OutputSet* out) {
  SheetTable table;
  Table<OutputImage>* sheets = &table.sheets;
  // A rerun's standing sheets are not drawn (1 x 1 here): their earlier files are kept.
  const SheetRows drawn = write_rows_drawn(run.rows, run.rerun ? &run.rerun->kept : nullptr);
  const WriteRun to_draw{run.options, run.inputs, run.frames,  run.places,
                         drawn,       run.colors, run.folders, run.list_read};
  Status status = allocate_sheets(to_draw, sheets);
  if (status.ok()) status = draw_sheets(to_draw, sheets);
  if (!status.ok()) return status;
  if (run.colors.exact) return write_exact_sheets(run, sheets, events, out);
  const int32_t threads = run.options.jobs;
  PngPieceLimit pieces(threads);
  const SheetEncoding how = sheet_encoding(run.options, &pieces);
  std::vector<SheetFile> files(size_t(sheets->count));
  OrderedWork work;
  work.make = [&](int32_t s, int32_t) {
    if (kept_sheet(run, s)) {
      kept_sheet_file(run, s, &files[size_t(s)]);
    } else {
      make_sheet_file(run, how, &sheets->items[s], s, &files[size_t(s)]);
    }
    return files[size_t(s)].status.ok();
  };
  work.take = [&](int32_t s) {
    status = write_sheet_file(run, s, sheets->count, &files[size_t(s)], events, out);
    files[size_t(s)] = SheetFile{};
    return status.ok();
  };
  parallel_in_order(sheets->count, threads, sheet_window(threads), work);
  return status;
}
// Adds the files of one data request, in order, then gives its format's status.
Status add_data(const DataFiles& data, OutputSet* out) {
  for (const FormatFile& file : data.files) {
    const Status written = write_file(file.name, file.bytes, out);
    if (!written.ok()) return written;
  }
  return data.made;
}

// The records of the data files, in request order up to the first that has none.
void record_data(const std::vector<DataFiles>& data, RunRecords* records) {
  records->data.clear();
  for (const DataFiles& d : data) {
    if (!d.record) return;
    records->data.push_back(*d.record);
  }
}

// Draws and writes the sheets while the data files are made beside them, on a thread of the
// run's own when it has more than one: they do not depend on the sheets' bytes. A failure of
// the sheets comes first, as it does when the data files are made after them.
Status write_sheets_and_data(const WriteRun& run, const WriteEvents& events, OutputSet* out,
                             std::vector<DataFiles>* data) {
  const bool beside = run.options.jobs > 1 && !run.options.data.empty();
  WriteOptions sheet_options = run.options;
  if (beside) sheet_options.jobs = run.options.jobs - 1;
  WriteRun sheets{sheet_options, run.inputs, run.frames,  run.places,
                  run.rows,      run.colors, run.folders, run.list_read};
  sheets.rerun = run.rerun;
  Status status = status_ok();
  std::exception_ptr data_failure;
  parallel_for(2, beside ? 2 : 1, [&](int32_t i, int32_t) {
    if (i == 0) {
      status = write_sheets(sheets, events, out);
      return;
    }
    if (!beside && !status.ok()) return;
    try {
      *data = write_data_files(run);
    } catch (...) {
      data_failure = std::current_exception();
    }
  });
  if (status.ok() && data_failure) std::rethrow_exception(data_failure);
  return status;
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
    std::vector<std::string> firsts = {o.sheet, o.swap_index};
    for (const DataRequest& data : o.data) firsts.push_back(data.path);
    for (const std::string& first : firsts) {
      if (!first.empty() && write_is_numbered_name(frames_normalised_path(first), normal)) {
        removed.push_back(path);
        break;
      }
    }
  }
  return removed;
}

// Adds the list, which records every other file of the set, and orders the set so that the
// first sheet, which a depfile names as the target, is renamed last.
Status finish_set(const WriteRun& run, const std::vector<std::string>& earlier, OutputSet* out) {
  const WriteOptions& o = run.options;
  out->removed = no_longer_written(o, *out, earlier);
  if (!o.list.empty()) {
    std::vector<std::string> recorded;
    for (const OutputFile& file : out->files) recorded.push_back(file.path);
    std::string list;
    const RunRecords* records = run.rerun ? &run.rerun->records : nullptr;
    if (records) write_record_outputs(out->files, &run.rerun->records);
    const Status made =
        write_list_text_recorded(o, run.inputs, run.frames, run.rows, recorded, records, &list);
    if (!made.ok()) return made;
    write_seal_list(&list);
    out->files.push_back(OutputFile{o.list, std::move(list)});
  }
  std::stable_partition(out->files.begin(), out->files.end(),
                        [&](const OutputFile& file) { return file.path != o.sheet; });
  return status_ok();
}

}  // namespace

Status write_outputs(const WriteRun& run, const WriteEvents& events,
                     const std::vector<std::string>& earlier_outputs) {
  const WriteOptions& o = run.options;
  OutputSet out;
  std::vector<DataFiles> data;
  Status status = write_sheets_and_data(run, events, &out, &data);
  if (status.ok() && !o.list.empty()) status = output_set_check(o.list);
  for (const DataFiles& files : data) {
    if (status.ok()) status = add_data(files, &out);
  }
  if (run.rerun) record_data(data, &run.rerun->records);
  if (status.ok() && !o.depfile.empty()) status = write_depfile(run, &out);
  if (status.ok()) status = finish_set(run, earlier_outputs, &out);
  return status.ok() ? output_set_commit(out, o.jobs) : status;
}
