#include "base/atomic_write.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The kernel's own limit on the links one path may pass through.
constexpr int kMaxLinks = 40;
// Temporary names carry the process id and a counter, so a name is taken only by a leftover
// of an earlier process with the same id; a few attempts always find a free one.
constexpr int kMaxNameAttempts = 100;
constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporaries the signal handler removes. `path` is written only while `armed` is 0, and
// the fences keep the compiler from moving those writes past the flag.
struct PendingTemporary {
  bool taken;                   // held by an open AtomicWrite
  volatile sig_atomic_t armed;  // `path` names a file the handler must remove
  char path[PATH_MAX];
};
// The table is a chain of blocks: plain opens take slots of the first only, opens for a set of
// files take any and add blocks as they need them. A block is linked complete, with the
// cleaned signals blocked, and never unlinked, so the handler can always walk the chain.
struct PendingBlock {
  PendingTemporary slots[kAtomicWriteSlots];
  PendingBlock* volatile next;
};
PendingBlock g_pending = {};
unsigned g_name_counter = 0;

PendingTemporary& pending_at(int slot) {
  PendingBlock* block = &g_pending;
  for (int b = slot / kAtomicWriteSlots; b > 0; --b) block = block->next;
  return block->slots[slot % kAtomicWriteSlots];
}

// Links a new, empty block after `last`; false when there is no memory for it.
bool add_block(PendingBlock* last) {
  PendingBlock* block = static_cast<PendingBlock*>(std::calloc(1, sizeof(PendingBlock)));
  if (!block) return false;
  sigset_t cleaned, old;
  sigemptyset(&cleaned);
  for (int number : kCleanedSignals) sigaddset(&cleaned, number);
  sigprocmask(SIG_BLOCK, &cleaned, &old);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  last->next = block;
  sigprocmask(SIG_SETMASK, &old, nullptr);
  return true;
}

// A free slot's number, or -1: of the first block only unless `grow`, which adds blocks.
int claim_slot(bool grow) {
  int base = 0;
  for (PendingBlock* block = &g_pending;; block = block->next, base += kAtomicWriteSlots) {
    for (int i = 0; i < kAtomicWriteSlots; ++i) {
      if (!block->slots[i].taken) {
        block->slots[i].taken = true;
        return base + i;
      }
    }
    if (!grow) return -1;
    if (!block->next && !add_block(block)) return -1;
  }
}

void disarm(int slot) {
  pending_at(slot).armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void arm(int slot, const char* path) {
  disarm(slot);
  std::memcpy(pending_at(slot).path, path, std::strlen(path) + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  pending_at(slot).armed = 1;
}

void release_slot(AtomicWrite* w) {
  if (w->slot < 0) return;
  disarm(w->slot);
  pending_at(w->slot).taken = false;
  w->slot = -1;
}

void remove_temporaries_and_reraise(int number) {
  const int saved_errno = errno;
  for (PendingBlock* block = &g_pending; block; block = block->next) {
    for (PendingTemporary& pending : block->slots) {
      if (!pending.armed) continue;
      std::atomic_signal_fence(std::memory_order_seq_cst);
      unlink(pending.path);
    }
  }
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(number, &fallback, nullptr);
  errno = saved_errno;
  // Blocked until the handler returns, then delivered with the default action.
  raise(number);
}

bool copy_path(char* out, const char* path) {
  size_t length = std::strlen(path);
  if (length >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(out, path, length + 1);
  return true;
}

// The length of the folder that leads `path`, its last slash included (0 when there is none).
size_t folder_length(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? size_t(slash - path) + 1 : 0;
}

// Paths under /proc and /dev/fd name open files of a process (/dev/stdout is one): what
// readlink gives for them is a description ("pipe:[42]") or a name the process does not own,
// so such a file is opened through the path and written in place.
bool names_open_file(const char* path) {
  return std::strncmp(path, "/proc/", 6) == 0 || std::strncmp(path, "/dev/fd/", 8) == 0;
}

// Replaces the link `path` (a PATH_MAX buffer) by the path it names; a relative one is
// relative to the link's folder.
bool follow_link(char* path) {
  char named[PATH_MAX];
  ssize_t length = readlink(path, named, sizeof named);
  if (length < 0) return false;
  size_t keep = named[0] == '/' ? 0 : folder_length(path);
  if (size_t(length) == sizeof named || keep + size_t(length) >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(path + keep, named, size_t(length));
  path[keep + size_t(length)] = 0;
  return true;
}

enum class TargetKind { kMissing, kRegular, kOther, kOpenFile };

// Follows the links from `path`, leaving in `out` (a PATH_MAX buffer) the path where they end
// and in *info what lstat says of it.
bool resolve_target(const char* path, char* out, struct stat* info, TargetKind* kind) {
  if (!copy_path(out, path)) return false;
  for (int links = 0;; ++links) {
    if (names_open_file(out)) {
      *kind = TargetKind::kOpenFile;
      return true;
    }
    if (lstat(out, info) != 0) {
      if (errno != ENOENT) return false;
      *kind = TargetKind::kMissing;
      return true;
    }
    if (!S_ISLNK(info->st_mode)) {
      *kind = S_ISREG(info->st_mode) ? TargetKind::kRegular : TargetKind::kOther;
      return true;
    }
    if (links == kMaxLinks) {
      errno = ELOOP;
      return false;
    }
    if (!follow_link(out)) return false;
  }
}

// Writes into `out` (a PATH_MAX buffer) the path of a temporary beside `target`: a dot, the
// target's name shortened to fit NAME_MAX (at a character boundary of UTF-8), then a tag.
bool temporary_name(const char* target, unsigned counter, char* out) {
  const size_t folder = folder_length(target);
  const char* name = target + folder;
  char tag[48];
  const int tag_length = std::snprintf(tag, sizeof tag, ".tmp-%ld-%u", long(getpid()), counter);
  size_t keep = std::strlen(name);
  const size_t room = NAME_MAX - 1 - size_t(tag_length);
  if (keep > room) {
    keep = room;
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  }
  if (std::snprintf(out, PATH_MAX, "%.*s.%.*s%s", int(folder), target, int(keep), name, tag) >=
      PATH_MAX) {
    errno = ENAMETOOLONG;
    return false;
  }
  return true;
}

// Creates a new temporary for w->target, armed in w->slot; returns its descriptor or -1.
int create_temporary(AtomicWrite* w) {
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    if (!temporary_name(w->target, g_name_counter++, w->temporary)) break;
    arm(w->slot, w->temporary);
    // 0666 less the umask (and any default ACL of the folder), as creating the target would.
    int fd = open(w->temporary, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    disarm(w->slot);
    if (errno != EEXIST) break;
  }
  w->temporary[0] = 0;
  return -1;
}

// Gives the temporary the owner, group and mode of the file it replaces, the owner and group
// only as far as the system lets this user give them.
bool take_owner_and_mode(int fd, const AtomicWrite& w) {
  struct stat now;
  if (fstat(fd, &now) != 0) return false;
  if (now.st_uid != w.owner || now.st_gid != w.group) {
    if (fchown(fd, w.owner, w.group) != 0) {
      if (errno != EPERM) return false;
      if (fchown(fd, uid_t(-1), w.group) != 0 && errno != EPERM) return false;
    }
  }
  // After fchown, which clears the set-user-ID and set-group-ID bits.
  return (now.st_mode & 07777) == w.mode || fchmod(fd, w.mode) == 0;
}

// Opens a temporary for w->target; one that replaces a file has the file's owner and mode from
// the start, so that what it holds is never readable by more users than the file was.
bool open_temporary(AtomicWrite* w, const struct stat* old, bool grow) {
  if (old) {
    w->replaces = true;
    w->mode = old->st_mode & 07777;
    w->owner = old->st_uid;
    w->group = old->st_gid;
  }
  w->slot = claim_slot(grow);
  if (w->slot < 0) {
    errno = grow ? ENOMEM : EMFILE;
    return false;
  }
  const int fd = create_temporary(w);
  if (fd >= 0 && (!w->replaces || take_owner_and_mode(fd, *w))) {
    w->file = fdopen(fd, "wb");
    if (w->file) return true;
  }
  const int error = errno;
  if (fd >= 0) {
    close(fd);
    unlink(w->temporary);
  }
  release_slot(w);
  w->temporary[0] = 0;
  w->replaces = false;
  errno = error;
  return false;
}

bool open_direct(AtomicWrite* w) {
  w->file = std::fopen(w->target, "wb");
  if (!w->file) return false;
  w->direct = true;
  return true;
}

// Opens the regular file w->target for a rewrite at commit, without changing it yet: what the
// caller writes gathers in memory until then.
bool open_in_place(AtomicWrite* w) {
  w->in_place = open(w->target, O_WRONLY | O_CLOEXEC);
  if (w->in_place < 0) return false;
  w->file = open_memstream(&w->held, &w->held_size);
  if (!w->file) {
    const int error = errno;
    close(w->in_place);
    w->in_place = -1;
    errno = error;
    return false;
  }
  w->direct = true;
  return true;
}

// Errors that say the folder takes no new file from this user.
bool folder_refuses(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

// Flushes, syncs and closes w->file; returns 0 or the first error. A replacing temporary
// takes the old owner and mode once more, as the writes of a user without the privilege to
// keep them clear its set-user-ID and set-group-ID bits. Devices and pipes cannot be synced
// (EINVAL), which is no failure of the write.
int close_synced(AtomicWrite* w) {
  std::FILE* file = w->file;
  w->file = nullptr;
  int error = 0;
  if (std::fflush(file) != 0) {
    error = errno;
  } else if (std::ferror(file)) {
    error = EIO;
  } else if (w->replaces && !take_owner_and_mode(fileno(file), *w)) {
    error = errno;
  } else if (fsync(fileno(file)) != 0 && errno != EINVAL) {
    error = errno;
  }
  if (std::fclose(file) != 0 && error == 0) error = errno;
  return error;
}

// Makes the rename itself durable. The new file is in place whatever this says, so a failure
// here is not one of the write.
void sync_folder(const char* target) {
  char folder[PATH_MAX] = ".";
  const size_t length = folder_length(target);
  if (length > 0) {
    std::memcpy(folder, target, length);
    folder[length] = 0;
  }
  const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Closes the file kept for a rewrite in place and frees the bytes held for it.
void release_in_place(AtomicWrite* w) {
  if (w->in_place >= 0) close(w->in_place);
  w->in_place = -1;
  std::free(w->held);
  w->held = nullptr;
  w->held_size = 0;
}

// Makes sure that `size` bytes can be written to `fd` from its start: within the file-size
// limit, and with the blocks they need taken from the file system now. The file's size and
// bytes stay as they were (FALLOC_FL_KEEP_SIZE), whatever the result.
int reserve(int fd, size_t size) {
  rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      size > limit.rlim_cur) {
    return EFBIG;
  }
  if (size == 0) return 0;
  if (size > size_t(INTMAX_MAX)) return EFBIG;
  while (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(size)) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// Writes the `size` bytes at `data` to `fd` from its start.
int write_all(int fd, const char* data, size_t size) {
  for (size_t done = 0; done < size;) {
    const ssize_t wrote = pwrite(fd, data + done, size - done, off_t(done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return errno;
    done += size_t(wrote);
  }
  return 0;
}

// Ends the writes to the memory held for a regular file written in place and reserves room
// for its bytes; returns 0 or the first error, the file as it was whatever the result.
int finish_in_place(AtomicWrite* w) {
  std::FILE* file = w->file;
  w->file = nullptr;
  int error = std::fflush(file) != 0 ? errno : std::ferror(file) ? EIO : 0;
  std::fclose(file);  // the bytes are held, and w->held_size counts them, since the flush
  return error == 0 ? reserve(w->in_place, w->held_size) : error;
}

// Rewrites the regular file written in place with the bytes held for it; returns 0 or the
// first error, which removes the file, as it then holds part of each version.
int rewrite_held(AtomicWrite* w) {
  int error = write_all(w->in_place, w->held, w->held_size);
  if (error == 0 && ftruncate(w->in_place, off_t(w->held_size)) != 0) error = errno;
  if (error == 0 && fsync(w->in_place) != 0) error = errno;
  if (close(w->in_place) != 0 && error == 0) error = errno;
  w->in_place = -1;
  if (error != 0) unlink(w->target);
  return error;
}

// Ends the writes through w->file, so that only the rename or rewrite is left; 0 or the
// first error.
int finish(AtomicWrite* w) {
  const int error = w->in_place >= 0 ? finish_in_place(w) : close_synced(w);
  w->prepared = error == 0;
  return error;
}

// Removes what a failed or abandoned write left.
void discard(AtomicWrite* w) {
  if (w->file) {
    std::fclose(w->file);
    w->file = nullptr;
  }
  if (!w->direct) {
    unlink(w->temporary);
    release_slot(w);
  }
  release_in_place(w);
}

// Whether the regular file `target` (which lstat described as `info`) holds exactly `size`
// bytes equal to `data`. A file that cannot be read counts as different, so that the write
// which follows decides; one that changed since lstat is caught by reading it to its end.
bool holds_bytes(const char* target, const struct stat& info, const void* data, size_t size) {
  if (info.st_size < 0 || uintmax_t(info.st_size) != size) return false;
  // O_NONBLOCK: should a FIFO have taken the file's place, reading it must not wait.
  const int fd = open(target, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  const unsigned char* expected = static_cast<const unsigned char*>(data);
  unsigned char chunk[16384];
  size_t compared = 0;
  bool same = false;
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      same = got == 0 && compared == size;
      break;
    }
    if (size_t(got) > size - compared ||
        std::memcmp(chunk, expected + compared, size_t(got)) != 0) {
      break;
    }
    compared += size_t(got);
  }
  close(fd);
  return same;
}

// Opens as atomic_write_open says; `grow` lets the signal table grow for the temporary.
bool open_write(AtomicWrite* w, const char* path, bool grow) {
  *w = AtomicWrite{};
  if (!*path) {
    errno = ENOENT;
    return false;
  }
  struct stat old;
  TargetKind kind;
  if (!resolve_target(path, w->target, &old, &kind)) return false;
  switch (kind) {
    case TargetKind::kMissing:
      return open_temporary(w, nullptr, grow);
    case TargetKind::kRegular:
      // Never replace a file that fopen would refuse to write.
      if (faccessat(AT_FDCWD, w->target, W_OK, AT_EACCESS) != 0) return false;
      return open_temporary(w, &old, grow) || (folder_refuses(errno) && open_in_place(w));
    case TargetKind::kOther:
    case TargetKind::kOpenFile:
      break;
  }
  return open_direct(w);
}

}  // namespace

bool atomic_write_open(AtomicWrite* w, const char* path) {
  return open_write(w, path, false);
}

bool atomic_write_open_many(AtomicWrite* w, const char* path) {
  return open_write(w, path, true);
}

bool atomic_write_prepare(AtomicWrite* w) {
  if (!w->file) {
    errno = EBADF;
    return false;
  }
  const int error = finish(w);
  if (error == 0) return true;
  discard(w);
  errno = error;
  return false;
}

bool atomic_write_commit(AtomicWrite* w) {
  if (!w->file && !w->prepared) {
    errno = EBADF;
    return false;
  }
  int error = w->prepared ? 0 : finish(w);
  w->prepared = false;
  if (error == 0 && w->in_place >= 0) error = rewrite_held(w);
  if (error == 0 && !w->direct && std::rename(w->temporary, w->target) != 0) error = errno;
  if (error != 0) {
    discard(w);
    errno = error;
    return false;
  }
  if (!w->direct) {
    release_slot(w);
    sync_folder(w->target);
  }
  release_in_place(w);
  return true;
}

void atomic_write_abandon(AtomicWrite* w) {
  if (!w->file && !w->prepared) return;
  const int saved_errno = errno;
  w->prepared = false;
  discard(w);
  errno = saved_errno;
}

bool atomic_write_bytes(const char* path, const void* data, size_t size) {
  AtomicWrite w;
  if (!atomic_write_open(&w, path)) return false;
  if (size > 0 && std::fwrite(data, 1, size, w.file) != size) {
    atomic_write_abandon(&w);
    return false;
  }
  return atomic_write_commit(&w);
}

bool atomic_write_holds(const char* path, const void* data, size_t size) {
  char target[PATH_MAX];
  struct stat info;
  TargetKind kind;
  return *path && resolve_target(path, target, &info, &kind) && kind == TargetKind::kRegular &&
         holds_bytes(target, info, data, size);
}

bool atomic_write_if_changed(const char* path, const void* data, size_t size, bool* changed) {
  *changed = false;
  if (atomic_write_holds(path, data, size)) return true;
  if (!atomic_write_bytes(path, data, size)) return false;
  *changed = true;
  return true;
}

void atomic_write_install_signal_handlers() {
  std::signal(SIGXFSZ, SIG_IGN);
  struct sigaction action = {};
  action.sa_handler = remove_temporaries_and_reraise;
  sigemptyset(&action.sa_mask);
  for (int number : kCleanedSignals) sigaddset(&action.sa_mask, number);
  for (int number : kCleanedSignals) {
    struct sigaction inherited;
    if (sigaction(number, nullptr, &inherited) != 0) continue;
    if (!(inherited.sa_flags & SA_SIGINFO) && inherited.sa_handler == SIG_IGN) continue;
    sigaction(number, &action, nullptr);
  }
}
