// Which sheets of a rerun stand as the earlier run wrote them: drawn from the same pixels by
// the same rows with the same options, their files on disk still the bytes recorded. Those are
// neither drawn nor compressed again; their files' bytes are read back instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/output_set.h"
#include "pack/frames/pixel_hash.h"
#include "pack/write/run_records.h"
#include "pack/write/sheet_rows.h"
#include "pack/write/write_options.h"

/// What a run carries from its records to its writers and back.
struct RerunState {
  RunRecords records;  ///< this run's records, which the list's header gets
  std::vector<std::optional<std::string>> kept;  ///< per sheet: its earlier file's bytes when
                                                 ///< it stands, else none
  const RunRecords* earlier = nullptr;  ///< the earlier run's records, which the data files
                                        ///< are kept by; or none
};

/// The line that records what, besides its rows and pixels, shapes a sheet's bytes: the
/// version, the compression and colour options, the colour files' paths and stamps, the
/// comment the sheets carry. Sets *trusted to false when a colour file is too recent to
/// trust (changed in the tick the list was written, or after it).
std::string write_sheet_options_line(const WriteOptions& o,
                                     const std::optional<std::string>& comment,
                                     int64_t list_mtime_ns, bool* trusted);

/// The hash of each sheet: its size and every row drawn on it with the hash of the pixels it
/// draws (`hashes`, one per frame), found in one walk over the rows.
std::vector<PixelHash> write_sheet_hashes(const SheetRows& rows,
                                          const std::vector<PixelHash>& hashes);

/// The rows and sizes that draw the sheets not in `kept`: a kept sheet's rows left out and its
/// size 1 x 1. All of `rows` when `kept` is null.
SheetRows write_rows_drawn(const SheetRows& rows,
                           const std::vector<std::optional<std::string>>* kept);

/// Records every file of `files` in records->outputs (its size and hash), in place of those
/// there were.
void write_record_outputs(const std::vector<OutputFile>& files, RunRecords* records);

/// Whether any sheet may stand at all under `o`: not with an exact palette, its index images
/// or lookup image, its swap palettes, nor with --bleed, whose sheets are always made anew.
bool write_sheets_may_stand(const WriteOptions& o);

/// For each sheet of `now` (this run's records, its sheets' hashes set), the bytes of its file
/// when it stands against `earlier`: the same hash and sheet options, the file's size and
/// bytes those recorded. `file_of(s)` names sheet s's file.
template <typename FileOf>
std::vector<std::optional<std::string>> write_kept_sheets(const RunRecords& now,
                                                          const RunRecords& earlier,
                                                          FileOf file_of);

/// The bytes of the file at `path` when they are those `record` gives (size, then hash);
/// none otherwise or when it cannot be read.
std::optional<std::string> write_recorded_bytes(const std::string& path,
                                                const OutputRecord& record);

template <typename FileOf>
std::vector<std::optional<std::string>> write_kept_sheets(const RunRecords& now,
                                                          const RunRecords& earlier,
                                                          FileOf file_of) {
  std::vector<std::optional<std::string>> kept(now.sheets.size());
  if (now.sheet_options != earlier.sheet_options) return kept;
  for (size_t s = 0; s < now.sheets.size() && s < earlier.sheets.size(); ++s) {
    if (!(now.sheets[s].pixels == earlier.sheets[s].pixels)) continue;
    const std::string path = file_of(int32_t(s));
    const auto output = earlier.outputs.find(path);
    if (output != earlier.outputs.end()) kept[s] = write_recorded_bytes(path, output->second);
  }
  return kept;
}
