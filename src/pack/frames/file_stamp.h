// A file's size and modification time, by which a rerun tells an input it may take from the
// earlier run's records from one that changed.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

/// A file's size and modification time as stat() gives them.
struct FileStamp {
  int64_t size = -1;     ///< -1 for a file that could not be stat'ed
  int64_t mtime_ns = 0;  ///< nanoseconds since the epoch
  bool operator==(const FileStamp&) const = default;
};

/// The size and modification time of the file at `path`; size -1 when it cannot be stat'ed.
FileStamp frames_stamp(const std::string& path);

/// The size and modification time that `info` (a successful stat's) gives; never fails.
FileStamp frames_stamp_of(const struct stat& info);
