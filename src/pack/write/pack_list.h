// tavrolin-pack's area list: the rows that draw the sheets, in tavrolin's own format with each
// frame's name in a tenth field, under a header that gives the tavrolin command rebuilding the
// sheets and the packing options. Read back by the next run, it keeps every frame in place.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "pack/frames/frame.h"
#include "pack/write/run_records.h"
#include "pack/write/sheet_rows.h"
#include "pack/write/write_options.h"

/// The header line that records the options a layout depends on.
std::string write_packing_line(const WriteOptions& options);

/// The whole area list: header comments (the program and version, the packing line, a line
/// saying what the tavrolin command after it rebuilds, the command, one "# input N: PATH" line
/// per input, one "# output: PATH" line per file of `outputs` that a line can hold), then one
/// row per SheetRow, frame rows with the frame's name in a tenth field; into *text. The
/// command rebuilds quantised and RGBA sheets byte for byte, sheets indexed by their own
/// colours pixel for pixel (in RGBA), and sheets made with --bleed or --premultiply, which it
/// cannot rebuild, as they were before. Returns kNoMemory when memory for the list runs out
/// (*text is then left as it was).
Status write_list_text(const WriteOptions& options, const std::vector<InputFile>& inputs,
                       const std::vector<Frame>& frames, const SheetRows& rows,
                       const std::vector<std::string>& outputs, std::string* text);

/// write_list_text with the lines of `records` (as write_records_text makes them; none when
/// null) after the "# output:" lines.
Status write_list_text_recorded(const WriteOptions& options, const std::vector<InputFile>& inputs,
                                const std::vector<Frame>& frames, const SheetRows& rows,
                                const std::vector<std::string>& outputs, const RunRecords* records,
                                std::string* text);

/// The files that the list `text` records as its run's outputs ("# output: PATH"), when the
/// list is tavrolin-pack's (its first line says so); none otherwise.
std::vector<std::string> write_listed_outputs(std::string_view text);

/// A frame's place in an earlier list: its sheet, the corner of its box, its size unturned.
struct ListedPlace {
  int32_t sheet = 0, x = 0, y = 0, w = 0, h = 0;
  bool rotated = false;
};

/// What an earlier list gives.
enum class ListUse {
  kPlaces,          ///< its frames' places, to be kept
  kNotOurs,         ///< it was not written by tavrolin-pack (or is not an area list at all)
  kOptionsChanged,  ///< it was packed with other options
};

/// Reads the earlier list `text`: by frame name, the place each named row gives, when the
/// list is tavrolin-pack's (its first line says so, and tavrolin reads it) and was packed as
/// `packing_line` says. A row gives a place only as this program writes rows: a non-empty
/// name in its tenth field, a sheet suffix that is empty or a number without leading zeros,
/// no operator but one turn. A name listed twice keeps its first place. Places are not
/// checked against the sheets: the packer keeps only those that still stand. Sets *use to
/// what the list gives; `places` is filled only for kPlaces. Returns kNoMemory when memory
/// runs out (no places are then given).
Status write_read_list(std::string_view text, std::string_view packing_line,
                       std::map<std::string, ListedPlace>* places, ListUse* use);

/// `word` as a POSIX shell reads it back: as it is when it needs no quoting, else in single
/// quotes.
std::string write_shell_word(const std::string& word);
