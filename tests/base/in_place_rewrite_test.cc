// Both programs rewriting a file in place, as they do where its folder takes no new file:
// when the new bytes cannot all be written (a full disk, the file-size limit), the run fails
// with its usual message and the previous file stays whole.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/png_support.h"
#include "support/seeded_random.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Root ignores the folder's permissions, so a test running as root writes as nobody.
constexpr int kNobody = 65534;

// Noise, which deflate cannot shrink: a 96 x 96 sheet of it takes about 28 KB.
Rgba noise(int w, int h) {
  Rgba image(w, h);
  SeededRandom random(5);
  for (int i = 0; i < w * h; ++i) image.set(i % w, i / w, random.next() | 0xff000000);
  return image;
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

struct Program {
  const char* name;
  const char* binary;
  std::vector<std::string> (*args)(const std::string& input);
  const char* out;  // what it prints when out.png cannot be written, "%s" the reason
  const char* err;
};

std::vector<std::string> copy_all_args(const std::string& input) {
  return {"-t", "-", "out.png", input};
}

std::vector<std::string> pack_args(const std::string& input) {
  return {"--truecolor", "--sheet", "out.png", input};
}

const Program kPrograms[] = {
    {"tavrolin", TAVROLIN_BIN, copy_all_args,
     "\rout.png... 0%\rout.png... palettes\rout.png... saving  \r\n",
     "Unable to write out.png\r\n"},
    {"tavrolin-pack", TAVROLIN_PACK_BIN, pack_args, "",
     "tavrolin-pack: out.png: cannot be written (%s)\n"},
};

std::string with_reason(const char* format, int error) {
  std::string text = format;
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, std::strerror(error));
  return text;
}

class InPlaceRewriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    input = inputs.write("in.png", png_file(noise(96, 96)));
    old_bytes = png_file(Rgba(2, 2, pack(1, 2, 3, 255)));
    ASSERT_EQ(chmod(inputs.root().c_str(), 0755), 0);
  }
  void TearDown() override {
    if (mounted) umount2(dir.root().c_str(), MNT_DETACH);
  }

  // Mounts a tmpfs of `bytes` on the output folder; false when this system does not allow it.
  bool mount_small(const std::string& bytes) {
    if (mount("tmpfs", dir.root().c_str(), "tmpfs", 0, ("size=" + bytes).c_str()) != 0) {
      return false;
    }
    mounted = true;
    return true;
  }

  // Runs `program` over out.png, which holds the previous bytes and which the user may
  // write, in a folder where that user can make no new file.
  ToolRun rewrite(const Program& program, long file_size_limit = -1) {
    const std::string out = dir.write("out.png", old_bytes);
    RunAs as;
    as.file_size_limit = file_size_limit;
    if (geteuid() == 0) {
      as.user = kNobody;
      EXPECT_EQ(chown(out.c_str(), kNobody, kNobody), 0);
    }
    // The other user may not reach the build folder (a checkout in a folder of root's own), so
    // it runs a copy of the program that lies beside the inputs.
    const std::string binary = inputs.path(program.name);
    fs::copy_file(program.binary, binary, fs::copy_options::overwrite_existing);
    EXPECT_EQ(chmod(binary.c_str(), 0755), 0);
    EXPECT_EQ(chmod(dir.root().c_str(), 0555), 0);
    ToolRun run = run_program_as(binary, program.args(input), dir.root().string(), as);
    chmod(dir.root().c_str(), 0700);
    return run;
  }

  void expect_failed_and_whole(const Program& program, const ToolRun& run, int error) {
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, with_reason(program.out, error));
    EXPECT_EQ(run.err, with_reason(program.err, error));
    const std::string now = read_file(dir.path("out.png"));
    EXPECT_TRUE(now == old_bytes) << "out.png holds " << now.size() << " other bytes";
    EXPECT_EQ(names_in(dir.root()), std::vector<std::string>{"out.png"});
  }

  TempDir inputs;
  TempDir dir;
  std::string input;
  std::string old_bytes;
  bool mounted = false;
};

TEST_F(InPlaceRewriteTest, AFullFileSystemLeavesThePreviousFileWhole) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  if (!mount_small("16k")) GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    expect_failed_and_whole(program, rewrite(program), ENOSPC);
  }
}

TEST_F(InPlaceRewriteTest, AFileSizeLimitLeavesThePreviousFileWhole) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    expect_failed_and_whole(program, rewrite(program, 8192), EFBIG);
  }
}

// The same rewrite with room for it writes the new sheet over the old one.
TEST_F(InPlaceRewriteTest, ARewriteThatFitsReplacesTheFile) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    const ToolRun run = rewrite(program);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(read_png(dir.path("out.png")).rgba, noise(96, 96));
    EXPECT_EQ(names_in(dir.root()), std::vector<std::string>{"out.png"});
  }
}

}  // namespace
