// Frames taken from an earlier run's records instead of decoding their inputs, merged with the
// frames of the inputs decoded anew, in the run's order with their repeats found again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/status.h"
#include "pack/frames/file_stamp.h"
#include "pack/frames/frame.h"
#include "pack/frames/frames.h"
#include "pack/frames/pixel_hash.h"

/// One input as the list records it.
struct InputRecord {
  std::string path;  ///< as the "# input N:" line gives it
  std::string name;  ///< its frames' name stem, which depends on the folder it was found in
  FileStamp stamp;
};

/// One frame as the list records it: what reading its input made of it, pixels aside.
struct FrameRecord {
  int32_t input = 0;  ///< index of its input in the run that recorded it
  FrameRect source, box;
  int32_t duration_ms = 0;
  PixelHash pixels;  ///< frames_hash_box of its placed box (an original's for a duplicate)
  std::string name;
};

/// The line that records how inputs become frames: every FrameOptions field.
std::string frames_options_line(const FrameOptions& options);

/// For each input, the index of its input in `records` when its frames may be taken from
/// them (`recorded`), else -1: the path and name stem are recorded, its stamp is the
/// recorded one, and its modification time is older than `list_mtime_ns`, the time the list was
/// written (a file changed in the same tick as the list could have changed unseen after it).
std::vector<int32_t> frames_trusted_inputs(const std::vector<InputFile>& inputs,
                                           const std::vector<FileStamp>& stamps,
                                           const std::vector<InputRecord>& recorded,
                                           int64_t list_mtime_ns);

/// The frames of every input in the run's order, with one hash per frame in *hashes: for an
/// input with a `trusted` index the `records` of that input (no pixels; the records are taken,
/// their names moved into the frames where they can be), for any other the frames
/// of `decoded` (frames_read of those inputs alone, in order: their `input` fields index that
/// subset). Repeats are found again over the whole run by size and hash, a repeat's pixels
/// given to its original when it has none. False when the merged frames cannot be the ones a
/// full read makes (two inputs giving one frame name), for the caller to read everything.
bool frames_merge(const std::vector<int32_t>& trusted, std::vector<FrameRecord> records,
                  FrameSet decoded, std::vector<Frame>* frames, std::vector<PixelHash>* hashes);

/// Gives the frames of `read` (frames_read of some inputs, `subset` their run indexes) their
/// pixels to the frames of the run that lack them, matched by name. False when a frame read
/// does not hash as recorded, for the caller to read everything.
bool frames_fill_pixels(FrameSet read, const std::vector<int32_t>& subset,
                        const std::vector<PixelHash>& hashes, std::vector<Frame>* frames);
