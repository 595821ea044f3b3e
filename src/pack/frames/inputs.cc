#include "pack/frames/inputs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <utility>

#include "base/file_io.h"
#include "pack/frames/folder_tree.h"

namespace {

// The folder as given, without the slashes that end it ("sprites/" is "sprites"), so that
// the paths below it read as one writes them.
std::string without_final_slashes(std::string folder) {
  while (folder.size() > 1 && folder.ends_with('/')) folder.pop_back();
  return folder;
}

std::string file_name_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The files this run writes, which a folder walk must not take for inputs.
class OwnOutputs {
 public:
  explicit OwnOutputs(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
      struct stat info;
      if (stat(path.c_str(), &info) == 0) {
        ids_.insert(frames_file_id(info));
      } else {
        const std::string normal = frames_normalised_path(path);
        names_.insert(file_name_of(normal));
        paths_.insert(normal);
      }
    }
  }

  // Whether the file `path` (a path whose last part is a plain name, as a folder walk makes
  // them) with `info` is one of the outputs.
  bool contains(const std::string& path, const struct stat& info) const {
    if (ids_.contains(frames_file_id(info))) return true;
    // Only a path of the same file name can normalise to an output's path; the name is
    // compared first, as normalising costs a system call.
    return names_.contains(file_name_of(path)) && paths_.contains(frames_normalised_path(path));
  }

 private:
  std::set<FileId> ids_;
  std::set<std::string> paths_;  // of the outputs not there yet, normalised
  std::set<std::string> names_;  // their file names
};

// A path given, as its stat found it.
struct Argument {
  std::string path;
  struct stat info;
  int stat_errno = 0;  // 0 when the stat succeeded
};

struct Found {
  InputFile file;
  FileId id;
  FileStamp stamp;
};

// One walk over the arguments: what it found, and the first error that stopped it. The folders
// given are listed whole first (frames_list_trees), all side by side, then walked on one
// thread in the arguments' order and each folder's name order, each subfolder where its name
// comes, meeting their errors in the order of a walk that made each system call as it went.
class InputWalk {
 public:
  InputWalk(const std::vector<std::string>& own_outputs, int32_t jobs)
      : own_outputs_(own_outputs), jobs_(jobs) {}

  // Walks `args` in order; false at the first error, kept in `error`.
  bool add_arguments(const std::vector<std::string>& args) {
    const std::vector<Argument> looked = look_at(args);
    std::vector<std::unique_ptr<FolderListing>> trees = list_folders(looked);
    size_t next_tree = 0;
    for (const Argument& arg : looked) {
      if (arg.stat_errno != 0) return fail(status_system_error(arg.path, arg.stat_errno));
      if (!S_ISDIR(arg.info.st_mode)) {
        found.push_back({{arg.path, frames_input_name(file_name_of(arg.path))},
                         frames_file_id(arg.info),
                         frames_stamp_of(arg.info)});
        continue;
      }
      std::vector<FileId> ancestors{frames_file_id(arg.info)};
      if (!read_folder(trees[next_tree++].get(), &ancestors)) return false;
    }
    return true;
  }

  std::vector<Found> found;
  std::vector<std::string> folders;
  Status error;

 private:
  bool fail(Status failure) {
    error = std::move(failure);
    return false;
  }

  // Walks the folder of `listing` whose ancestors in this walk, itself included, are
  // `ancestors`.
  bool read_folder(FolderListing* listing, std::vector<FileId>* ancestors) {
    folders.push_back(listing->path);
    if (listing->list_errno != 0) {
      return fail(status_system_error(listing->path, listing->list_errno));
    }
    for (FolderEntry& entry : listing->entries) {
      if (entry.stat_errno != 0) return fail(status_system_error(entry.path, entry.stat_errno));
      if (entry.folder) {
        const FileId id = entry.id;
        if (std::find(ancestors->begin(), ancestors->end(), id) != ancestors->end()) {
          return fail(
              status_bad_input(entry.path, "a symbolic link loop (the folder is inside itself)"));
        }
        ancestors->push_back(id);
        if (!read_folder(entry.subfolder.get(), ancestors)) return false;
        ancestors->pop_back();
      } else if (entry.input) {
        found.push_back(
            {{std::move(entry.path), std::move(entry.input_name)}, entry.id, entry.stamp});
      }
    }
    return true;
  }

  // Each of `args` stat'ed, up to the first that cannot be.
  static std::vector<Argument> look_at(const std::vector<std::string>& args) {
    std::vector<Argument> looked;
    for (const std::string& arg : args) {
      Argument& each = looked.emplace_back();
      each.path = arg;
      if (stat(arg.c_str(), &each.info) != 0) {
        each.stat_errno = errno;
        break;
      }
    }
    return looked;
  }

  // The listings of the folders of `looked`, in order.
  std::vector<std::unique_ptr<FolderListing>> list_folders(const std::vector<Argument>& looked) {
    std::vector<FolderRoot> roots;
    for (const Argument& arg : looked) {
      if (arg.stat_errno == 0 && S_ISDIR(arg.info.st_mode))
        roots.push_back({without_final_slashes(arg.path), arg.info});
    }
    const auto is_input = [&](const std::string& path, const std::string& relative,
                              const struct stat& file, std::string* name) {
      if (!frames_is_image_name(file_name_of(path)) || own_outputs_.contains(path, file))
        return false;
      *name = frames_input_name(relative);
      return true;
    };
    return frames_list_trees(roots, is_input, jobs_);
  }

  OwnOutputs own_outputs_;
  int32_t jobs_;
};

// Whether `a` comes before `b` in the run's order: by path bytes, the name breaking ties (for
// a file under two folders given).
bool before(const Found& a, const Found& b) {
  return a.file.path != b.file.path ? a.file.path < b.file.path : a.file.name < b.file.name;
}

// Sorts by before() and keeps the first path of each file. A walk of one folder mostly finds
// its files in that order already, which is checked before sorting; a file reached twice is
// found by sorting the files' ids, which over thousands of files costs less than a set.
void sorted_unique(std::vector<Found> found, std::vector<InputFile>* inputs,
                   std::vector<FileStamp>* stamps) {
  if (!std::is_sorted(found.begin(), found.end(), before))
    std::sort(found.begin(), found.end(), before);
  std::vector<std::pair<FileId, size_t>> ids(found.size());
  for (size_t i = 0; i < found.size(); ++i) ids[i] = {found[i].id, i};
  std::sort(ids.begin(), ids.end());
  std::vector<bool> repeat(found.size(), false);  // a file found again under a later path
  for (size_t i = 1; i < ids.size(); ++i) {
    if (ids[i].first == ids[i - 1].first) repeat[ids[i].second] = true;
  }
  inputs->reserve(found.size());
  for (size_t i = 0; i < found.size(); ++i) {
    if (repeat[i]) continue;
    inputs->push_back(std::move(found[i].file));
    if (stamps) stamps->push_back(found[i].stamp);
  }
}

}  // namespace

std::string frames_normalised_path(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::absolute(path, ignored).lexically_normal().string();
}

bool frames_is_image_name(const std::string& name) {
  static const char* const kExtensions[] = {".png", ".jpg", ".jpeg", ".gif", ".tga", ".bmp",
                                            ".ppm", ".pgm", ".pnm",  ".psd", ".pic"};
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string extension = name.substr(dot);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  return std::find(std::begin(kExtensions), std::end(kExtensions), extension) !=
         std::end(kExtensions);
}

std::string frames_input_name(const std::string& relative) {
  const size_t slash = relative.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = relative.rfind('.');
  if (dot == std::string::npos || dot <= start) return relative;
  return relative.substr(0, dot);
}

Status frames_collect_inputs(const std::vector<std::string>& args,
                             const std::vector<std::string>& own_outputs,
                             std::vector<InputFile>* inputs, std::vector<std::string>* folders,
                             int32_t jobs, std::vector<FileStamp>* stamps) {
  inputs->clear();
  folders->clear();
  if (stamps) stamps->clear();
  InputWalk walk(own_outputs, jobs);
  if (!walk.add_arguments(args)) return walk.error;
  sorted_unique(std::move(walk.found), inputs, stamps);
  std::sort(walk.folders.begin(), walk.folders.end());
  walk.folders.erase(std::unique(walk.folders.begin(), walk.folders.end()), walk.folders.end());
  *folders = std::move(walk.folders);
  return status_ok();
}

Status frames_read_whole(const std::string& path, HeapPtr<uint8_t>* data, size_t* size) {
  const Status read = file_read_all(path.c_str(), data, size);
  if (read.ok()) return read;
  if (read.kind == StatusKind::kNoMemory) return status_no_memory(path);
  return status_system_error(path, read.sys_errno);
}
