// Writing what a packing run made: the sheets, the area list, the data files and the depfile,
// each through an atomic write and only when its bytes change.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "pack/frames/frame.h"
#include "pack/option_files.h"
#include "pack/pack_options.h"
#include "pack/write/sheet_rows.h"

/// Prints "tavrolin-pack: MESSAGE" on standard error, a line of its own.
void pack_report(const std::string& message);

/// A progress bar on standard error, shown only where that is a terminal.
class PackProgress {
 public:
  explicit PackProgress(bool shown) : shown_(shown) {}
  /// Shows the stage ("reading", "packing", "writing 2/3").
  void stage(const std::string& what);
  /// Clears the bar.
  void done();

 private:
  bool shown_;
  bool drawn_ = false;
};

/// Everything the writers need of the run.
struct PackOutputs {
  const PackCommand& command;
  const std::vector<InputFile>& inputs;
  const std::vector<Frame>& frames;
  const std::vector<FramePlace>& places;
  const SheetRows& rows;
  const OptionFiles& options;
  const std::vector<std::string>& folders;  ///< every input folder read
  bool list_read;                           ///< the earlier area list was read
};

/// Draws and writes every sheet, then the area list, the data files and the depfile. Returns
/// the exit status (0, or 2 with the failure reported); throws std::bad_alloc when memory runs
/// out.
int pack_write_outputs(const PackOutputs& out, PackProgress* progress);
