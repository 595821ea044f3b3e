// A file descriptor closed with the record that holds it.
#pragma once

#include <unistd.h>

/// An open file descriptor, or -1 for none; closed when the record goes.
struct OwnedFd {
  int fd = -1;

  OwnedFd() = default;
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd() {
    if (fd >= 0) close(fd);
  }
};
