// What the writing stage takes of a packing run: its settings, the frames and where they went,
// the rows that draw them, and the colour files.
#pragma once

#include <string>
#include <vector>

#include "pack/frames/frame.h"
#include "pack/write/color_files.h"
#include "pack/write/kept_sheets.h"
#include "pack/write/sheet_rows.h"
#include "pack/write/write_options.h"

/// Everything the writers need of the run.
struct WriteRun {
  const WriteOptions& options;
  const std::vector<InputFile>& inputs;     ///< in the run's order
  const std::vector<Frame>& frames;         ///< in the run's order
  const std::vector<FramePlace>& places;    ///< one per frame
  const SheetRows& rows;                    ///< the rows that draw the sheets, and their sizes
  const ColorFiles& colors;                 ///< the colour files loaded
  const std::vector<std::string>& folders;  ///< every input folder read
  bool list_read;                           ///< the earlier area list was read
  RerunState* rerun = nullptr;              ///< the records a run with a list keeps, and the
                                            ///< sheets that stand from the earlier run; or none
};
