// tavrolin-pack's outputs change together or not at all: a run interrupted by a signal, one
// whose later output cannot be written, and one beside another run on the same outputs each
// leave the earlier set whole or the new one whole, with no temporary behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/png_support.h"
#include "support/seeded_random.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;  // name in the folder -> bytes

// The files of `folder` and their bytes, the lock file left out: temporaries are in it, so a
// leftover one makes the set differ from every set a run writes.
Files files_in(const fs::path& folder) {
  Files files;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 5 && name.rfind(".lock") == name.size() - 5 && name[0] == '.') continue;
    files[name] = entry.is_regular_file() ? read_file(entry.path().string()) : "(not a file)";
  }
  return files;
}

void write_file_bytes(const fs::path& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// The names of `files`, to say in a failure which set was left.
std::string names(const Files& files) {
  std::string all;
  for (const auto& [name, bytes] : files) all += name + " ";
  return all;
}

// Writes `count` small sprites of one colour each (a few pixels a side) into `folder`.
void small_sprites(const fs::path& folder, int count, uint64_t seed) {
  fs::create_directories(folder);
  SeededRandom random(seed);
  for (int i = 0; i < count; ++i) {
    const int w = 2 + random.below(15), h = 2 + random.below(15);
    const uint32_t color = pack(uint32_t(random.below(4) * 80), uint32_t(random.below(4) * 80),
                                uint32_t(random.below(4) * 80), 255);
    const fs::path file = folder / ("p" + std::to_string(i) + ".png");
    write_file_bytes(file, png_file(Rgba(w, h, color)));
    // The list records its inputs' times: both folders' sprites get the same, long past.
    const timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
    utimensat(AT_FDCWD, file.c_str(), times, 0);
  }
}

// How a run's process is set up.
struct Child {
  long file_size_limit = -1;  // RLIMIT_FSIZE, when 0 or more
  std::string err_path;       // where standard error goes, or /dev/null
};

// Starts tavrolin-pack with `args` in `cwd`; it ends by SIGALRM should it block for 20 s.
pid_t start_pack(const std::vector<std::string>& args, const std::string& cwd,
                 const Child& how = {}) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (chdir(cwd.c_str()) != 0) _exit(127);
  const int null = open("/dev/null", O_RDWR);
  const int err =
      how.err_path.empty() ? null : open(how.err_path.c_str(), O_WRONLY | O_CREAT, 0644);
  dup2(null, 0), dup2(null, 1), dup2(err, 2);
  if (how.file_size_limit >= 0) {
    const rlimit limit{rlim_t(how.file_size_limit), rlim_t(how.file_size_limit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  alarm(20);
  std::vector<std::string> copies = args;
  std::vector<char*> argv{const_cast<char*>(TAVROLIN_PACK_BIN)};
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(TAVROLIN_PACK_BIN, argv.data());
  _exit(127);
}

// Waits for `pid`: its exit status, or -signal when a signal ended it.
int wait_for(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

int run_pack_in(const std::vector<std::string>& args, const fs::path& cwd, const Child& how = {}) {
  return wait_for(start_pack(args, cwd.string(), how));
}

// Makes `folder` hold exactly `files`.
void restore(const fs::path& folder, const Files& files) {
  for (const auto& [name, bytes] : files_in(folder)) {
    if (!files.count(name)) fs::remove_all(folder / name);
  }
  for (const auto& [name, bytes] : files) write_file_bytes(folder / name, bytes);
}

const std::vector<std::string> kAllOutputs = {"--sheet", "out/s.png", "--data",    "out/s.json",
                                              "--list",  "out/s.csv", "--depfile", "out/s.d"};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(PackOutputSetTest, ASignalLeavesTheOldSetOrTheNewOneWhole) {
  TempDir dir, expected;
  for (const TempDir* d : {&dir, &expected}) small_sprites(d->root() / "spr", 4000, 7);
  fs::create_directories(dir.path("out"));
  // The new run packs anew into fewer, larger sheets, so it also removes the old extra ones.
  const auto old_args = with(kAllOutputs, {"--max-size", "128", "spr"});
  const auto new_args = with(kAllOutputs, {"--max-size", "512", "spr"});
  ASSERT_EQ(run_pack_in(old_args, dir.root()), 0);
  const Files old_set = files_in(dir.path("out"));
  ASSERT_GT(old_set.size(), 5u) << names(old_set);
  fs::create_directories(expected.path("out"));
  restore(expected.path("out"), old_set);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(run_pack_in(new_args, expected.root()), 0);
  const auto run_time = std::chrono::steady_clock::now() - started;
  const Files new_set = files_in(expected.path("out"));
  ASSERT_NE(new_set, old_set);
  const long span = long(std::chrono::duration_cast<std::chrono::microseconds>(run_time).count());
  const auto budget = std::chrono::seconds(under_address_sanitizer() ? 8 : 16);
  SeededRandom random(11);
  int rounds = 0, interrupted = 0;
  for (const auto begin = std::chrono::steady_clock::now();
       std::chrono::steady_clock::now() - begin < budget && rounds < 80; ++rounds) {
    restore(dir.path("out"), old_set);
    const pid_t pid = start_pack(new_args, dir.root().string());
    // Anywhere in the run, a little past its usual end included.
    std::this_thread::sleep_for(std::chrono::microseconds(random.below(int(span * 11 / 10) + 1)));
    const int signal = random.below(2) ? SIGINT : SIGTERM;
    kill(pid, signal);
    const int status = wait_for(pid);
    if (status == -signal) ++interrupted;
    const Files left = files_in(dir.path("out"));
    ASSERT_TRUE(left == old_set || left == new_set)
        << "round " << rounds << ", status " << status << ": " << names(left);
  }
  EXPECT_GT(interrupted, rounds / 4) << "the runs ended before the signals came";
}

TEST(PackOutputSetTest, ASecondRunWaitsForTheFirstAndTheSetIsOneRunsWhole) {
  TempDir dir, expected;
  for (const TempDir* d : {&dir, &expected}) {
    small_sprites(d->root() / "spr", 3000, 3);
    fs::create_directories(d->root() / "out");
  }
  const auto first = with(kAllOutputs, {"--max-size", "256", "spr"});
  const auto second = with(kAllOutputs, {"--max-size", "512", "--padding", "1", "spr"});
  ASSERT_EQ(run_pack_in(first, expected.root()), 0);
  ASSERT_EQ(run_pack_in(second, expected.root()), 0);
  const Files whole = files_in(expected.path("out"));

  const pid_t running = start_pack(first, dir.root().string());
  // Once the first run holds the lock beside its sheet, the second must wait for it.
  const std::string lock = dir.path("out/.s.png.lock");
  bool held = false;
  for (int tries = 0; !held && tries < 2000; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int fd = open(lock.c_str(), O_RDONLY);
    if (fd < 0) continue;
    held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
  }
  EXPECT_TRUE(held) << "the first run took no lock on " << lock;
  const std::string err = dir.path("second.err");
  EXPECT_EQ(run_pack_in(second, dir.root(), Child{-1, err}), 0);
  EXPECT_EQ(wait_for(running), 0);
  EXPECT_EQ(read_file(err),
            "tavrolin-pack: waiting for another run on out/s.png\n"
            "tavrolin-pack: out/s.csv: packed with other options; packing anew\n");
  EXPECT_EQ(files_in(dir.path("out")), whole);
}

TEST(PackOutputSetTest, AnOutputThatCannotBeWrittenFailsTheRunBeforeAnyFileChanges) {
  struct Case {
    std::string what;
    std::vector<std::string> args;  // after the sheet's
    std::function<void(const TempDir&)> set_up;
    long file_size_limit = -1;
  };
  const auto nothing = [](const TempDir&) {};
  const auto folder = [](const std::string& name) {
    return [name](const TempDir& d) { fs::create_directories(d.path(name)); };
  };
  const auto fifo = [](const std::string& name) {
    return [name](const TempDir& d) { ASSERT_EQ(mkfifo(d.path(name).c_str(), 0644), 0); };
  };
  const std::vector<Case> cases = {
      {"a folder as the data file", {"--data", "out/d", "--list", "out/s.csv"}, folder("out/d")},
      {"a folder as the list", {"--data", "out/s.json", "--list", "out/l"}, folder("out/l")},
      {"a folder as the depfile",
       {"--data", "out/s.json", "--depfile", "out/dep"},
       folder("out/dep")},
      {"no folder for the data file", {"--list", "out/s.csv", "--data", "none/s.json"}, nothing},
      {"no folder for the list", {"--data", "out/s.json", "--list", "none/s.csv"}, nothing},
      {"no folder for the depfile", {"--data", "out/s.json", "--depfile", "none/s.d"}, nothing},
      {"a name the depfile cannot spell",
       {"--data", "out/s.json", "--list", "out/s.csv", "--depfile", "out/s.d", "odd:"},
       [](const TempDir& d) {
         fs::create_directories(d.path("odd:"));
         d.write("odd:/x.png", png_file(Rgba(3, 3, pack(9, 9, 9, 255))));
       }},
      {"a FIFO as the list", {"--data", "out/s.json", "--list", "out/f.csv"}, fifo("out/f.csv")},
      {"a FIFO as the data file",
       {"--list", "out/s.csv", "--data", "out/f.json"},
       fifo("out/f.json")},
      {"a dangling link as the list",
       {"--data", "out/s.json", "--list", "out/link.csv"},
       [](const TempDir& d) { fs::create_symlink("../none/s.csv", d.path("out/link.csv")); }},
      {"a file-size limit", {"--data", "out/s.json", "--list", "out/s.csv"}, nothing, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    small_sprites(dir.root() / "spr", 200, 5);
    fs::create_directories(dir.path("out"));
    ASSERT_EQ(run_pack_in(with(kAllOutputs, {"spr"}), dir.root()), 0);
    // New bytes for every output: one more sprite, packed anew with a new size.
    dir.write("spr/zz.png", png_file(Rgba(20, 20, pack(200, 10, 10, 255))));
    c.set_up(dir);
    const Files before = files_in(dir.path("out"));
    long limit = c.file_size_limit;
    if (limit == 0) {
      // Room for the new sheet, written first, but not for the data file after it.
      TempDir copy;
      small_sprites(copy.root() / "spr", 200, 5);
      copy.write("spr/zz.png", read_file(dir.path("spr/zz.png")));
      fs::create_directories(copy.path("out"));
      ASSERT_EQ(
          run_pack_in(with({"--sheet", "out/s.png", "--max-size", "256"}, with(c.args, {"spr"})),
                      copy.root()),
          0);
      const size_t sheet = read_file(copy.path("out/s.png")).size();
      const size_t data = read_file(copy.path("out/s.json")).size();
      ASSERT_LT(sheet, data);
      limit = long(sheet + data) / 2;
    }
    const std::vector<std::string> args =
        with({"--sheet", "out/s.png", "--max-size", "256"}, with(c.args, {"spr"}));
    EXPECT_EQ(run_pack_in(args, dir.root(), Child{limit, ""}), 2);
    EXPECT_EQ(files_in(dir.path("out")), before) << names(files_in(dir.path("out")));
  }
}

TEST(PackOutputSetTest, AFifoAsTheSheetIsRefusedByName) {
  TempDir dir;
  small_sprites(dir.root() / "spr", 5, 1);
  ASSERT_EQ(mkfifo(dir.path("f.png").c_str(), 0644), 0);
  const ToolRun r = run_pack({"--sheet", "f.png", "spr"}, dir.root().string());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "tavrolin-pack: f.png: not a regular file, which an output must be\n");
}

TEST(PackOutputSetTest, FewerSheetsRemoveTheEarlierRunsExtraSheetsAndDataFiles) {
  TempDir dir;
  small_sprites(dir.root() / "spr", 400, 9);
  fs::create_directories(dir.path("out"));
  const auto args = with(kAllOutputs, {"--multi-atlas"});
  ASSERT_EQ(run_pack_in(with(args, {"--max-size", "64", "spr"}), dir.root()), 0);
  ASSERT_TRUE(file_exists(dir.path("out/s-2.png")));
  // Not written by any run, so never removed.
  dir.write("out/s-9.png", "someone's");
  ASSERT_EQ(run_pack_in(with(args, {"--max-size", "1024", "spr"}), dir.root()), 0);
  std::string left;
  for (const auto& [name, bytes] : files_in(dir.path("out"))) left += name + " ";
  EXPECT_EQ(left, "s-9.png s.csv s.d s.json s.png ");
  EXPECT_EQ(read_file(dir.path("out/s-9.png")), "someone's");
  // Without a list there is no record, and nothing is removed.
  ASSERT_EQ(run_pack_in({"--sheet", "out/s.png", "--max-size", "64", "spr"}, dir.root()), 0);
  ASSERT_EQ(run_pack_in({"--sheet", "out/s.png", "--max-size", "1024", "spr"}, dir.root()), 0);
  EXPECT_TRUE(file_exists(dir.path("out/s-2.png")));
}

TEST(PackOutputSetTest, ASpriteNamedLikeANumberedSheetIsPackedUnlessARunWroteIt) {
  TempDir dir;
  small_sprites(dir.root() / "spr", 3, 2);
  dir.write("spr/sheet-2.png", png_file(Rgba(5, 5, pack(1, 2, 3, 255))));
  const std::vector<std::string> args = {"--sheet", "spr/sheet.png", "--list", "spr/sheet.csv",
                                         "spr"};
  ASSERT_EQ(run_pack(args, dir.root().string()).status, 0);
  EXPECT_NE(read_file(dir.path("spr/sheet.csv")).find(",sheet-2\n"), std::string::npos);
  // Run again, the sheet it wrote is passed over and the sprite still packed.
  ASSERT_EQ(run_pack(args, dir.root().string()).status, 0);
  const std::string list = read_file(dir.path("spr/sheet.csv"));
  EXPECT_NE(list.find(",sheet-2\n"), std::string::npos);
  EXPECT_EQ(list.find(",sheet\n"), std::string::npos);
  EXPECT_NE(list.find("# output: spr/sheet.png\n"), std::string::npos);
}

}  // namespace
