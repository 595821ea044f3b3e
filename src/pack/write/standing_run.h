// A rerun that finds everything as the run before it left it: the same command, the same inputs
// found with the sizes and times recorded, the same options and colour files, the list as that run
// wrote it and every output still the bytes recorded. That run's outputs are then what this one
// would write, and it makes none of them again.
//
// This rests on a run's outputs being a fixed point of its own list: a second run over them,
// with nothing changed, packs every frame where the list has it and writes the same bytes
// (tests/pack/pack_properties_test.cc holds every layout option to that). A run records that
// its outputs may stand (the standing line of its records, sealed with the hash of the whole
// list) unless its sheets are always made anew or a name or path leaves its records short.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pack/frames/frame.h"
#include "pack/frames/pixel_hash.h"
#include "pack/write/run_records.h"
#include "pack/write/write_events.h"
#include "pack/write/write_options.h"

/// What a run's outputs rest on besides the content of its inputs, colour files, list and
/// outputs (which the records stamp and hash).
struct StandingRun {
  const WriteOptions& options;           ///< every setting of the writers (all but their threads)
  std::string frame_options;             ///< how the inputs became frames, as the records give it
  bool repack = false;                   ///< the earlier list's places were not taken
  bool list_read = false;                ///< the earlier list was read (which the depfile names)
  const std::vector<InputFile>& inputs;  ///< as the walk found them
  const std::vector<std::string>& folders;  ///< every folder the walk read
};

/// The key of `run`: a hash of every part of it, the threads and (without a depfile, the one
/// output that names the list) whether the list was read aside. Not the folder the run is in:
/// the same files under another folder make the same outputs.
PixelHash write_standing_key(const StandingRun& run);

/// Seals the list `text`: sets the seal of its standing line (as write_records_text writes it,
/// the seal zeroed) to the hash of the text with the seal zeroed. A text without that line is
/// left as it is.
void write_seal_list(std::string* text);

/// Whether the list `text` holds a standing line whose seal is the hash of the text with the
/// seal zeroed: the list is the one the run that sealed it wrote.
bool write_list_sealed(std::string_view text);

/// Whether every output that `records` names is still a regular file of the size and bytes
/// recorded; read on up to `threads` threads.
bool write_outputs_stand(const RunRecords& records, int32_t threads);

/// Tells `events` what writing the sheets recorded in `records` tells, in the same order: each
/// sheet's stage and the note a quantised sheet of too many colours gives. `sheet` is the
/// first sheet's file, which the others number.
void write_standing_events(const RunRecords& records, const std::string& sheet,
                           const WriteEvents& events);
