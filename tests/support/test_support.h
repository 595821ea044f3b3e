// Helpers shared by the tests: scratch folders, files, running the built program.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

/// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  /// The path of `name` inside the folder.
  std::string path(const std::string& name) const;
  /// Writes `bytes` to `name` inside the folder and returns its path.
  std::string write(const std::string& name, const std::string& bytes) const;
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

/// The bytes of a file, or an empty string when it cannot be read.
std::string read_file(const std::string& path);

bool file_exists(const std::string& path);

/// What one run of the program printed and returned.
struct ToolRun {
  std::string out;  ///< standard output
  std::string err;  ///< standard error
  int status = -1;  ///< exit status, or -1 when it did not exit normally (a crash)
};

/// Runs the built program with `args` in the folder `cwd` and collects what it printed. A
/// `file_size_limit` of 0 or more (bytes) is set as the program's RLIMIT_FSIZE.
ToolRun run_tool(const std::vector<std::string>& args, const std::string& cwd = ".",
                 long file_size_limit = -1);

/// Runs `program` with `args` in `cwd`, as run_tool does.
ToolRun run_program(const std::string& program, const std::vector<std::string>& args,
                    const std::string& cwd, long file_size_limit = -1);

/// How run_program_as sets up the program's process.
struct RunAs {
  long file_size_limit = -1;     ///< RLIMIT_FSIZE in bytes, when 0 or more
  int user = -1;                 ///< a user id (and group id) to run as, when 0 or more
  std::vector<std::string> env;  ///< NAME=VALUE entries added to the environment
};

/// Runs `program` with `args` in `cwd` set up as `as` says; a set-up that fails (the user
/// cannot be taken, say) gives status 127 with nothing printed.
ToolRun run_program_as(const std::string& program, const std::vector<std::string>& args,
                       const std::string& cwd, const RunAs& as);

/// Runs the built tavrolin-pack with `args` in the folder `cwd`.
ToolRun run_pack(const std::vector<std::string>& args, const std::string& cwd = ".");

/// Starts the built program with `args` in `cwd`, its output discarded, and returns its
/// process id without waiting for it.
int start_tool(const std::vector<std::string>& args, const std::string& cwd);

/// The words of the tavrolin command that a tavrolin-pack area list's header gives for
/// rebuilding its sheets ("# tavrolin ..."), then its inputs ("# input N: PATH"), as
/// tavrolin takes them.
std::vector<std::string> list_rebuild_args(const std::string& list);

/// Whether this build runs under AddressSanitizer, whose programs are slower and reserve
/// terabytes of address space (so that an address-space limit cannot bind them).
bool under_address_sanitizer();

/// The folder of real files made by other programs, or "" when it is absent.
std::string testdata_dir();
