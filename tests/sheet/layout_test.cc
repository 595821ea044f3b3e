#include "sheet/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/png_support.h"
#include "support/test_support.h"

namespace {

const std::string kMagic = "Kesmirth Layout 1.0\r\n";
const std::string kHead = "# converted layout\r\n\r\n";

struct LayoutCase {
  const char* name;
  std::string layout;  // after the magic line
  std::string rows;    // the CSV after its two header lines
};

const std::string long_word(size_t n) { return std::string(n, 'w'); }

const std::vector<LayoutCase> kCases = {
    {"worked example", "32 48 4 8 2 1\r\nwa l walk (0,0,3,0) (0,1,3,1)\r\n",
     "128,48,4,8,0,0,0,a,walk_wal1\r\n128,48,4,58,128,0,0,a,walk_wal1\r\n\r\n"},
    {"unnamed line with a backward group", "32 48\r\nid l - (0,0,1,0) (3,2,1,0) (0,1,0,2)\r\n",
     "64,48,0,0,0,0,0,a,noname_idl2\r\n32,96,0,48,64,0,0,a,noname_idl2\r\n\r\n"},
    {"header only", "16 16 0 0 0 0\r\n", ""},
    {"clamped and decimal header numbers", "-5 2000 1.5 7\nab c d (1,1)\n",
     "0,1024,1,1031,0,0,0,a,d_abc0\r\n"},
    {"frame size only, next line a letter", "16 16\nwa l walk (1,2)\n",
     "16,16,16,32,0,0,0,a,walk_wal0\r\n"},
    {"header numbers read on from the next line", "16 16\n1a b c (0,0)\n",
     "16,16,1,1,0,0,0,a,c_1ab0\r\n"},
    {"comma-separated header", "16,16 4\nwa l walk (1,1)\n", "16,0,16,0,0,0,0,a,walk_wal0\r\n"},
    {"one row, no empty line", "8 8\nwa l w (0,0,1,1)\n", "16,16,0,0,0,0,0,a,w_wal0\r\n"},
    {"several lines, same image", "8 8\nwa l w (0,0) (1,0)\nwa l w (2,0) (3,0)\n",
     "8,8,0,0,0,0,0,a,w_wal1\r\n8,8,8,0,8,0,0,a,w_wal1\r\n\r\n"
     "8,8,16,0,0,0,0,a,w_wal1\r\n8,8,24,0,8,0,0,a,w_wal1\r\n\r\n"},
    {"skipped group still counts", "8 8\nab c d (0,0) (2,0,1,0) (1,0)\n",
     "8,8,0,0,0,0,0,a,d_abc2\r\n8,8,8,0,8,0,0,a,d_abc2\r\n\r\n"},
    {"only skipped groups", "8 8\nab c d (2,0,1,0) (0,2,0,1)\n", ""},
    {"junk before the first group", "8 8\nab c d x (0,0)\n", ""},
    {"no group", "8 8\nab c d\n", ""},
    {"33 groups", "8 8\nab c d " + [] {
       std::string g;
       for (int i = 0; i < 33; ++i) g += "(0,0) ";
       return g;
     }() + "\n", ""},
    {"32 groups use V", "8 8\nab c d " + [] {
       std::string g;
       for (int i = 0; i < 32; ++i) g += "(0,0,0,0)";
       return g;
     }() + "\n", [] {
       std::string rows;
       for (int i = 0; i < 32; ++i) rows += "8,8,0,0," + std::to_string(8 * i) + ",0,0,a,d_abcV\r\n";
       return rows + "\r\n";
     }()},
    {"blanks after numbers", "8 8\nab c d ( 1, 2, 3, 3 ) (0,0)\n",
     "24,16,8,16,0,0,0,a,d_abc1\r\n8,8,0,0,24,0,0,a,d_abc1\r\n\r\n"},
    // The one-character separator step takes the blank, so the comma is read as a number.
    {"blank before a comma", "8 8\nab c d ( 1 , 2 , 2 , 3 ) )(0,0)\n", "16,8,8,0,0,0,0,a,d_abc1\r\n"},
    {"numbers above 1024 in a group", "1 1\nab c d (5000,0)\n", "1,1,1024,0,0,0,0,a,d_abc0\r\n"},
    {"text ends after a complete two-number group", "8 8\nab c d (1,1", "8,8,8,8,0,0,0,a,d_abc0\r\n"},
    {"text ends inside a group", "8 8\nab c d (1", ""},
    {"text ends before the last corner", "8 8\nab c d (0,0,1", ""},
    {"text ends at a parenthesis", "8 8\nab c d (", ""},
    {"name of 250 characters", "1 1\nab c " + long_word(250) + " (0,0)\n",
     "1,1,0,0,0,0,0,a," + long_word(250) + "_abc0\r\n"},
    {"name of 251 characters", "1 1\nab c " + long_word(251) + " (0,0)\n", ""},
    {"name with a slash", "1 1\nab c ../up (0,0)\n", ""},
    {"empty lines between frame lines", "1 1\r\n\r\n\r\nab c d (0,0)\r\n\r\nef g h (0,0)\r\n",
     "1,1,0,0,0,0,0,a,d_abc0\r\n1,1,0,0,0,0,0,a,h_efg0\r\n"},
};

class LayoutTest : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(LayoutTest, Conversions) {
  for (const LayoutCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string layout = dir.write("sheet.layout", kMagic + c.layout);
    std::string csv = dir.path("sheet.csv");
    ASSERT_EQ(layout_convert(layout.c_str(), csv.c_str()), 1);
    EXPECT_EQ(read_file(csv), kHead + c.rows);
  }
}

TEST_F(LayoutTest, FailuresLeaveTheCsvAlone) {
  std::string csv = dir.write("sheet.csv", "untouched");
  for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
           {"no magic", "Kesmirth Layou\n16 16\n"},
           {"magic only", "Kesmirth Layout"},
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
  if (file_exists("/dev/full")) {
    EXPECT_EQ(layout_convert(good.c_str(), "/dev/full"), 0);  // a write that fails is no success
  }
}

TEST(ParseNum, StepsAndLimits) {
  int32_t v = -1;
  const char* text = "  12.5 rest";
  EXPECT_EQ(parse_num(text, &v, 0, 1024), text + 6);
  EXPECT_EQ(v, 12);
  const char* negative = "-30x";
  EXPECT_EQ(parse_num(negative, &v, 0, 1024), negative + 3);
  EXPECT_EQ(v, 0);
  const char* big = "99999999999";
  EXPECT_EQ(parse_num(big, &v, 0, 1024), big + 11);
  EXPECT_EQ(v, 1024);
  const char* empty = "";
  v = 7;
  EXPECT_EQ(parse_num(empty, &v, 0, 1024), empty);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(parse_num(nullptr, &v, 0, 1024), nullptr);
  const char* only_move = "5 6";
  EXPECT_EQ(parse_num(only_move, nullptr, 0, 1024), only_move + 1);
}

TEST_F(LayoutTest, CommandLine) {
  dir.write("sheet.layout", kMagic + "16 16\nwa l walk (0,0,1,0)\nru n run (0,1) (1,1)\n");
  ToolRun r = run_tool({"-l", "sheet.layout", "sheet.csv", "ignored.png"}, dir.root().string());
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(dir.path("sheet.csv")),
            kHead + "32,16,0,0,0,0,0,a,walk_wal0\r\n16,16,0,16,0,0,0,a,run_run1\r\n"
                    "16,16,16,16,16,0,0,a,run_run1\r\n\r\n");
  dir.write("bad.layout", "not a layout\n");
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
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) source.set(x, y, pack(uint32_t(x * 20), uint32_t(y * 20), 0, 255));
  dir.write("grid.png", png_file(source));
  dir.write("grid.layout", kMagic + "4 4 1 1 1 1\nwa l walk (1,0) (0,1)\n");
  ASSERT_EQ(run_tool({"-l", "grid.layout", "grid.csv"}, dir.root().string()).status, 0);
  ToolRun r = run_tool({"-t", "grid.csv", "sheet.png", "grid.png"}, dir.root().string());
  ASSERT_EQ(r.status, 0) << r.err;
  PngRead sheet = read_png(dir.path("sheet.png_walk_wal1.png"));
  ASSERT_EQ(sheet.width, 8);
  ASSERT_EQ(sheet.height, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(sheet.rgba.at(x, y), source.at(6 + x, 1 + y));      // column 1, row 0
      EXPECT_EQ(sheet.rgba.at(4 + x, y), source.at(1 + x, 6 + y));  // column 0, row 1
    }
  }
}

}  // namespace
