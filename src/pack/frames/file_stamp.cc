/*
 * Reduces a stat to a size and one nanosecond count.
 */
#include "pack/frames/file_stamp.h"

FileStamp frames_stamp(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return FileStamp{};
  return frames_stamp_of(info);
}

FileStamp frames_stamp_of(const struct stat& info) {
  // 2 s and 5 ns make 2000000005.
  return FileStamp{int64_t(info.st_size),
                   int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}
