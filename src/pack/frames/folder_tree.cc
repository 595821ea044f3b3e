#include "pack/frames/folder_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

#include "base/owned_fd.h"
#include "base/parallel.h"

namespace {

// The entries of a listing stat'ed as one task: enough to outweigh taking the queue's lock.
constexpr size_t kStatsPerTask = 64;

// Reads the names of the folder `listing->path` into its entries, sorted, and keeps a
// descriptor of it in *fd: its entries are stat'ed through it (a lookup of the name alone
// rather than of the whole path again), and by path when it is -1.
void read_names(FolderListing* listing, OwnedFd* fd) {
  DIR* folder = opendir(listing->path.c_str());
  if (!folder) {
    listing->list_errno = errno;
    return;
  }
  fd->fd = dup(dirfd(folder));
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(folder);
    if (!entry) break;
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  }
  listing->list_errno = errno;
  closedir(folder);
  if (listing->list_errno != 0) return;
  std::sort(names.begin(), names.end());
  const std::string prefix = listing->path.ends_with('/') ? listing->path : listing->path + "/";
  listing->entries.resize(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    FolderEntry& entry = listing->entries[i];
    entry.path = prefix + names[i];
    entry.name = std::move(names[i]);
  }
}

// Whether `id` is the folder of `listing` or one of the folders it is in.
bool among_ancestors(const FolderListing& listing, const FileId& id) {
  for (const FolderListing* folder = &listing; folder; folder = folder->parent) {
    if (folder->id == id) return true;
  }
  return false;
}

// The path of `name` in `listing` below the folder given.
std::string relative_of(const FolderListing& listing, const std::string& name) {
  return listing.relative.empty() ? name : listing.relative + "/" + name;
}

// The tasks of a tree's listing, done by every thread from one queue: listing a folder, which
// makes the tasks of stat'ing its entries, which make those of listing its subfolders.
class TreeLister {
 public:
  TreeLister(const FolderInputTest& is_input, int32_t jobs) : is_input_(is_input), jobs_(jobs) {}

  // Lists `roots` and what is below them; rethrows what a task threw.
  void run(const std::vector<std::unique_ptr<FolderListing>>& roots) {
    if (roots.empty()) return;
    for (const auto& root : roots) push({root.get(), 0, 0, true});
    parallel_for(jobs_, jobs_, [&](int32_t, int32_t) { serve(); });
    if (thrown_) std::rethrow_exception(thrown_);
  }

 private:
  struct Task {
    FolderListing* listing;
    size_t begin, end;                           // the entries to stat
    bool list;                                   // list the folder instead
    std::shared_ptr<const OwnedFd> folder = {};  // the listed folder, closed after its stats
  };

  void push(const Task& task) {
    std::lock_guard<std::mutex> hold(lock_);
    queue_.push_back(task);
    ++pending_;
    ready_.notify_one();
  }

  // Does tasks until none is left or one threw.
  void serve() {
    for (;;) {
      Task task;
      {
        std::unique_lock<std::mutex> hold(lock_);
        ready_.wait(hold, [&] { return !queue_.empty() || pending_ == 0 || thrown_; });
        if (thrown_ || queue_.empty()) return;
        task = queue_.back();
        queue_.pop_back();
      }
      try {
        task.list ? list(task.listing) : stat_entries(task);
      } catch (...) {
        std::lock_guard<std::mutex> hold(lock_);
        if (!thrown_) thrown_ = std::current_exception();
        ready_.notify_all();
        return;
      }
      std::lock_guard<std::mutex> hold(lock_);
      if (--pending_ == 0) ready_.notify_all();
    }
  }

  void list(FolderListing* listing) {
    auto folder = std::make_shared<OwnedFd>();
    read_names(listing, folder.get());
    for (size_t begin = 0; begin < listing->entries.size(); begin += kStatsPerTask) {
      push({listing, begin, std::min(listing->entries.size(), begin + kStatsPerTask), false,
            folder});
    }
  }

  void stat_entries(const Task& task) {
    for (size_t i = task.begin; i < task.end; ++i)
      stat_entry(task.listing, task.folder->fd, &task.listing->entries[i]);
  }

  void stat_entry(FolderListing* listing, int folder_fd, FolderEntry* entry) {
    struct stat info;
    // By name in the folder, but for a path too long to stat whole, which must fail as it
    // would be opened.
    const bool by_name = folder_fd >= 0 && entry->path.size() < PATH_MAX;
    if ((by_name ? fstatat(folder_fd, entry->name.c_str(), &info, 0)
                 : stat(entry->path.c_str(), &info)) != 0) {
      entry->stat_errno = errno;
      return;
    }
    entry->folder = S_ISDIR(info.st_mode);
    entry->id = frames_file_id(info);
    entry->stamp = frames_stamp_of(info);
    if (entry->folder) {
      const FileId id = entry->id;
      if (among_ancestors(*listing, id)) return;
      entry->subfolder = std::make_unique<FolderListing>();
      FolderListing& subfolder = *entry->subfolder;
      subfolder.path = entry->path;
      subfolder.relative = relative_of(*listing, entry->name);
      subfolder.id = id;
      subfolder.parent = listing;
      push({&subfolder, 0, 0, true});
    } else if (S_ISREG(info.st_mode)) {
      entry->input =
          is_input_(entry->path, relative_of(*listing, entry->name), info, &entry->input_name);
    }
  }

  const FolderInputTest& is_input_;
  const int32_t jobs_;
  std::mutex lock_;
  std::condition_variable ready_;
  std::vector<Task> queue_;
  size_t pending_ = 0;  // tasks queued or being done
  std::exception_ptr thrown_;
};

}  // namespace

FileId frames_file_id(const struct stat& info) {
  return {info.st_dev, info.st_ino};
}

std::vector<std::unique_ptr<FolderListing>> frames_list_trees(const std::vector<FolderRoot>& roots,
                                                              const FolderInputTest& is_input,
                                                              int32_t jobs) {
  std::vector<std::unique_ptr<FolderListing>> listings;
  for (const FolderRoot& root : roots) {
    listings.push_back(std::make_unique<FolderListing>());
    listings.back()->path = root.path;
    listings.back()->id = frames_file_id(root.info);
  }
  TreeLister(is_input, std::max(1, jobs)).run(listings);
  return listings;
}
