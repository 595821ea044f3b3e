// What the area list's header records for the next run to tell which outputs are still
// right: each input's size and modification time, its frames' boxes and pixel hashes, each
// sheet's hash and the options that shape its bytes, each data file's key, and each output
// file's size and hash.
// The lines are comments to tavrolin ("# rerun ..."); paths and names end their line, as the
// "# input N:" lines write them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_buffer.h"
#include "pack/frames/frame.h"
#include "pack/frames/frame_records.h"
#include "pack/frames/pixel_hash.h"

/// One sheet as the list records it.
struct SheetRecord {
  PixelHash pixels;    ///< write_sheet_hashes: its size, rows and the pixels they draw
  int64_t colors = 0;  ///< the colours a quantised sheet was found to hold, else 0
};

/// One data file request as the list records it: the key of what its format was given, and
/// how many of its numbered files the format made (the first that many of them).
struct DataRecord {
  std::string path;  ///< the request's path, as --data gives it
  PixelHash key;     ///< format_input_key of its format's input
  int32_t files = 0;
};

/// One output file as the list records it.
struct OutputRecord {
  int64_t size = 0;
  PixelHash bytes;  ///< frames_hash_bytes of its content
};

/// Everything the records hold.
struct RunRecords {
  std::string frame_options;           ///< write_frame_options_line of the run
  std::string sheet_options;           ///< write_sheet_options_line of the run
  std::optional<std::string> comment;  ///< the inputs' first "Comment" text, which the sheets
                                       ///< carry, or none
  std::vector<InputRecord> inputs;     ///< one per input, in the run's order (their paths
                                       ///< those of the "# input N:" lines)
  std::vector<FrameRecord> frames;     ///< in the run's frame order
  std::vector<SheetRecord> sheets;     ///< one per sheet
  std::vector<DataRecord> data;        ///< one per --data, in their order, up to the first
                                       ///< whose path holds a line break
  std::map<std::string, OutputRecord> outputs;  ///< by path as the "# output:" lines give it
  std::optional<PixelHash> standing;            ///< the key of a run whose outputs may stand whole
                                                ///< (standing_run.h), or none
};

/// The records' comment lines, each ending in "\n". Paths and names that hold a line break
/// are left out with their line (such a run records nothing reusable for them).
std::string write_records_text(const RunRecords& records);

/// Appends write_records_text of `records` to *out; a failed append sets out->out_of_memory.
void write_records_append(const RunRecords& records, ByteBuffer* out);

/// Bytes enough for write_records_text of `records`.
size_t write_records_room(const RunRecords& records);

/// Reads the records back from the list `text` into *records; false when the list holds none
/// or they are not whole (a line not as write_records_text writes it), *records then empty.
bool write_read_records(std::string_view text, RunRecords* records);
