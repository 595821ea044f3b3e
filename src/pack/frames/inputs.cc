#include "pack/frames/inputs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>

#include "base/file_io.h"

namespace {

// A file as the file system knows it, whatever path reached it.
struct FileId {
  dev_t device;
  ino_t inode;
  auto operator<=>(const FileId&) const = default;
};

FileId file_id(const struct stat& info) {
  return {info.st_dev, info.st_ino};
}

// What the system says of the path that the last call failed on.
Status system_error(const std::string& path) {
  return status_system_error(path, errno);
}

std::string join(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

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
        ids_.insert(file_id(info));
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
    if (ids_.contains(file_id(info))) return true;
    // Only a path of the same file name can normalise to an output's path; the name is
    // compared first, as normalising costs a system call.
    return names_.contains(file_name_of(path)) && paths_.contains(frames_normalised_path(path));
  }

 private:
  std::set<FileId> ids_;
  std::set<std::string> paths_;  // of the outputs not there yet, normalised
  std::set<std::string> names_;  // their file names
};

struct Found {
  InputFile file;
  FileId id;
};

// One walk over the arguments: what it found, and the first error that stopped it.
class InputWalk {
 public:
  explicit InputWalk(const std::vector<std::string>& own_outputs) : own_outputs_(own_outputs) {}

  bool add_argument(const std::string& arg) {
    struct stat info;
    if (stat(arg.c_str(), &info) != 0) return fail(system_error(arg));
    if (!S_ISDIR(info.st_mode)) {
      found.push_back({{arg, frames_input_name(file_name_of(arg))}, file_id(info)});
      return true;
    }
    std::vector<FileId> ancestors{file_id(info)};
    return read_folder(without_final_slashes(arg), "", &ancestors);
  }

  std::vector<Found> found;
  std::vector<std::string> folders;
  Status error;

 private:
  bool fail(Status failure) {
    error = std::move(failure);
    return false;
  }

  // Reads the folder at `path` (`relative` below the folder given, "" for that folder itself)
  // whose ancestors in this walk, itself included, are `ancestors`.
  bool read_folder(const std::string& path, const std::string& relative,
                   std::vector<FileId>* ancestors) {
    folders.push_back(path);
    std::vector<std::string> names;
    if (!read_entries(path, &names)) return false;
    for (const std::string& name : names) {
      if (name.starts_with('.')) continue;
      const std::string child = join(path, name);
      const std::string child_relative = relative.empty() ? name : relative + "/" + name;
      struct stat info;
      if (stat(child.c_str(), &info) != 0) return fail(system_error(child));
      if (S_ISDIR(info.st_mode)) {
        if (std::find(ancestors->begin(), ancestors->end(), file_id(info)) != ancestors->end()) {
          return fail(
              status_bad_input(child, "a symbolic link loop (the folder is inside itself)"));
        }
        ancestors->push_back(file_id(info));
        if (!read_folder(child, child_relative, ancestors)) return false;
        ancestors->pop_back();
      } else if (S_ISREG(info.st_mode) && frames_is_image_name(name) &&
                 !own_outputs_.contains(child, info)) {
        found.push_back({{child, frames_input_name(child_relative)}, file_id(info)});
      }
    }
    return true;
  }

  // The names in the folder at `path`, sorted so that a walk meets its errors in one order.
  bool read_entries(const std::string& path, std::vector<std::string>* names) {
    DIR* folder = opendir(path.c_str());
    if (!folder) return fail(system_error(path));
    for (;;) {
      errno = 0;
      const dirent* entry = readdir(folder);
      if (!entry) break;
      names->push_back(entry->d_name);
    }
    const int read_errno = errno;
    closedir(folder);
    if (read_errno != 0) {
      errno = read_errno;
      return fail(system_error(path));
    }
    std::sort(names->begin(), names->end());
    return true;
  }

  OwnOutputs own_outputs_;
};

// Sorts by path bytes (the name breaking ties, for a file under two folders given) and keeps
// the first path of each file.
std::vector<InputFile> sorted_unique(std::vector<Found> found) {
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.file.path != b.file.path ? a.file.path < b.file.path : a.file.name < b.file.name;
  });
  std::set<FileId> seen;
  std::vector<InputFile> inputs;
  for (Found& each : found) {
    if (seen.insert(each.id).second) inputs.push_back(std::move(each.file));
  }
  return inputs;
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
                             std::vector<InputFile>* inputs, std::vector<std::string>* folders) {
  inputs->clear();
  folders->clear();
  InputWalk walk(own_outputs);
  for (const std::string& arg : args) {
    if (!walk.add_argument(arg)) return walk.error;
  }
  *inputs = sorted_unique(std::move(walk.found));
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
