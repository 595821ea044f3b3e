// A set of output files that change together or not at all: every file is written to its
// temporary and synced first, and only then are they all renamed over their targets, in one
// short step with SIGINT, SIGTERM and SIGHUP held back until it ends. A failure or a signal
// before that step leaves every target as it was and no temporary behind. A file whose folder
// refuses new files is rewritten in place in that step instead (room for it reserved before),
// which is the one file a crash of the system during the step can leave half written.
#pragma once

#include <string>
#include <vector>

#include "base/status.h"

/// One file of the set and the bytes it is to hold.
struct OutputFile {
  std::string path;   ///< where it goes, as given
  std::string bytes;  ///< all it holds
};

/// What one commit changes.
struct OutputSet {
  std::vector<OutputFile> files;     ///< written, then renamed in this order (the last last)
  std::vector<std::string> removed;  ///< earlier files removed in the same step
};

/// Checks that `path` can be one of the set's files: kSystemError (EISDIR, "cannot be
/// written") for a folder, kBadInput for any other file that is not a regular one (a FIFO, a
/// device); ok for a regular file or none.
Status output_set_check(const std::string& path);

/// Writes every file of `set` whose bytes change (one that holds them already is left
/// untouched), then renames them all and removes `set.removed` in one step. The files are
/// compared and written up to `threads` at once. Returns the first failure in the set's order,
/// every file then as it was: what output_set_check returns, or kSystemError for a file that
/// cannot be written (its detail "cannot be written"). kNoMemory when memory runs out.
Status output_set_commit(const OutputSet& set, int32_t threads = 1);

/// The lock file of the set whose first file is `first`: ".NAME.lock" beside it.
std::string output_set_lock_path(const std::string& first);

/// Takes the lock on `lock_path` (an empty file, made when missing and left in place), waiting
/// for it only when `wait`; sets *fd to the descriptor that holds it until closed, or to -1 with
/// *busy set when another process holds it and `wait` is false. A lock file that cannot be
/// opened (its folder is missing or refuses new files, where a set is written in place) leaves
/// the set unlocked: ok, *fd -1, *busy false. Returns kSystemError when it cannot be locked.
Status output_set_lock(const std::string& lock_path, bool wait, int* fd, bool* busy);
