// Running out of memory at every allocation of a whole run: each run must end with one of the
// program's statuses and messages, and leave no partial output file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/memory.h"
#include "support/png_support.h"
#include "support/test_support.h"
#include "tavrolin/driver.h"
#include "tavrolin/process_end.h"
#include "tavrolin/run_adapters.h"

namespace {

class FaultInjectionTest : public ::testing::Test {
 protected:
  void TearDown() override { mem_fail_after(-1); }
  void SetUp() override {
    Rgba image(16, 20);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 16; ++x)
        image.set(x, y, pack(uint32_t(x * 16), uint32_t(y * 12), 99, 255));
    dir.write("in.png", png_file(image, {ztxt_chunk("Comment", "kept")}));
    dir.write("rows.png", png_file(Rgba(4, 2, pack(1, 2, 3, 255))));
    dir.write("variant.png", png_file(Rgba(8, 16, pack(5, 5, 5, 255))));
    dir.write("palette.hex", "ff0000\n00ff00\n0000ff\n");
    dir.write("list.csv", "16,20,0,0,0,0\n8,8,0,0,0,0,0,r,small\n");
  }

  // Runs the whole scenario in this process; returns the status and keeps what it printed.
  int run(long fail_after) {
    std::vector<std::string> args = {"tavrolin",
                                     "-f",
                                     dir.path("palette.hex"),
                                     "-r",
                                     dir.path("rows.png"),
                                     "-p",
                                     dir.path("variant.png"),
                                     dir.path("list.csv"),
                                     dir.path("out.png"),
                                     dir.path("in.png")};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    mem_fail_after(fail_after);
    const int status = run_main(int(argv.size()), argv.data());
    mem_fail_after(-1);
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    return status;
  }

  TempDir dir;
  std::string out, err;
};

TEST_F(FaultInjectionTest, EveryAllocationCanFail) {
  const long before = mem_allocation_count();
  ASSERT_EQ(run(-1), 0) << err;
  const long allocations = mem_allocation_count() - before;
  ASSERT_GT(allocations, 10);
  for (long n = 0; n < allocations; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
    for (const char* name : {"out.png", "out.png_small.png"})
      std::filesystem::remove(dir.path(name));
    int status = run(n);
    if (status == 1) {
      EXPECT_EQ(err.substr(err.size() - 19), "Not enough memory\r\n");
    } else if (status == 2) {
      // A file or decoder buffer that cannot be had is a failure to load; memory running
      // out inside libpng is a failed write.
      bool failed_write = err.find("libpng error: ") != std::string::npos &&
                          out.find("... FAILED\r\n") != std::string::npos;
      EXPECT_TRUE(err.find("Unable to load") != std::string::npos || failed_write) << err;
    } else {
      EXPECT_EQ(status, 0) << err;
    }
    // Whatever ended the run, an output file that exists is a whole PNG.
    for (const char* name : {"out.png", "out.png_small.png"}) {
      if (file_exists(dir.path(name))) {
        EXPECT_TRUE(read_png(dir.path(name)).ok) << name;
      }
    }
  }
}

TEST_F(FaultInjectionTest, LibpngRunningOutOfMemory) {
  // The row table, the index buffer and the palette's index come first, then libpng's own
  // structures.
  Rgba image(4, 4, pack(9, 9, 9, 255));
  const Image view{image.pixels.data(), 4, 4};
  const SaveOptions options;
  const std::string path = dir.path("direct.png");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  mem_fail_after(3);
  int status = -1;
  try {
    img_save(view, path.c_str(), options);
  } catch (const ProcessEnded& end) {
    status = end.status;
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\r\n");
  // libpng's default warning handler says so first, in its own words.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "libpng warning: Out of memory\nNot enough memory\r\n");
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(file_exists(path));  // the empty file it had created is gone
  // Later, inside the write, libpng reports the failure itself and the file is removed.
  testing::internal::CaptureStderr();
  mem_fail_after(6);
  EXPECT_EQ(img_save(view, path.c_str(), options), kSaveFailed);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("libpng error: "), std::string::npos);
  EXPECT_FALSE(file_exists(path));
}

TEST_F(FaultInjectionTest, OutputImagesThatCannotBeAllocated) {
  // The list's buffer, its area and its output image, then the output's pixels.
  std::vector<std::string> args = {"tavrolin", dir.path("list.csv"), dir.path("out.png"),
                                   dir.path("in.png")};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  mem_fail_after(4);
  const int status = run_main(int(argv.size()), argv.data());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Not enough memory\r\n");
  EXPECT_EQ(status, 1);
}

}  // namespace
