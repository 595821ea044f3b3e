/*
 * Checks the reading and writing of the comma-separated area list. Tables of cases hold a text
 * with the areas, output images, names or message expected from it; the tests run csv_parse on the
 * text and compare the results as short strings, so that a mismatch is easy to read. Further tests
 * make allocations fail at chosen points and check that nothing is left in the tables, and a last
 * group writes rows and parses them again. The failure setting of mem_fail_after is shared state,
 * so a test that sets it must switch it off again.
 */
#include "sheet/area_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/memory.h"

namespace {

// An area written as "width,height,srcx,srcy,dstx,dsty,inputidx,operators>outidx".
std::string describe(const Area& a) {
  // The number after > is the index of the output image the row was assigned to, so a case shows
  // which rows share an image.
  return std::to_string(a.width) + "," + std::to_string(a.height) + "," + std::to_string(a.srcx) +
         "," + std::to_string(a.srcy) + "," + std::to_string(a.dstx) + "," +
         std::to_string(a.dsty) + "," + std::to_string(a.inputidx) + "," + a.operators + ">" +
         std::to_string(a.outidx);
}

// An output image written as "suffix:WxH".
std::string describe(const OutputImage& o) {
  // An image without a suffix starts with the colon, as in ":32x32".
  return std::string(o.suffix) + ":" + std::to_string(o.width) + "x" + std::to_string(o.height);
}

// One text and its outcome. The fields with defaults come last, so that most cases can leave them
// out; a case that sets min_w must also spell out err and max_inputidx before it.
struct CsvCase {
  const char* name;
  std::string text;
  std::vector<std::string> areas;    // expected on success
  std::vector<std::string> outputs;  // expected on success
  std::string err;                   // expected message; a case with one fails
  // The largest input index in the rows, never below 0: the case with index -3 still expects 0.
  int32_t max_inputidx = 0;
  // Image sizes are rounded up to multiples of these: with 16 and 16, 56x24 becomes 64x32; with 4
  // and 1, 5x5 becomes 8x5. At 1 the size stays as the rows give it.
  int32_t min_w = 1, min_h = 1;
};

// As many operators as an area keeps; a 32nd is dropped along with the rest of its row. It must be
// defined before the two case tables, which are built from it at start-up in the order of
// definition.
const std::string k31(31, 'a');

// An image reaches to the far corner of its rows: 16 wide at x 40 and 16 high at y 8 give 56x24.
// That sum must fit in 32 bits: 2147483639 + 8 is exactly 2147483647 and passes, while 2147483641
// + 8 is refused. Several texts hold something that would fail if it were read, such as the 0,0
// row behind the zero byte or the x after 31 operators, so their success shows where reading
// stopped. Where a row has two faults, the message tells which check comes first.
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
  const Status read = csv_parse(text.data(), text.size(), min_w, min_h, list);
  // The callers see just the message, so it must be empty exactly when the parse succeeded.
  EXPECT_EQ(read.ok(), read.detail.empty());
  // Running out of memory has its own tests; here it would pass for a fault in the text.
  EXPECT_NE(read.kind, StatusKind::kNoMemory);
  return read.detail;
}

TEST(AreaList, Rows) {
  for (const CsvCase& c : kCases) {
    SCOPED_TRACE(c.name);
    AreaList list;
    EXPECT_EQ(parse(c.text, &list, c.min_w, c.min_h), c.err);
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
    EXPECT_EQ(areas, c.areas);
    EXPECT_EQ(outputs, c.outputs);
    // Not rounded or checked against any real inputs; it just follows from the rows.
    EXPECT_EQ(list.max_inputidx, c.max_inputidx);
    area_list_free(&list);
  }
}

// Without a list there is still one area and one image, so that later steps have something to work
// on; the zeros stand for a size not yet known.
TEST(AreaList, CopyAllModeGivesOneEmptyArea) {
  AreaList list;
  ASSERT_TRUE(csv_copy_all(&list));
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
    // The argument is the number of allocations that still succeed: 0 fails the area table, 1 lets
    // it grow and fails the output table.
    mem_fail_after(fail_after);
    const Status read = csv_parse("8,8,0,0,0,0,0,,a\n", 16, 1, 1, &list);
    // Switched off right after the call, since the setting would otherwise carry over into later
    // tests.
    mem_fail_after(-1);
    EXPECT_EQ(read.kind, StatusKind::kNoMemory);
    // With fail_after 1 the area table had already grown, so this checks that it was emptied
    // again.
    EXPECT_EQ(list.areas.count, 0);
  }
}

// ---- The names in a tenth field

struct NameCase {
  const char* name;
  std::string text;
  // The "-" keeps a row without a name apart from a row whose name is present but empty, which is
  // written "".
  std::vector<std::string> names;  // one per row; "-" for a row without one
};

// The name starts after the comma that ends the suffix and runs to the end of the line or text, or
// to a zero byte. Commas, blanks and # belong to it, unlike in the fields before. A row that ends
// early, at a blank among its numbers or at a 32nd operator, never gets as far as a name, whatever
// text follows.
const std::vector<NameCase> kNameCases = {
    {"no suffix, a suffix, a suffix and a name",
     "8,8\n8,8,0,0,0,0,0,,s\n8,8,0,0,0,0,0,,s,walk\n",
     {"-", "-", "walk"}},
    {"an empty name", "8,8,0,0,0,0,0,,s,\n", {""}},
    {"the rest of the line, commas and blanks too", "8,8,0,0,0,0,0,r,, a,b # c\n", {" a,b # c"}},
    {"CR LF and a lone CR end it",
     "8,8,0,0,0,0,0,,,a\r\n8,8,0,0,0,0,0,,,b\r8,8\n",
     {"a", "b", "-"}},
    {"the end of the text ends it", "8,8,0,0,0,0,0,,,last", {"last"}},
    {"a zero byte ends it", std::string("8,8,0,0,0,0,0,,,ab\0cd", 20), {"ab"}},
    {"comments and blank lines are no rows", "# x,y,z,,,,,,,n\n\n8,8,0,0,0,0,0,,,n\n", {"n"}},
    {"a row whose numbers stop early has none", "8,8,0,0,0 ,0,0,,,n\n", {"-"}},
    {"32 operators leave the suffix unread", "8,8,0,0,0,0,0," + k31 + "a,s,n\n", {"-"}},
};

TEST(AreaList, NamesOfRows) {
  for (const NameCase& c : kNameCases) {
    SCOPED_TRACE(c.name);
    AreaList list;
    Table<CsvName> names;
    ASSERT_TRUE(csv_parse(c.text.data(), c.text.size(), 1, 1, &list, &names).ok());
    // The two tables run in parallel: entry i of names belongs to area i, and rows without a name
    // have an entry as well.
    ASSERT_EQ(names.count, list.areas.count);
    std::vector<std::string> got;
    for (int32_t i = 0; i < names.count; ++i) {
      const CsvName& n = names.items[i];
      // A name is an offset and length into the parsed text, so that text is needed for as long as
      // names are looked up.
      got.push_back(n.present ? c.text.substr(n.offset, n.length) : "-");
    }
    EXPECT_EQ(got, c.names);
    // The names are a table of the caller's and not part of the list, so they are released
    // separately.
    table_free(names);
    area_list_free(&list);
  }
}

// The first row is good and has a name; the second fails on its operator, after a name has been
// stored. The table must come back empty with a null pointer, leaving the caller nothing to
// release.
TEST(AreaList, NamesAreReleasedOnFailure) {
  AreaList list;
  Table<CsvName> names;
  const std::string text = "8,8,0,0,0,0,0,,,a\n8,8,0,0,0,0,0,x\n";
  const Status read = csv_parse(text.data(), text.size(), 1, 1, &list, &names);
  EXPECT_EQ(read.kind, StatusKind::kBadInput);
  EXPECT_EQ(read.detail, "Line 2: unknown operator 'x'");
  EXPECT_EQ(names.count, 0);
  EXPECT_EQ(names.items, nullptr);
}

TEST(AreaList, RunningOutOfMemoryForTheNames) {
  AreaList list;
  Table<CsvName> names;
  mem_fail_after(2);  // the area table and the output table grow, the names' table does not
  const Status read = csv_parse("8,8,0,0,0,0,0,,a,n\n", 18, 1, 1, &list, &names);
  mem_fail_after(-1);
  EXPECT_EQ(read.kind, StatusKind::kNoMemory);
  // The first two tables had grown by then, so a failure in the third must empty the others as
  // well.
  EXPECT_EQ(list.areas.count, 0);
  EXPECT_EQ(names.count, 0);
}

// ---- Writing

TEST(AreaList, WrittenRowsAndComments) {
  ByteBuffer out;
  csv_write_comment(&out, "made, by hand");
  Area a{};
  a.width = 8, a.height = 4, a.srcx = 1, a.srcy = 2, a.dstx = 30, a.dsty = 40, a.inputidx = 3;
  // Written while the operators are still empty: the row keeps the commas of both empty fields and
  // so ends in ",,".
  csv_write_row(&out, a, "");
  std::strcpy(a.operators, "rh");
  csv_write_row(&out, a, "2");
  const std::string_view name = "walk, 1";
  // The name is passed by pointer, so that leaving it out writes no tenth field, while an empty
  // name could still be written as one.
  csv_write_row(&out, a, "", &name);
  // A single check after the last write is enough, because a failure in an earlier one stays
  // recorded in the buffer.
  ASSERT_FALSE(out.out_of_memory);
  // Copied into a string, as the buffer is freed next and the names read below are offsets into
  // this text.
  const std::string text(reinterpret_cast<const char*>(out.data), out.size);
  buffer_free(&out);
  EXPECT_EQ(text,
            "# made, by hand\n"
            "8,4,1,2,30,40,3,,\n"
            "8,4,1,2,30,40,3,rh,2\n"
            "8,4,1,2,30,40,3,rh,,walk, 1\n");

  // And it reads back as written.
  AreaList list;
  Table<CsvName> names;
  ASSERT_TRUE(csv_parse(text.data(), text.size(), 1, 1, &list, &names).ok());
  ASSERT_EQ(list.areas.count, 3);
  // The first and third rows both have an empty suffix, so they share image 0.
  EXPECT_EQ(describe(list.areas.items[2]), "8,4,1,2,30,40,3,rh>0");
  // Looked up through outidx, as images are numbered by suffix and not by row. Its size is 30 + 8
  // by 40 + 4.
  EXPECT_EQ(describe(list.outputs.items[list.areas.items[1].outidx]), "2:38x44");
  ASSERT_TRUE(names.items[2].present);
  EXPECT_EQ(text.substr(names.items[2].offset, names.items[2].length), "walk, 1");
  // This row ends after its suffix, so it has no name, not an empty one.
  EXPECT_FALSE(names.items[1].present);
  table_free(names);
  area_list_free(&list);
}

TEST(AreaList, WritingOutOfMemoryIsRemembered) {
  ByteBuffer out;
  // The very first allocation fails, and the row is then written to a buffer that has already
  // failed. Neither call reports anything itself; the flag is what the caller has to look at.
  mem_fail_after(0);
  csv_write_comment(&out, "x");
  csv_write_row(&out, Area{}, "s");
  mem_fail_after(-1);
  EXPECT_TRUE(out.out_of_memory);
  buffer_free(&out);
}

}  // namespace
