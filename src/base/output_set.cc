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
    for (const auto& w : writes) atomic_write_abandon(w.get());
  }
};

// Writes `file` to a temporary and syncs it, into `open`.
Status prepare(const OutputFile& file, OpenFiles* open) {
  auto w = std::make_unique<AtomicWrite>();
  if (!atomic_write_open_many(w.get(), file.path.c_str())) {
    return errno == ENOMEM ? status_no_memory(file.path) : cannot_write(file.path, errno);
  }
  AtomicWrite* opened = w.get();
  open->writes.push_back(std::move(w));
  const size_t size = file.bytes.size();
  if (size > 0 && std::fwrite(file.bytes.data(), 1, size, opened->file) != size) {
    const int error = errno;
    atomic_write_abandon(opened);
    return cannot_write(file.path, error);
  }
  if (!atomic_write_prepare(opened)) return cannot_write(file.path, errno);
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
    if (!atomic_write_commit(w.get())) {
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

Status output_set_commit(const OutputSet& set) {
  for (const OutputFile& file : set.files) {
    const Status checked = output_set_check(file.path);
    if (!checked.ok()) return checked;
  }
  OpenFiles open;
  for (const OutputFile& file : set.files) {
    if (atomic_write_holds(file.path.c_str(), file.bytes.data(), file.bytes.size())) continue;
    const Status prepared = prepare(file, &open);
    if (!prepared.ok()) return prepared;
  }
  return rename_all(&open, set.removed);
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
