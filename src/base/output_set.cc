#include "base/output_set.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>

#include "base/atomic_write.h"
#include "base/parallel.h"

namespace {

Status cannot_write(const std::string& path, int error) {
  Status failed = status_system_error(path, error);
  failed.detail = "cannot be written";
  return failed;
}

// The files of a commit held open together; those still open are abandoned when it ends.
struct OpenFiles {
  std::vector<std::unique_ptr<AtomicWrite>> writes;
  ~OpenFiles() {
    for (const auto& w : writes) {
      if (w) atomic_write_abandon(w.get());
    }
  }
};

// Opens a temporary for `file` into *w.
Status open_temporary(const OutputFile& file, std::unique_ptr<AtomicWrite>* w) {
  *w = std::make_unique<AtomicWrite>();
  if (atomic_write_open_many(w->get(), file.path.c_str())) return status_ok();
  const int error = errno;
  w->reset();
  return error == ENOMEM ? status_no_memory(file.path) : cannot_write(file.path, error);
}

// Writes `file`'s bytes to its opened temporary `w` and syncs it.
Status write_temporary(const OutputFile& file, AtomicWrite* w) {
  const size_t size = file.bytes.size();
  if (size > 0 && std::fwrite(file.bytes.data(), 1, size, w->file) != size) {
    const int error = errno;
    atomic_write_abandon(w);
    return cannot_write(file.path, error);
  }
  if (!atomic_write_prepare(w)) return cannot_write(file.path, errno);
  return status_ok();
}

// Writes every file of `set` that does not hold its bytes already to a temporary, into `open`
// (a null entry for a file left as it is); returns the first failure in the set's order. The
// temporaries are opened one after another, since opening claims a slot of the table the
// signal handler reads; the comparing, writing and syncing, which touch only their own file,
// run side by side, so that the syncs overlap.
Status prepare_all(const OutputSet& set, int32_t threads, OpenFiles* open) {
  const size_t count = set.files.size();
  std::vector<char> held(count, 0);
  parallel_for(int32_t(count), threads, [&](int32_t f, int32_t) {
    const OutputFile& file = set.files[size_t(f)];
    held[size_t(f)] = atomic_write_holds(file.path.c_str(), file.bytes.data(), file.bytes.size());
  });
  std::vector<Status> prepared(count, status_ok());
  open->writes.resize(count);
  size_t opened = 0;
  for (; opened < count; ++opened) {
    if (held[opened]) continue;
    prepared[opened] = open_temporary(set.files[opened], &open->writes[opened]);
    if (!prepared[opened].ok()) break;
  }
  parallel_for(int32_t(opened), threads, [&](int32_t f, int32_t) {
    AtomicWrite* w = open->writes[size_t(f)].get();
    if (w) prepared[size_t(f)] = write_temporary(set.files[size_t(f)], w);
  });
  for (const Status& status : prepared) {
    if (!status.ok()) return status;
  }
  return status_ok();
}

// The signals that end a run, held back while the set is renamed.
sigset_t held_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, number);
  return set;
}

// Renames every prepared file and removes `removed`; returns the first failure.
Status rename_all(OpenFiles* open, const std::vector<std::string>& removed) {
  const sigset_t held = held_signals();
  sigset_t old;
  sigprocmask(SIG_BLOCK, &held, &old);
  Status status = status_ok();
  for (const std::string& path : removed) unlink(path.c_str());
  for (const auto& w : open->writes) {
    if (w && !atomic_write_commit(w.get())) {
      status = cannot_write(w->target, errno);
      break;
    }
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  return status;
}

}  // namespace

Status output_set_check(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return status_ok();
  if (S_ISDIR(info.st_mode)) return cannot_write(path, EISDIR);
  return status_bad_input(path, "not a regular file, which an output must be");
}

Status output_set_commit(const OutputSet& set, int32_t threads) {
  for (const OutputFile& file : set.files) {
    const Status checked = output_set_check(file.path);
    if (!checked.ok()) return checked;
  }
  OpenFiles open;
  const Status prepared = prepare_all(set, threads, &open);
  return prepared.ok() ? rename_all(&open, set.removed) : prepared;
}

std::string output_set_lock_path(const std::string& first) {
  const size_t slash = first.rfind('/');
  const size_t name = slash == std::string::npos ? 0 : slash + 1;
  return first.substr(0, name) + "." + first.substr(name) + ".lock";
}

Status output_set_lock(const std::string& lock_path, bool wait, int* fd, bool* busy) {
  *busy = false;
  *fd = open(lock_path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
  // The writes that follow report why the folder takes no file.
  if (*fd < 0) return status_ok();
  while (flock(*fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    close(*fd);
    *fd = -1;
    *busy = error == EWOULDBLOCK && !wait;
    if (*busy) return status_ok();
    return status_system_error(lock_path, error);
  }
  return status_ok();
}
