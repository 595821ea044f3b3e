/*
 * Gives tests a scratch directory and a way to run programs as child processes. A run forks, and
 * the child redirects its output to files in a fresh TempDir, applies the requested user,
 * directory, limit and environment, and executes the program; the parent waits, then reads the
 * files back. The other runners fill in a program path and defaults. Further helpers read files
 * and rebuild command arguments from a written list.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

TempDir::TempDir() {
  // mkdtemp replaces the X characters in place, so the string it gets must be writable.
  std::string pattern = (fs::temp_directory_path() / "tavrolin-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken the directory's permissions away, which would block the removal. The
  // error_code overloads keep failures from throwing out of a destructor.
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(root_, ignored);
}

std::string TempDir::path(const std::string& name) const {
  return (root_ / name).string();
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
  std::string p = path(name);
  // The temporary stream closes at the end of this statement, so the bytes are flushed before the
  // path is returned.
  std::ofstream(p, std::ios::binary) << bytes;
  return p;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // A file that cannot be opened gives "", just like an empty one.
  return bytes.str();
}

bool file_exists(const std::string& path) {
  return fs::exists(path);
}

namespace {

// In the child: sets up the process as `as` says, with its output on `out` and `err`, in
// `cwd`, and runs the program.
[[noreturn]] void exec_tool(std::string program, const std::vector<std::string>& args,
                            const std::string& cwd, const std::string& out_path,
                            const std::string& err_path, const RunAs& as) {
  // Opened before the user changes, because mkdtemp makes the capture directory accessible to its
  // owner alone.
  int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(out, 1);
  dup2(err, 2);
  // The user id goes last: once root is given up, changing the groups would be refused.
  if (as.user >= 0 &&
      (setgroups(0, nullptr) != 0 || setgid(gid_t(as.user)) != 0 || setuid(uid_t(as.user)) != 0)) {
    _exit(127);
  }
  // From here a relative program path is resolved against the new directory.
  if (chdir(cwd.c_str()) != 0) _exit(127);
  if (as.file_size_limit >= 0) {
    const rlimit limit{rlim_t(as.file_size_limit), rlim_t(as.file_size_limit)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
  }
  for (const std::string& entry : as.env) {
    std::string copy = entry;
    // The first '=' splits the entry, so a value may contain more: A=b=c sets A to b=c.
    const size_t equals = copy.find('=');
    if (equals == std::string::npos) _exit(127);
    setenv(copy.substr(0, equals).c_str(), copy.c_str() + equals + 1, 1);
  }
  std::vector<char*> argv;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  // Reached when execv fails. _exit skips the exit handlers and stdio buffers copied from the
  // parent, which exit would run and flush a second time.
  _exit(127);
}

}  // namespace

ToolRun run_program_as(const std::string& program, const std::vector<std::string>& args,
                       const std::string& cwd, const RunAs& as) {
  TempDir capture;
  std::string out_path = capture.path("stdout"), err_path = capture.path("stderr");
  pid_t pid = fork();
  if (pid == 0) exec_tool(program, args, cwd, out_path, err_path, as);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  ToolRun result;
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  // A child killed by a signal reports -1; 127 may also mean that its setup failed.
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return result;
}

ToolRun run_program(const std::string& program, const std::vector<std::string>& args,
                    const std::string& cwd, long file_size_limit) {
  RunAs as;
  as.file_size_limit = file_size_limit;
  return run_program_as(program, args, cwd, as);
}

ToolRun run_tool(const std::vector<std::string>& args, const std::string& cwd,
                 long file_size_limit) {
  return run_program(TAVROLIN_BIN, args, cwd, file_size_limit);
}

ToolRun run_pack(const std::vector<std::string>& args, const std::string& cwd) {
  return run_program(TAVROLIN_PACK_BIN, args, cwd, -1);
}

int start_tool(const std::vector<std::string>& args, const std::string& cwd) {
  pid_t pid = fork();
  if (pid == 0) exec_tool(TAVROLIN_BIN, args, cwd, "/dev/null", "/dev/null", RunAs{});
  // Returns without waiting, so the caller has to reap the process.
  return pid;
}

std::string testdata_dir() {
  std::string dir = TAVROLIN_TESTDATA;
  return fs::is_directory(dir) ? dir : "";
}

std::vector<std::string> list_rebuild_args(const std::string& list) {
  std::vector<std::string> args;
  std::istringstream in(list);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("# tavrolin ", 0) == 0) {
      std::istringstream words(line.substr(11));
      for (std::string w; words >> w;) args.push_back(w);
    } else if (line.rfind("# input ", 0) == 0) {
      // Everything after the first ": " is one argument, so "# input 1: my pic.png" keeps its
      // blank, whereas the options line above is split at blanks.
      args.push_back(line.substr(line.find(": ") + 2));
    }
  }
  return args;
}

bool under_address_sanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}
