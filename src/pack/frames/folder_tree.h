// A folder tree listed and stat'ed on many threads ahead of the walk that takes its inputs, so
// that the walk, in name order on one thread, makes no system call.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pack/frames/file_stamp.h"

/// A file as the file system knows it, whatever path reached it.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  auto operator<=>(const FileId&) const = default;
};

/// The FileId of the file `info` (a successful stat's) describes.
FileId frames_file_id(const struct stat& info);

struct FolderListing;

/// One entry of a folder listed, as stat() (following symbolic links) found it.
struct FolderEntry {
  std::string name;
  std::string path;     ///< the folder's path, "/", the name
  int stat_errno = 0;   ///< 0 when the stat succeeded, when the next three are set
  bool folder = false;  ///< a folder
  FileId id;
  FileStamp stamp;
  bool input = false;      ///< a file the walk takes, as the lister's `is_input` said
  std::string input_name;  ///< the name `is_input` gave an input
  /// A subfolder that is not one of its own ancestors, listed; null for any other entry.
  std::unique_ptr<FolderListing> subfolder;
};

/// A folder's entries but its hidden ones (a name starting with '.'), sorted by name.
struct FolderListing {
  std::string path;
  std::string relative;  ///< below the folder given, "" for that folder itself
  FileId id;
  const FolderListing* parent = nullptr;  ///< the folder it is in, null for the folder given
  int list_errno = 0;  ///< of opening or reading the folder; 0 when it was listed
  std::vector<FolderEntry> entries;
};

/// Whether the regular file `path` (`relative` below the folder given), with its stat `info`,
/// is an input of the walk, and if it is, the name it goes by in *name.
using FolderInputTest = std::function<bool(const std::string& path, const std::string& relative,
                                           const struct stat& info, std::string* name)>;

/// A folder to list: its path and its stat.
struct FolderRoot {
  std::string path;
  struct stat info;
};

/// Lists each folder of `roots` and, recursively, each subfolder whose FileId is not the
/// folder's own nor an ancestor's, stat'ing every entry, all on up to `jobs` threads; one
/// listing per root, in their order. A regular file for which `is_input` (called on any
/// thread) is true is marked an input. Never fails: an error is kept in the listing or entry
/// it concerns, for the walk to meet in order. Rethrows, once no thread runs, an exception
/// that `is_input` or the memory threw.
std::vector<std::unique_ptr<FolderListing>> frames_list_trees(const std::vector<FolderRoot>& roots,
                                                              const FolderInputTest& is_input,
                                                              int32_t jobs);
