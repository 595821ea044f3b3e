/*
 * Builds the files of each data request in turn: sheet and data names are numbered by sheet,
 * joined with the run's frames, places and options, and handed to the request's format writer. On
 * a rerun that input is first reduced to a key, and when the earlier record at the same index
 * matches and its files still hold the recorded bytes, those bytes are returned and the writer is
 * not called. Nothing is written to disk here; bytes, status and record go back to the caller.
 */
#include "pack/write/data_files.h"

#include "pack/formats/format_key.h"
#include "pack/write/kept_sheets.h"
#include "pack/write/output_names.h"

namespace {

// The earlier run's files for the request at `index` with key `key`, when its record is the
// same and each file on disk is still the bytes recorded.
std::optional<std::vector<FormatFile>> kept_files(const RunRecords& earlier, size_t index,
                                                  const DataRecord& now,
                                                  const std::vector<std::string>& names) {
  // Records are matched by position, so a request inserted before others makes them meet another
  // request's record and be made again unless path and key agree.
  if (index >= earlier.data.size()) return std::nullopt;
  const DataRecord& then = earlier.data[index];
  // The count is held against the names first because it bounds the reads of names[f] below; a
  // negative one becomes a huge size_t and is refused too.
  if (then.path != now.path || !(then.key == now.key) || size_t(then.files) > names.size()) {
    return std::nullopt;
  }
  std::vector<FormatFile> files;
  for (size_t f = 0; f < size_t(then.files); ++f) {
    const auto output = earlier.outputs.find(names[f]);
    if (output == earlier.outputs.end()) return std::nullopt;
    // One changed or absent file gives up the whole request, since a single writer call makes all
    // its files.
    std::optional<std::string> bytes = write_recorded_bytes(names[f], output->second);
    if (!bytes) return std::nullopt;
    files.push_back(FormatFile{names[f], std::move(*bytes)});
  }
  return files;
}

// Whether `files` are the first of `names`, in order: the files a record can name by count.
bool first_of(const std::vector<FormatFile>& files, const std::vector<std::string>& names) {
  if (files.size() > names.size()) return false;
  // With names {a, b, c}, files {a, b} pass; {b} fails, because a count of 1 would later stand for
  // a. An empty list passes.
  for (size_t f = 0; f < files.size(); ++f) {
    if (files[f].name != names[f]) return false;
  }
  return true;
}

DataFiles data_files(const WriteRun& run, const DataRequest& request, size_t index) {
  const WriteOptions& o = run.options;
  std::vector<std::string> sheet_files, data_files;
  for (size_t s = 0; s < run.rows.sizes.size(); ++s) {
    sheet_files.push_back(write_numbered_name(o.sheet, int(s)));
    data_files.push_back(write_numbered_name(request.path, int(s)));
  }
  const bool exact = run.colors.exact.has_value();
  const FormatInput input{.frames = run.frames,
                          .places = run.places,
                          .sheets = run.rows.sizes,
                          .sheet_files = std::move(sheet_files),
                          .data_files = data_files,
                          .version = o.version,
                          .form = request.form,
                          .exact_palette = exact ? o.exact_palette : std::string(),
                          .bit_depth = exact ? run.colors.exact->bit_depth : 8,
                          .multi_atlas = o.multi_atlas,
                          .animations = o.animations,
                          .pivot = o.pivot,
                          .fps = o.fps,
                          .premultiplied = o.premultiplied,
                          .css_prefix = o.css_prefix};
  DataFiles made;
  if (!run.rerun) {
    made.made = format_writer_of(request.form)(input, &made.files);
    return made;
  }
  DataRecord record{request.path, format_input_key(input), 0};
  const RunRecords* earlier = run.rerun->earlier;
  std::optional<std::vector<FormatFile>> kept;
  if (earlier) kept = kept_files(*earlier, index, record, data_files);
  if (kept) {
    made.files = std::move(*kept);
  } else {
    made.made = format_writer_of(request.form)(input, &made.files);
  }
  record.files = int32_t(made.files.size());
  // Kept files pass this test too, with the default ok status, so their record is carried on to
  // the next rerun.
  if (made.made.ok() && first_of(made.files, data_files)) made.record = record;
  return made;
}

}  // namespace

std::vector<DataFiles> write_data_files(const WriteRun& run) {
  std::vector<DataFiles> made;
  for (size_t d = 0; d < run.options.data.size(); ++d) {
    made.push_back(data_files(run, run.options.data[d], d));
  }
  return made;
}
