// Layout mode of the program: -l converts a layout file into an area list file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/png_support.h"
#include "support/test_support.h"
#include "tavrolin/run_adapters.h"

namespace {

// The tests turn small layout texts into area lists, both by calling layout_convert and through
// the program's -l option. They check the exact CSV text, and that a failed conversion leaves no
// damage. The last test closes the circle by giving a converted list back to the tool and
// comparing the sheet's pixels with the source image.
const std::string kMagic = "Kesmirth Layout 1.0\r\n";
const std::string kHead = "# converted layout\r\n\r\n";

class LayoutTest : public ::testing::Test {
 protected:
  TempDir dir;
};

// A return of 0 means failure. The CSV exists beforehand with known text, so opening it for
// writing before the layout has been accepted would show as lost content.
TEST_F(LayoutTest, FailuresLeaveTheCsvAlone) {
  std::string csv = dir.write("sheet.csv", "untouched");
  for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
           {"no magic", "Kesmirth Layou\n16 16\n"},
           {"magic line only", "Kesmirth Layout\r\n\r\n"},
           {"empty", ""},
       }) {
    SCOPED_TRACE(name);
    std::string layout = dir.write("bad.layout", text);
    EXPECT_EQ(layout_convert(layout.c_str(), csv.c_str()), 0);
    EXPECT_EQ(read_file(csv), "untouched");
  }
  EXPECT_EQ(layout_convert(dir.path("missing").c_str(), csv.c_str()), 0);
  std::string good = dir.write("good.layout", kMagic + "8 8\n");
  EXPECT_EQ(layout_convert(good.c_str(), dir.path("no/dir/sheet.csv").c_str()), 0);
  // On Linux this device can be opened but refuses every write, which tests the path after a
  // successful open. Systems without it skip the check.
  if (file_exists("/dev/full")) {
    EXPECT_EQ(layout_convert(good.c_str(), "/dev/full"), 0);  // a write that fails is no success
  }
}

TEST_F(LayoutTest, CommandLine) {
  // With 16-pixel frames, (0,0,1,0) spans columns 0 to 1 and becomes one area 32 wide. The two
  // separate frames of "run" become two areas, placed at x = 0 and x = 16.
  dir.write("sheet.layout", kMagic + "16 16\nwa l walk (0,0,1,0)\nru n run (0,1) (1,1)\n");
  ToolRun r = run_tool({"-l", "sheet.layout", "sheet.csv", "ignored.png"}, dir.root().string());
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(dir.path("sheet.csv")),
            kHead +
                "32,16,0,0,0,0,0,a,walk_wal0\r\n16,16,0,16,0,0,0,a,run_run1\r\n"
                "16,16,16,16,16,0,0,a,run_run1\r\n\r\n");
  dir.write("bad.layout", "not a layout\n");
  // When the CSV can't be written, the message still names the layout file.
  for (const auto& [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"-l", "bad.layout", "out.csv"}, "Unable to load bad.layout\r\n"},
           {{"-l", "missing.layout", "out.csv"}, "Unable to load missing.layout\r\n"},
           {{"-l", "sheet.layout", "no/dir/out.csv"}, "Unable to load sheet.layout\r\n"},
       }) {
    ToolRun bad = run_tool(args, dir.root().string());
    EXPECT_EQ(bad.err, message);
    EXPECT_EQ(bad.status, 2);
  }
  EXPECT_FALSE(file_exists(dir.path("out.csv")));
}

TEST_F(LayoutTest, ConvertedListBuildsASheet) {
  // A 2 x 2 grid of 4 x 4 frames with a 1-pixel margin and spacing.
  Rgba source(10, 10);
  // Each pixel's colour encodes its own position, so a frame taken from even one pixel off is
  // noticed.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) source.set(x, y, pack(uint32_t(x * 20), uint32_t(y * 20), 0, 255));
  dir.write("grid.png", png_file(source));
  // A column starts at margin + column * (size + spacing), so column 1 starts at 1 + 1 * (4 + 1) =
  // 6.
  dir.write("grid.layout", kMagic + "4 4 1 1 1 1\nwa l walk (1,0) (0,1)\n");
  ASSERT_EQ(run_tool({"-l", "grid.layout", "grid.csv"}, dir.root().string()).status, 0);
  ToolRun r = run_tool({"-t", "grid.csv", "sheet.png", "grid.png"}, dir.root().string());
  ASSERT_EQ(r.status, 0) << r.err;
  PngRead sheet = read_png(dir.path("sheet.png_walk_wal1.png"));
  ASSERT_EQ(sheet.width, 8);
  ASSERT_EQ(sheet.height, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      // Frames are packed in the order listed, without the margin or spacing.
      EXPECT_EQ(sheet.rgba.at(x, y), source.at(6 + x, 1 + y));      // column 1, row 0
      EXPECT_EQ(sheet.rgba.at(4 + x, y), source.at(1 + x, 6 + y));  // column 0, row 1
    }
  }
}

}  // namespace
