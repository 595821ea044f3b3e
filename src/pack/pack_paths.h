// The paths of a run's outputs: the files it writes again, and the commands whose outputs would
// write over one another or over an input.
#pragma once

#include <string>
#include <vector>

#include "base/status.h"
#include "pack/frames/frame.h"
#include "pack/pack_options.h"

/// One output the command line names.
struct PackOutput {
  const char* option;  ///< the option that names it ("--data")
  std::string path;    ///< as given
  bool numbered;       ///< one file a sheet: PATH, PATH-1, ...
};

/// Every output the command line names, in the order --sheet, each --data, --swap-index,
/// --list, --depfile, --swap-lut; those not given left out.
std::vector<PackOutput> pack_outputs_named(const PackCommand& command);

/// The files of earlier runs that this run writes again, which a folder walk passes over (a
/// sheet inside the sprite folder must not become a sprite): the outputs named on the command
/// line and the files of the earlier run's record when there is one (`recorded`, the list's
/// "# output:" lines), else every file in their folders named as a numbered one of them.
std::vector<std::string> pack_own_outputs(const PackCommand& command,
                                          const std::vector<std::string>* recorded);

/// Refuses a command whose outputs would overwrite each other: kBadInput for the later path
/// when the same path is given for two of them, or one of them is named as another's numbered
/// sheet or data file ("given to --sheet and --data, which would write over each other").
Status pack_check_outputs_apart(const PackCommand& command);

/// Refuses an input that is also one of the outputs, numbered ones included (the first `sheets`
/// of them, or any number when it is negative): kBadInput for its path ("given as an input and
/// as an output, which would write over it"). A file named as an input is read even when it is
/// one of the outputs, so writing it would lose it.
Status pack_check_inputs_apart(const PackCommand& command, const std::vector<InputFile>& inputs,
                               int sheets);
