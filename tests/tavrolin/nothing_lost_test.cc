// Output files are replaced only by complete ones: a write that fails or is cut short leaves
// the previous file as it was, and no temporary file behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/png_support.h"
#include "support/seeded_random.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Noise, which deflate cannot shrink: its PNG is about four bytes a pixel.
Rgba noise(int w, int h) {
  Rgba image(w, h);
  SeededRandom random(21);
  for (int i = 0; i < w * h; ++i) image.set(i % w, i / w, random.next() | 0xff000000);
  return image;
}

// The names in `dir` other than the ones given.
std::vector<std::string> others(const fs::path& dir, const std::vector<std::string>& known) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) names.push_back(name);
  }
  return names;
}

mode_t mode_of(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

class NothingLostTest : public ::testing::Test {
 protected:
  void SetUp() override { old_bytes = png_file(Rgba(2, 2, pack(1, 2, 3, 255))); }
  // Copies the noise into out.png through copy-all mode, truecolor.
  std::vector<std::string> copy_args() { return {"-t", "-", "out.png", "in.png"}; }
  std::string old_bytes;
};

TEST_F(NothingLostTest, AFileSizeLimitLeavesThePreviousFile) {
  TempDir dir;
  dir.write("in.png", png_file(noise(64, 64)));
  dir.write("out.png", old_bytes);
  const ToolRun r = run_tool(copy_args(), dir.root().string(), 8192);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out,
            "\rout.png... 0%\rout.png... palettes\rout.png... saving  \rout.png... FAILED\r\n");
  EXPECT_EQ(r.err, "libpng error: Write Error\n");
  EXPECT_EQ(read_file(dir.path("out.png")), old_bytes);
  EXPECT_EQ(others(dir.root(), {"in.png", "out.png"}), std::vector<std::string>{});
}

TEST_F(NothingLostTest, AFullFileSystemLeavesThePreviousFile) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  TempDir dir;
  dir.write("in.png", png_file(noise(64, 64)));
  fs::create_directory(dir.path("small"));
  if (mount("tavrolin-test", dir.path("small").c_str(), "tmpfs", 0, "size=16k") != 0) {
    GTEST_SKIP() << "no tmpfs could be mounted here";
  }
  dir.write("small/out.png", old_bytes);
  const ToolRun r = run_tool({"-t", "-", "small/out.png", "in.png"}, dir.root().string());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out.substr(r.out.rfind("\rsmall")), "\rsmall/out.png... FAILED\r\n") << r.err;
  EXPECT_EQ(read_file(dir.path("small/out.png")), old_bytes);
  EXPECT_EQ(others(dir.path("small"), {"out.png"}), std::vector<std::string>{});
  umount(dir.path("small").c_str());
}

TEST_F(NothingLostTest, AReplacedFileKeepsItsModeAndANewOneGetsTheUmasks) {
  TempDir dir;
  dir.write("in.png", png_file(Rgba(4, 4, pack(9, 8, 7, 255))));
  dir.write("out.png", old_bytes);
  chmod(dir.path("out.png").c_str(), 0640);
  ASSERT_EQ(run_tool(copy_args(), dir.root().string()).status, 0);
  EXPECT_EQ(mode_of(dir.path("out.png")), 0640u);
  EXPECT_TRUE(read_png(dir.path("out.png")).ok);
  const mode_t mask = umask(022);
  umask(mask);
  ASSERT_EQ(run_tool({"-t", "-", "new.png", "in.png"}, dir.root().string()).status, 0);
  EXPECT_EQ(mode_of(dir.path("new.png")), 0666u & ~mask);
}

// Starts a long write of out.png and signals the program once its temporary file is there;
// returns how the program ended.
int interrupted_write(const TempDir& dir, int signal_number) {
  const int pid = start_tool({"-t", "-", "out.png", "in.png"}, dir.root().string());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline &&
         others(dir.root(), {"in.png", "out.png"}).empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(pid, signal_number);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST_F(NothingLostTest, AKilledWriteLeavesAWholeFile) {
  TempDir dir;
  const Rgba big = noise(1024, 1024);
  dir.write("in.png", png_file(big));
  dir.write("out.png", old_bytes);
  const int status = interrupted_write(dir, SIGKILL);
  // Killed while writing: the old file; done before the signal: the new one, whole.
  const std::string bytes = read_file(dir.path("out.png"));
  if (WIFSIGNALED(status)) {
    EXPECT_EQ(bytes, old_bytes);
  } else {
    EXPECT_EQ(read_png(dir.path("out.png")).rgba, big);
  }
}

TEST_F(NothingLostTest, AnInterruptedWriteRemovesItsTemporaryFile) {
  TempDir dir;
  dir.write("in.png", png_file(noise(1024, 1024)));
  dir.write("out.png", old_bytes);
  const int status = interrupted_write(dir, SIGTERM);
  if (WIFSIGNALED(status)) {
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(read_file(dir.path("out.png")), old_bytes);
  }
  EXPECT_EQ(others(dir.root(), {"in.png", "out.png"}), std::vector<std::string>{});
}

}  // namespace
