/*
 * Writes what a run used and made as text lines with write_records_text and reads it back out of a
 * whole list with write_read_records. sample() supplies the records, list_with() sets their text
 * between the list's own comments and its rows, and expect_same() compares the two sides. The
 * records do not hold the inputs' paths: the reader takes these from the `# input` lines, so
 * list_with() must name the same files in the same order as sample().
 */
#include "pack/write/run_records.h"

#include <gtest/gtest.h>

#include <string>

namespace {

RunRecords sample() {
  RunRecords r;
  r.frame_options = "trim 1, empty 0";
  r.sheet_options = "version 1.0, compress 0";
  r.comment = std::string("made by\nhand \xff", 13);
  // The first stamp has more digits than a double keeps exactly, so it comes back equal only if it
  // stays a 64-bit integer all the way.
  r.inputs = {InputRecord{"spr/a.png", "a", FileStamp{108, 1600000000123456789}},
              InputRecord{"spr/b.gif", "b d\xc3\xa9", FileStamp{0, 5}}};
  // A name may hold blanks and commas because it stands last and runs to the end of its line.
  r.frames = {FrameRecord{0, {0, 0, 32, 16}, {1, 2, 30, 12}, 100, {1, 2}, "hero/walk_0 x,y"},
              FrameRecord{1, {0, 16, 32, 16}, {0, 0, 1, 1}, 0, {3, 4}, "caf\xc3\xa9"}};
  r.sheets = {SheetRecord{{5, 6}, 300}, SheetRecord{{7, 8}, 0}};
  r.data = {DataRecord{"out/s.json", {11, 12}, 2}, DataRecord{"out/a b, c.atlas", {13, 14}, 1}};
  r.outputs = {{"out/s.png", OutputRecord{106, {9, 10}}}, {"out/a b.json", OutputRecord{0, {}}}};
  return r;
}

// The list as the program writes it: its own lines, then the records, then rows.
std::string list_with(const std::string& records) {
  return "# tavrolin-pack 1.0\n# input 0: spr/a.png\n# input 1: spr/b.gif\n" + records +
         "32,16,0,0,0,0,0,,,a\n";
}

void expect_same(const RunRecords& a, const RunRecords& b) {
  EXPECT_EQ(a.frame_options, b.frame_options);
  EXPECT_EQ(a.sheet_options, b.sheet_options);
  EXPECT_EQ(a.comment, b.comment);
  // The sizes are compared with ASSERT ahead of each loop, so that indexing `b` stays in range.
  ASSERT_EQ(a.inputs.size(), b.inputs.size());
  for (size_t i = 0; i < a.inputs.size(); ++i) {
    EXPECT_EQ(a.inputs[i].path, b.inputs[i].path);
    EXPECT_EQ(a.inputs[i].name, b.inputs[i].name);
    EXPECT_EQ(a.inputs[i].stamp, b.inputs[i].stamp);
  }
  ASSERT_EQ(a.frames.size(), b.frames.size());
  for (size_t i = 0; i < a.frames.size(); ++i) {
    const FrameRecord &x = a.frames[i], &y = b.frames[i];
    EXPECT_EQ(x.input, y.input);
    EXPECT_TRUE(x.source.x == y.source.x && x.source.y == y.source.y && x.source.w == y.source.w &&
                x.source.h == y.source.h);
    EXPECT_TRUE(x.box.x == y.box.x && x.box.y == y.box.y && x.box.w == y.box.w &&
                x.box.h == y.box.h);
    EXPECT_EQ(x.duration_ms, y.duration_ms);
    EXPECT_TRUE(x.pixels == y.pixels);
    EXPECT_EQ(x.name, y.name);
  }
  ASSERT_EQ(a.sheets.size(), b.sheets.size());
  for (size_t s = 0; s < a.sheets.size(); ++s) {
    EXPECT_TRUE(a.sheets[s].pixels == b.sheets[s].pixels);
    EXPECT_EQ(a.sheets[s].colors, b.sheets[s].colors);
  }
  ASSERT_EQ(a.data.size(), b.data.size());
  for (size_t d = 0; d < a.data.size(); ++d) {
    EXPECT_EQ(a.data[d].path, b.data[d].path);
    EXPECT_TRUE(a.data[d].key == b.data[d].key);
    EXPECT_EQ(a.data[d].files, b.data[d].files);
  }
  ASSERT_EQ(a.outputs.size(), b.outputs.size());
  for (const auto& [path, o] : a.outputs) {
    ASSERT_TRUE(b.outputs.count(path)) << path;
    EXPECT_EQ(o.size, b.outputs.at(path).size);
    EXPECT_TRUE(o.bytes == b.outputs.at(path).bytes);
  }
}

TEST(RunRecords, WhatIsWrittenReadsBackWithTheInputsPaths) {
  const RunRecords written = sample();
  const std::string text = write_records_text(written);
  EXPECT_EQ(text.find_first_of("\r\xff"), std::string::npos) << "the comment goes as hex";
  RunRecords read;
  ASSERT_TRUE(write_read_records(list_with(text), &read));
  expect_same(written, read);
}

TEST(RunRecords, AListWithoutWholeRecordsGivesNone) {
  const std::string text = write_records_text(sample());
  // Changes the first match only, and `from` must occur in the text, or replace throws on the npos
  // that find returns. It therefore has to follow the writer's spelling: the hash {1, 2} begins
  // with its second half, 0000000000000002.
  const auto broken = [&](const std::string& from, const std::string& to) {
    std::string t = text;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  const struct {
    std::string what, records;
  } cases[] = {
      {"no records", ""},
      {"a frame line cut short", broken(", name hero", ", nam")},
      {"a hash not hex", broken("pixels 0000000000000002", "pixels 000000000000000g")},
      {"an input out of its order", broken("# rerun input 1:", "# rerun input 2:")},
      {"a sheet out of its order", broken("# rerun sheet 1:", "# rerun sheet 0:")},
      {"an input without its name", broken(", name a\n", "\n")},
      {"an input more than the list names", broken("# rerun input 1: size 0, mtime 5, name b",
                                                   "# rerun input 1: size 0, mtime 5, name b\n"
                                                   "# rerun input 2: size 0, mtime 5, name c")},
      {"a data request out of its order", broken("# rerun data 1:", "# rerun data 2:")},
      {"a data request without its count", broken(", files 2, path", ", path")},
      {"a carriage return inside a records line",
       broken("# rerun sheets: version 1.0", "# rerun sheets: version 1.0\r\r")},
      {"a comment not hex", broken("# rerun comment: 6d", "# rerun comment: 6")},
      {"another version of the records", broken("# rerun records 1", "# rerun records 2")},
  };
  for (const auto& c : cases) {
    // Starts out full, so that the empty frames and inputs below show that a failed read clears
    // old records.
    RunRecords read = sample();
    EXPECT_FALSE(write_read_records(list_with(c.records), &read)) << c.what;
    EXPECT_TRUE(read.frames.empty() && read.inputs.empty()) << c.what;
  }
}

// One such name does not spoil the rest: the read succeeds, with one of two frames and two of
// three outputs left.
TEST(RunRecords, ANameOrPathWithALineBreakIsLeftOut) {
  RunRecords r = sample();
  r.frames[1].name = "two\nlines";
  r.outputs["out/odd\r.png"] = OutputRecord{1, {}};
  // Put in the middle on purpose: out/s.json comes before it and survives, while out/a b, c.atlas
  // comes after it and is lost though its own path could be written.
  r.data.insert(r.data.begin() + 1, DataRecord{"out/odd\n.json", {}, 1});
  RunRecords read;
  ASSERT_TRUE(write_read_records(list_with(write_records_text(r)), &read));
  EXPECT_EQ(read.frames.size(), 1u);
  EXPECT_EQ(read.outputs.size(), 2u);
  // The data requests are numbered: those after one that cannot be written go with it.
  ASSERT_EQ(read.data.size(), 1u);
  EXPECT_EQ(read.data[0].path, "out/s.json");
}

}  // namespace
