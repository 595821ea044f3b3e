#include "sheet/area_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/memory.h"
#include "tavrolin/run_state.h"
#include "support/test_support.h"

namespace {

// An area written as "width,height,srcx,srcy,dstx,dsty,inputidx,operators>outidx".
std::string describe(const Area& a) {
  return std::to_string(a.width) + "," + std::to_string(a.height) + "," + std::to_string(a.srcx) +
         "," + std::to_string(a.srcy) + "," + std::to_string(a.dstx) + "," +
         std::to_string(a.dsty) + "," + std::to_string(a.inputidx) + "," + a.operators + ">" +
         std::to_string(a.outidx);
}

// An output image written as "suffix:WxH".
std::string describe(const OutputImage& o) {
  return std::string(o.suffix) + ":" + std::to_string(o.width) + "x" + std::to_string(o.height);
}

struct CsvCase {
  const char* name;
  std::string text;
  std::vector<std::string> areas;    // expected on success
  std::vector<std::string> outputs;  // expected on success
  std::string err;                   // expected message; a case with one fails
  int32_t max_inputidx = 0;
  int32_t min_w = 1, min_h = 1;
};

const std::string k31(31, 'a');

const std::vector<CsvCase> kCases = {
    {"two images by suffix", "32,32,0,0,0,0\n16,16,0,0,40,8,1,rh,walk\n",
     {"32,32,0,0,0,0,0,>0", "16,16,0,0,40,8,1,rh>1"}, {":32x32", "walk:56x24"}, "", 1},
    {"rounded to the minimum frame size", "32,32,0,0,0,0\n16,16,0,0,40,8,1,rh,walk\n",
     {"32,32,0,0,0,0,0,>0", "16,16,0,0,40,8,1,rh>1"}, {":32x32", "walk:64x32"}, "", 1, 16, 16},
    {"rounding one direction", "5,5", {"5,5,0,0,0,0,0,>0"}, {":8x5"}, "", 0, 4, 1},
    {"comments and blanks only", "# header\n\n   # indented\r\n\t\r\n", {}, {}, ""},
    {"width and height alone", "8,4", {"8,4,0,0,0,0,0,>0"}, {":8x4"}, ""},
    {"all fields", "4,5,1,2,3,6,2,a,x\n", {"4,5,1,2,3,6,2,a>0"}, {"x:7x11"}, "", 2},
    {"blank after a comma ends the row", "8, 4, 2,2\n", {"8,4,0,0,0,0,0,>0"}, {":8x4"}, ""},
    {"operators at the end of the file", "8,8,0,0,0,0,0,rv", {"8,8,0,0,0,0,0,rv>0"}, {":8x8"}, ""},
    {"note after dsty", "8,8,0,0,2,2 # a note\n", {"8,8,0,0,2,2,0,>0"}, {":10x10"}, ""},
    {"suffix with blanks and hash", "8,8,0,0,0,0,0,,my #walk\n", {"8,8,0,0,0,0,0,>0"},
     {"my #walk:8x8"}, ""},
    {"comma cuts the suffix", "8,8,0,0,0,0,0,,a,b,c\n", {"8,8,0,0,0,0,0,>0"}, {"a:8x8"}, ""},
    {"row without suffix joins the first image", "8,8,0,0,0,0,0,,walk\n4,4,0,0,8,0\n",
     {"8,8,0,0,0,0,0,>0", "4,4,0,0,8,0,0,>0"}, {"walk:12x8"}, ""},
    {"empty suffix differs from none", "8,8,0,0,0,0,0,,walk\n4,4,0,0,0,0,0,,\n",
     {"8,8,0,0,0,0,0,>0", "4,4,0,0,0,0,0,>1"}, {"walk:8x8", ":4x4"}, ""},
    {"same suffix, same image", "8,8,0,0,0,0,0,,w\n4,4,0,0,8,0,0,,w\n",
     {"8,8,0,0,0,0,0,>0", "4,4,0,0,8,0,0,>0"}, {"w:12x8"}, ""},
    {"32 operators: the rest of the row is ignored", "8,8,0,0,0,0,0,,x\n8,8,0,0,0,0,0," + k31 + "a,walk\n",
     {"8,8,0,0,0,0,0,>0", "8,8,0,0,0,0,0," + k31 + ">0"}, {"x:8x8"}, ""},
    {"31 operators and a comma take the suffix", "8,8,0,0,0,0,0," + k31 + ",walk\n",
     {"8,8,0,0,0,0,0," + k31 + ">0"}, {"walk:8x8"}, ""},
    {"31 operators then any character end the row", "8,8,0,0,0,0,0," + k31 + "x,walk\n",
     {"8,8,0,0,0,0,0," + k31 + ">0"}, {":8x8"}, ""},
    {"negative input index", "8,8,0,0,0,0,-3\n", {"8,8,0,0,0,0,-3,>0"}, {":8x8"}, ""},
    {"number read across a line break", "5,\n7\n", {}, {},
     "Line 2: invalid dimension or negative numbers in coordinates\r\n"},
    {"text ends at a zero byte", std::string("8,8\n\0\n0,0\n", 11), {"8,8,0,0,0,0,0,>0"},
     {":8x8"}, ""},
    {"largest destination", "8,8,0,0,2147483639,0", {"8,8,0,0,2147483639,0,0,>0"},
     {":2147483647x8"}, ""},
    {"single number", "5\n", {}, {},
     "Line 1: invalid dimension or negative numbers in coordinates\r\n"},
    {"header line", "width,height,srcx\n8,8\n", {}, {},
     "Line 1: invalid dimension or negative numbers in coordinates\r\n"},
    {"line numbers with LF", "8,8\n\n# c\n0,8\n", {}, {},
     "Line 4: invalid dimension or negative numbers in coordinates\r\n"},
    {"line numbers with CR LF", "8,8\r\n\r\n# c\r\n0,8\r\n", {}, {},
     "Line 4: invalid dimension or negative numbers in coordinates\r\n"},
    {"negative destination", "8,8,0,0,-1,0\n", {}, {},
     "Line 1: invalid dimension or negative numbers in coordinates\r\n"},
    {"plus sign ends the row", "+8,8\n", {}, {},
     "Line 1: invalid dimension or negative numbers in coordinates\r\n"},
    {"control character starts a row", "\x01\n", {}, {},
     "Line 1: invalid dimension or negative numbers in coordinates\r\n"},
    {"number beyond 32 bits", "8,8\n99999999999,8\n", {}, {},
     "Line 2: invalid dimension or negative numbers in coordinates\r\n"},
    {"input index beyond 32 bits", "8,8,0,0,0,0,4294967296\n", {}, {},
     "Line 1: invalid dimension or negative numbers in coordinates\r\n"},
    {"destination overflows", "8,8,0,0,2147483641,0\n", {}, {},
     "Line 1: invalid dimension or negative numbers in coordinates\r\n"},
    {"unknown operator", "8,8,0,0,0,0,0,rx\n", {}, {}, "Line 1: unknown operator 'x'\r\n"},
    {"upper-case operator", "8,8,0,0,0,0,0,R\n", {}, {}, "Line 1: unknown operator 'R'\r\n"},
    {"blank before a note", "8,8,0,0,0,0,0,r # note\n", {}, {},
     "Line 1: unknown operator ' '\r\n"},
    {"operator checked before dimensions", "0,0,0,0,0,0,0,x\n", {}, {},
     "Line 1: unknown operator 'x'\r\n"},
    {"suffix with a slash", "8,8,0,0,0,0,0,,../up\n", {}, {}, "Line 1: invalid output suffix\r\n"},
    {"suffix of 256 bytes", "8,8,0,0,0,0,0,," + std::string(256, 's') + "\n", {}, {},
     "Line 1: invalid output suffix\r\n"},
    {"suffix of 255 bytes", "8,8,0,0,0,0,0,," + std::string(255, 's') + "\n",
     {"8,8,0,0,0,0,0,>0"}, {std::string(255, 's') + ":8x8"}, ""},
    {"first bad row ends the reading", "0,8\nx\n", {}, {},
     "Line 1: invalid dimension or negative numbers in coordinates\r\n"},
};

class AreaListTest : public RunStateTest {};

TEST_F(AreaListTest, Rows) {
  TempDir dir;
  for (const CsvCase& c : kCases) {
    SCOPED_TRACE(c.name);
    run_reset();
    g_run.min_w = c.min_w;
    g_run.min_h = c.min_h;
    std::string path = dir.write("list.csv", c.text);
    testing::internal::CaptureStderr();
    int ok = csv_load(path.c_str());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, c.err);
    if (!c.err.empty()) {
      EXPECT_EQ(ok, 0);
      EXPECT_EQ(g_run.areas.count, 0);
      continue;
    }
    ASSERT_EQ(ok, 1);
    std::vector<std::string> areas, outputs;
    for (int32_t i = 0; i < g_run.areas.count; ++i) areas.push_back(describe(g_run.areas.items[i]));
    for (int32_t i = 0; i < g_run.outputs.count; ++i) {
      outputs.push_back(describe(g_run.outputs.items[i]));
    }
    EXPECT_EQ(areas, c.areas);
    EXPECT_EQ(outputs, c.outputs);
    EXPECT_EQ(g_run.max_inputidx, c.max_inputidx);
  }
}

TEST_F(AreaListTest, UnreadableOrEmptyFileFailsSilently) {
  TempDir dir;
  for (const std::string& path : {dir.path("missing.csv"), dir.write("empty.csv", ""),
                                  dir.root().string()}) {
    SCOPED_TRACE(path);
    testing::internal::CaptureStderr();
    EXPECT_EQ(csv_load(path.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

TEST_F(AreaListTest, CopyAllModeGivesOneEmptyArea) {
  g_run.min_w = 16;
  ASSERT_EQ(csv_load("-"), 1);
  ASSERT_EQ(g_run.areas.count, 1);
  ASSERT_EQ(g_run.outputs.count, 1);
  EXPECT_EQ(describe(g_run.areas.items[0]), "0,0,0,0,0,0,0,>0");
  EXPECT_EQ(describe(g_run.outputs.items[0]), ":0x0");
}

TEST_F(AreaListTest, FailureKeepsTheOutputTable) {
  TempDir dir;
  std::string path = dir.write("list.csv", "8,8,0,0,0,0,0,,a\n8,8,0,0,0,0,0,,b\n0,0\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(csv_load(path.c_str()), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_run.areas.count, 0);
  EXPECT_EQ(g_run.outputs.count, 2);
}

TEST_F(AreaListTest, OutOfMemoryWhileGrowingEndsTheProcess) {
  TempDir dir;
  std::string path = dir.write("list.csv", "8,8\n");
  mem_fail_after(1);  // the file buffer succeeds, the area table does not
  testing::internal::CaptureStderr();
  try {
    csv_load(path.c_str());
    ADD_FAILURE() << "csv_load returned";
  } catch (const ProcessEnded& end) {
    EXPECT_EQ(end.status, 1);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Not enough memory\r\n");
}

}  // namespace
