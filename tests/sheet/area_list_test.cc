/*
 * Runs csv_parse over a table of short texts and checks the areas, the output images and the error
 * message that come out. A text goes from kCases through parse, which turns the outcome into a
 * message string; a good list then goes through the two describe overloads, so that areas and
 * images are compared as readable strings. The last two tests check csv_copy_all and a parse that
 * runs out of memory. Lists filled with success are released with area_list_free, and the failure
 * setting of the shared allocator is put back before results are checked.
 */
#include "sheet/area_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/memory.h"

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

// Rows of kCases fill these fields by position, and the defaults let most rows stop at err. areas
// and outputs are compared only when err is empty.
struct CsvCase {
  const char* name;
  std::string text;
  std::vector<std::string> areas;    // expected on success
  std::vector<std::string> outputs;  // expected on success
  std::string err;                   // expected message; a case with one fails
  // The largest input index among the areas, but not below 0: the row with index -3 still expects
  // 0.
  int32_t max_inputidx = 0;
  // Image sizes are rounded up to a multiple of these: 56x24 with 16 and 16 becomes 64x32, and a
  // width of 5 with 4 becomes 8.
  int32_t min_w = 1, min_h = 1;
};

// The longest operator string an area keeps. It has to stand above kCases, whose initialiser joins
// it into texts: within one file, such objects are initialised in order of definition.
const std::string k31(31, 'a');

// An image reaches to the furthest right and bottom edges of its areas: in the first case walk is
// 40 + 16 = 56 wide and 8 + 16 = 24 high. The same sum limits destinations: 2147483639 + 8 is
// exactly the largest signed 32-bit value and passes, while 2147483641 + 8 is refused. The text
// with a zero byte is built with an explicit length, since a plain literal would be cut there and
// the bad row 0,0 behind it would not reach the parser.
const std::vector<CsvCase> kCases = {
    {"two images by suffix",
     "32,32,0,0,0,0\n16,16,0,0,40,8,1,rh,walk\n",
     {"32,32,0,0,0,0,0,>0", "16,16,0,0,40,8,1,rh>1"},
     {":32x32", "walk:56x24"},
     "",
     1},
    {"rounded to the minimum frame size",
     "32,32,0,0,0,0\n16,16,0,0,40,8,1,rh,walk\n",
     {"32,32,0,0,0,0,0,>0", "16,16,0,0,40,8,1,rh>1"},
     {":32x32", "walk:64x32"},
     "",
     1,
     16,
     16},
    {"rounding one direction", "5,5", {"5,5,0,0,0,0,0,>0"}, {":8x5"}, "", 0, 4, 1},
    {"comments and blanks only", "# header\n\n   # indented\r\n\t\r\n", {}, {}, ""},
    {"width and height alone", "8,4", {"8,4,0,0,0,0,0,>0"}, {":8x4"}, ""},
    {"all fields", "4,5,1,2,3,6,2,a,x\n", {"4,5,1,2,3,6,2,a>0"}, {"x:7x11"}, "", 2},
    {"blank after a comma ends the row", "8, 4, 2,2\n", {"8,4,0,0,0,0,0,>0"}, {":8x4"}, ""},
    {"operators at the end of the file", "8,8,0,0,0,0,0,rv", {"8,8,0,0,0,0,0,rv>0"}, {":8x8"}, ""},
    {"note after dsty", "8,8,0,0,2,2 # a note\n", {"8,8,0,0,2,2,0,>0"}, {":10x10"}, ""},
    {"suffix with blanks and hash",
     "8,8,0,0,0,0,0,,my #walk\n",
     {"8,8,0,0,0,0,0,>0"},
     {"my #walk:8x8"},
     ""},
    {"comma cuts the suffix", "8,8,0,0,0,0,0,,a,b,c\n", {"8,8,0,0,0,0,0,>0"}, {"a:8x8"}, ""},
    {"row without suffix joins the first image",
     "8,8,0,0,0,0,0,,walk\n4,4,0,0,8,0\n",
     {"8,8,0,0,0,0,0,>0", "4,4,0,0,8,0,0,>0"},
     {"walk:12x8"},
     ""},
    {"empty suffix differs from none",
     "8,8,0,0,0,0,0,,walk\n4,4,0,0,0,0,0,,\n",
     {"8,8,0,0,0,0,0,>0", "4,4,0,0,0,0,0,>1"},
     {"walk:8x8", ":4x4"},
     ""},
    {"same suffix, same image",
     "8,8,0,0,0,0,0,,w\n4,4,0,0,8,0,0,,w\n",
     {"8,8,0,0,0,0,0,>0", "4,4,0,0,8,0,0,>0"},
     {"w:12x8"},
     ""},
    {"32 operators: the rest of the row is ignored",
     "8,8,0,0,0,0,0,,x\n8,8,0,0,0,0,0," + k31 + "a,walk\n",
     {"8,8,0,0,0,0,0,>0", "8,8,0,0,0,0,0," + k31 + ">0"},
     {"x:8x8"},
     ""},
    {"31 operators and a comma take the suffix",
     "8,8,0,0,0,0,0," + k31 + ",walk\n",
     {"8,8,0,0,0,0,0," + k31 + ">0"},
     {"walk:8x8"},
     ""},
    {"31 operators then any character end the row",
     "8,8,0,0,0,0,0," + k31 + "x,walk\n",
     {"8,8,0,0,0,0,0," + k31 + ">0"},
     {":8x8"},
     ""},
    {"negative input index", "8,8,0,0,0,0,-3\n", {"8,8,0,0,0,0,-3,>0"}, {":8x8"}, ""},
    {"number read across a line break",
     "5,\n7\n",
     {},
     {},
     "Line 2: invalid dimension or negative numbers in coordinates"},
    {"text ends at a zero byte",
     std::string("8,8\n\0\n0,0\n", 11),
     {"8,8,0,0,0,0,0,>0"},
     {":8x8"},
     ""},
    {"largest destination",
     "8,8,0,0,2147483639,0",
     {"8,8,0,0,2147483639,0,0,>0"},
     {":2147483647x8"},
     ""},
    {"single number",
     "5\n",
     {},
     {},
     "Line 1: invalid dimension or negative numbers in coordinates"},
    {"header line",
     "width,height,srcx\n8,8\n",
     {},
     {},
     "Line 1: invalid dimension or negative numbers in coordinates"},
    {"line numbers with LF",
     "8,8\n\n# c\n0,8\n",
     {},
     {},
     "Line 4: invalid dimension or negative numbers in coordinates"},
    {"line numbers with CR LF",
     "8,8\r\n\r\n# c\r\n0,8\r\n",
     {},
     {},
     "Line 4: invalid dimension or negative numbers in coordinates"},
    {"negative destination",
     "8,8,0,0,-1,0\n",
     {},
     {},
     "Line 1: invalid dimension or negative numbers in coordinates"},
    {"plus sign ends the row",
     "+8,8\n",
     {},
     {},
     "Line 1: invalid dimension or negative numbers in coordinates"},
    {"control character starts a row",
     "\x01\n",
     {},
     {},
     "Line 1: invalid dimension or negative numbers in coordinates"},
    {"number beyond 32 bits",
     "8,8\n99999999999,8\n",
     {},
     {},
     "Line 2: invalid dimension or negative numbers in coordinates"},
    {"input index beyond 32 bits",
     "8,8,0,0,0,0,4294967296\n",
     {},
     {},
     "Line 1: invalid dimension or negative numbers in coordinates"},
    {"destination overflows",
     "8,8,0,0,2147483641,0\n",
     {},
     {},
     "Line 1: invalid dimension or negative numbers in coordinates"},
    {"unknown operator", "8,8,0,0,0,0,0,rx\n", {}, {}, "Line 1: unknown operator 'x'"},
    {"upper-case operator", "8,8,0,0,0,0,0,R\n", {}, {}, "Line 1: unknown operator 'R'"},
    {"blank before a note", "8,8,0,0,0,0,0,r # note\n", {}, {}, "Line 1: unknown operator ' '"},
    {"operator checked before dimensions",
     "0,0,0,0,0,0,0,x\n",
     {},
     {},
     "Line 1: unknown operator 'x'"},
    {"suffix with a slash", "8,8,0,0,0,0,0,,../up\n", {}, {}, "Line 1: invalid output suffix"},
    {"suffix of 256 bytes",
     "8,8,0,0,0,0,0,," + std::string(256, 's') + "\n",
     {},
     {},
     "Line 1: invalid output suffix"},
    {"suffix of 255 bytes",
     "8,8,0,0,0,0,0,," + std::string(255, 's') + "\n",
     {"8,8,0,0,0,0,0,>0"},
     {std::string(255, 's') + ":8x8"},
     ""},
    {"first bad row ends the reading",
     "0,8\nx\n",
     {},
     {},
     "Line 1: invalid dimension or negative numbers in coordinates"},
};

// The outcome of csv_parse on `text` as the program reports it: the message, or "".
std::string parse(const std::string& text, AreaList* list, int32_t min_w = 1, int32_t min_h = 1) {
  const CsvResult result = csv_parse(text.data(), text.size(), min_w, min_h, list);
  // Success gives the empty string, the same value a row of kCases holds in err when it expects
  // success.
  if (result.error == CsvError::kNone) return "";
  // The longest message expected above has 60 characters, which leaves room for the ending zero
  // and for longer line numbers.
  char message[80];
  csv_describe(result, message, sizeof message);
  return message;
}

TEST(AreaList, Rows) {
  for (const CsvCase& c : kCases) {
    SCOPED_TRACE(c.name);
    AreaList list;
    EXPECT_EQ(parse(c.text, &list, c.min_w, c.min_h), c.err);
    // A failed parse must hand back an empty list even when rows before the bad one were good, as
    // with 8,8 ahead of 99999999999,8.
    if (!c.err.empty()) {
      EXPECT_EQ(list.areas.count, 0);
      EXPECT_EQ(list.outputs.count, 0);
      continue;
    }
    std::vector<std::string> areas, outputs;
    for (int32_t i = 0; i < list.areas.count; ++i) areas.push_back(describe(list.areas.items[i]));
    for (int32_t i = 0; i < list.outputs.count; ++i) {
      outputs.push_back(describe(list.outputs.items[i]));
    }
    // Expectations rather than assertions: after a mismatch the loop still reaches area_list_free
    // and the later cases.
    EXPECT_EQ(areas, c.areas);
    EXPECT_EQ(outputs, c.outputs);
    EXPECT_EQ(list.max_inputidx, c.max_inputidx);
    area_list_free(&list);
  }
}

TEST(AreaList, CopyAllModeGivesOneEmptyArea) {
  AreaList list;
  ASSERT_TRUE(csv_copy_all(&list));
  // Assertions, because the checks below index items[0] and need one area and one image to be
  // there.
  ASSERT_EQ(list.areas.count, 1);
  ASSERT_EQ(list.outputs.count, 1);
  EXPECT_EQ(describe(list.areas.items[0]), "0,0,0,0,0,0,0,>0");
  EXPECT_EQ(describe(list.outputs.items[0]), ":0x0");
  area_list_free(&list);
}

TEST(AreaList, RunningOutOfMemoryIsAFailureOfItsOwn) {
  // The area table grows first, then the output table: each can fail.
  for (long fail_after : {0L, 1L}) {
    SCOPED_TRACE(fail_after);
    AreaList list;
    // With 0 the first allocation fails; with 1 the first succeeds and the second fails.
    mem_fail_after(fail_after);
    // The length 16 leaves out the newline, so this row is ended by the end of the text.
    const CsvResult result = csv_parse("8,8,0,0,0,0,0,,a\n", 16, 1, 1, &list);
    // Turns the failures off again. The setting outlives the call, so left on it would reach later
    // tests.
    mem_fail_after(-1);
    EXPECT_EQ(result.error, CsvError::kNoMemory);
    EXPECT_EQ(result.line, 1);
    // In the second round the area table has already grown, and the list must still come back
    // empty.
    EXPECT_EQ(list.areas.count, 0);
  }
}

}  // namespace
