/*
 * Checks layout_parse, which turns a text describing frames on a grid into a CSV of areas, and
 * parse_num, which reads one bounded integer. A table supplies layouts with the rows expected from
 * them; convert runs the parser and folds its status and output into one string, so a single
 * comparison covers both. Further tests cover refused texts, positions near the 32-bit limit,
 * failing allocation and how far parse_num moves.
 */
#include "sheet/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/memory.h"
#include "sheet/area_list.h"

namespace {

const std::string kMagic = "Kesmirth Layout 1.0\r\n";
const std::string kHead = "# converted layout\r\n\r\n";

struct LayoutCase {
  const char* name;
  std::string layout;  // after the magic line
  // Empty when the text is accepted but yields no area, which is not a refusal: convert gives
  // "failed" for that.
  std::string rows;    // the CSV after its two header lines
};

const std::string long_word(size_t n) {
  return std::string(n, 'w');
}

// In the first case a cell is 32 x 48, so (0,0,3,0) spans columns 0 to 3 and gives 4 * 32 = 128 by
// 48. The next area has 128 in the fifth column, the right edge of the one before. The name ends
// in the index of the line's last group, skipped groups included. An empty line follows the rows
// of a line that gives two or more.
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
    {"33 groups",
     "8 8\nab c d " +
         [] {
           std::string g;
           // One group more than such a line may hold drops the whole line; the first 32 are not
           // kept.
           for (int i = 0; i < 33; ++i) g += "(0,0) ";
           return g;
         }() +
         "\n",
     ""},
    {"32 groups use V",
     "8 8\nab c d " +
         [] {
           std::string g;
           // The last index is 31, still one character: with letters going on after 9 from A = 10,
           // 31 is V.
           for (int i = 0; i < 32; ++i) g += "(0,0,0,0)";
           return g;
         }() +
         "\n",
     [] {
       std::string rows;
       for (int i = 0; i < 32; ++i)
         rows += "8,8,0,0," + std::to_string(8 * i) + ",0,0,a,d_abcV\r\n";
       return rows + "\r\n";
     }()},
    {"blanks after numbers", "8 8\nab c d ( 1, 2, 3, 3 ) (0,0)\n",
     "24,16,8,16,0,0,0,a,d_abc1\r\n8,8,0,0,24,0,0,a,d_abc1\r\n\r\n"},
    // The one-character separator step takes the blank, so the comma is read as a number.
    {"blank before a comma", "8 8\nab c d ( 1 , 2 , 2 , 3 ) )(0,0)\n",
     "16,8,8,0,0,0,0,a,d_abc1\r\n"},
    {"numbers above 1024 in a group", "1 1\nab c d (5000,0)\n", "1,1,1024,0,0,0,0,a,d_abc0\r\n"},
    {"text ends after a complete two-number group", "8 8\nab c d (1,1",
     "8,8,8,8,0,0,0,a,d_abc0\r\n"},
    {"text ends inside a group", "8 8\nab c d (1", ""},
    {"text ends before the last corner", "8 8\nab c d (0,0,1", ""},
    {"text ends at a parenthesis", "8 8\nab c d (", ""},
    {"name of 250 characters", "1 1\nab c " + long_word(250) + " (0,0)\n",
     "1,1,0,0,0,0,0,a," + long_word(250) + "_abc0\r\n"},
    {"name of 251 characters", "1 1\nab c " + long_word(251) + " (0,0)\n", ""},
    {"name with a slash", "1 1\nab c ../up (0,0)\n", ""},
    // A comma would end the suffix there when the list is read back: "w,x" and "w,y" would
    // land in one image.
    {"name with a comma", "1 1\nab c w,x (0,0)\nab c w,y (0,0)\n", ""},
    {"line tag with a comma", "1 1\na, c w (0,0)\nab , w (0,0)\n", ""},
    {"empty lines between frame lines", "1 1\r\n\r\n\r\nab c d (0,0)\r\n\r\nef g h (0,0)\r\n",
     "1,1,0,0,0,0,0,a,d_abc0\r\n1,1,0,0,0,0,0,a,h_efg0\r\n"},
};

// The CSV that layout_parse makes of `text`, or "failed".
std::string convert(const std::string& text) {
  ByteBuffer csv;
  const Status status = layout_parse(text.c_str(), &csv);
  std::string made =
      status.ok() ? std::string(reinterpret_cast<const char*>(csv.data), csv.size) : "failed";
  // The bytes are copied into the string before this, and the buffer is released whether or not
  // the parse succeeded.
  buffer_free(&csv);
  return made;
}

TEST(Layout, Conversions) {
  for (const LayoutCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(convert(kMagic + c.layout), kHead + c.rows);
  }
}

TEST(Layout, TextsThatAreNoLayout) {
  for (const char* text :
       {"Kesmirth Layou\n16 16\n", "Kesmirth Layout", "Kesmirth Layout\r\n\r\n", ""}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(convert(text), "failed");
  }
}

// Groups go on being read across line ends when one ends inside a group, so one frame line
// can lay out any number of them: its rows end before their right edge leaves the 32-bit
// range, and everything written reads back.
TEST(Layout, RowsOfOneLineEndBeforeTheirEdgeOverflows) {
  std::string line = "ab c d ";
  // The line break inside the parentheses keeps the reading on one frame line. 2100 groups are
  // more than the 2047 that fit, so the range limit is met before the text runs out.
  for (int i = 0; i < 2100; ++i) line += "(0\n0,1023,0)";
  const std::string csv = convert(kMagic + "1024 1\n" + line + "\n");
  AreaList list;
  const Status read = csv_parse(csv.data(), csv.size(), 1, 1, &list);
  ASSERT_TRUE(read.ok()) << read.detail;
  // Each group is 1024 x 1024 pixels wide: 2047 of them fit below 2^31.
  ASSERT_EQ(list.areas.count, 2047);
  const Area& last = list.areas.items[list.areas.count - 1];
  // Summed in 64 bits so that the check itself cannot overflow. The edge is 2146435072; one more
  // group would put it at 2147483648, one past the largest int32_t.
  EXPECT_EQ(int64_t{last.dstx} + last.width, int64_t{2047} * 1024 * 1024);
  area_list_free(&list);
}

TEST(Layout, RunningOutOfMemoryIsReported) {
  mem_fail_after(0);
  ByteBuffer csv;
  // EXPECT lets the test go on after a mismatch, so the failure setting is still undone and the
  // buffer freed.
  EXPECT_EQ(layout_parse((kMagic + "8 8\nab c d (0,0)\n").c_str(), &csv).kind,
            StatusKind::kNoMemory);
  mem_fail_after(-1);
  buffer_free(&csv);
}

TEST(ParseNum, StepsAndLimits) {
  int32_t v = -1;
  const char* text = "  12.5 rest";
  // Two blanks and the four characters of 12.5 are passed, 6 in all, though the value is cut to
  // 12.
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

}  // namespace
