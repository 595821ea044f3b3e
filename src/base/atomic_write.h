// Output files written so that a failed or interrupted write never costs the previous file: a
// regular file (or a new one) is written to a temporary file beside it, which replaces it by
// rename only once it is complete and on disk. Devices, FIFOs, the /proc and /dev/fd links
// (/dev/stdout) and files in folders that refuse a new file are written in place instead.
//
// A regular file written in place is untouched until commit: its new bytes gather in memory,
// and commit first reserves room for all of them on the file system and checks them against
// the file-size limit, so that a full disk or the limit fails the write before the file
// changes. A file system that cannot reserve room (EOPNOTSUPP) is not written in place at all.
// The reservation cannot cover a file system that copies blocks on write (btrfs, ZFS): there
// an overwrite may still run out of room; the file is then removed where its folder allows.
//
// Symbolic links are followed and stay links; a replaced file keeps its mode and, where the
// system allows, its owner and group; a new one gets 0666 less the umask, as fopen gives it.
// Nothing is printed: every failure returns false with errno set, and the caller reports.
// Memory is allocated only for a regular file written in place and for the signal table of a set
// of files held open together (atomic_write_open_many). The open temporaries are listed in
// a small table that the signal handler reads; it is not guarded for use from several threads at
// once, and it holds paths as given, so the working folder must not change while a write is open.
#pragma once

#include <sys/types.h>

#include <climits>
#include <cstddef>
#include <cstdio>

/// One file being written. Open it with atomic_write_open, write through `file`, then end it
/// with atomic_write_commit or atomic_write_abandon.
struct AtomicWrite {
  std::FILE* file = nullptr;      ///< where the caller writes (binary); null when not open
  char target[PATH_MAX] = {};     ///< the file written or replaced, its links resolved
  char temporary[PATH_MAX] = {};  ///< the temporary beside it; empty when written directly
  bool direct = false;            ///< written in place: no temporary, no rename
  int in_place = -1;              ///< a regular file written in place, open for commit, or -1
  char* held = nullptr;           ///< the bytes written to it so far (`file` writes here)
  size_t held_size = 0;           ///< how many
  bool replaces = false;          ///< the temporary takes the replaced file's owner and mode
  mode_t mode = 0;                ///< the permission bits of the file replaced
  uid_t owner = 0;                ///< its owner
  gid_t group = 0;                ///< its group
  int slot = -1;                  ///< the signal table's entry for the temporary, or -1
  bool prepared = false;          ///< atomic_write_prepare ended the writes: commit is left
};

/// How many temporaries can be open at once; one more fails to open with EMFILE.
constexpr int kAtomicWriteSlots = 8;

/// Opens `path` for writing into `w` (which must not be open), as fopen "wb" would but
/// without touching an existing regular file until commit. Returns false with errno set when no
/// file can be opened: EACCES for an existing file the user may not write, ELOOP after 40 links,
/// EMFILE when every slot of the signal table is taken, or what open gave.
bool atomic_write_open(AtomicWrite* w, const char* path);

/// Opens `path` as atomic_write_open does, for one of a set of files held open together: the
/// signal table grows as needed, so that only a lack of memory (ENOMEM) limits the number.
bool atomic_write_open_many(AtomicWrite* w, const char* path);

/// Ends the writes through `file` so that commit has only the rename (or, for a regular file
/// written in place, the rewrite) left: flushes, syncs and closes a temporary; reserves room for
/// the bytes held for a file written in place. Returns false with errno set as commit does, the
/// write then abandoned and the target as it was.
bool atomic_write_prepare(AtomicWrite* w);

/// Flushes, syncs and closes the file (unless atomic_write_prepare did) and, for a temporary,
/// renames it over the target; a regular file written in place is rewritten with the bytes held for
/// it. Returns false with errno set on any failure (EIO when an earlier write through `file` failed
/// and nothing more precise is known); the temporary is then removed and the target left as it was.
/// A regular file written in place is left as it was when the room for its bytes cannot be reserved
/// (ENOSPC, EDQUOT, EFBIG for the file-size limit, EOPNOTSUPP) or memory ran out (ENOMEM); it is
/// removed when the rewrite itself fails.
bool atomic_write_commit(AtomicWrite* w);

/// Gives up the write (open or prepared): closes the file and removes the temporary; a regular file
/// written in place is left as it was. Leaves errno as it was, so that the caller can still report
/// the first failure. Does nothing when `w` is not open.
void atomic_write_abandon(AtomicWrite* w);

/// Writes `size` bytes to `path` through open and commit; returns false with errno set on any
/// failure, leaving the target as atomic_write_commit does.
bool atomic_write_bytes(const char* path, const void* data, size_t size);

/// Whether `path` names (its links followed) a regular file that holds exactly these `size`
/// bytes; false when it cannot be read.
bool atomic_write_holds(const char* path, const void* data, size_t size);

/// Writes `size` bytes to `path` as atomic_write_bytes does, unless the regular file it names
/// (its links followed) already holds exactly these bytes: that file is then left untouched
/// (not written, not renamed, its modification time kept), even where it could not be
/// written. Devices, FIFOs and the /proc and /dev/fd paths are never read and always written.
/// Sets *changed to whether the file was written; returns false with errno set (and *changed
/// false) when the write fails, leaving the target as atomic_write_commit does.
bool atomic_write_if_changed(const char* path, const void* data, size_t size, bool* changed);

/// Ignores SIGXFSZ (so that a file-size limit is a failed write like any other) and makes
/// SIGINT, SIGTERM and SIGHUP remove every open temporary before the process ends with the
/// signal's usual status. Call once at program start; a signal the process inherited as
/// ignored stays ignored.
void atomic_write_install_signal_handlers();
