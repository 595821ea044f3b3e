/*
 * Checks the text list of a packed run in both directions: write_list_text turns options, inputs,
 * frames and sheet rows into comment lines followed by rows, and write_read_list turns such a text
 * into a map from frame name to place. ListFixture feeds the writing tests, which compare the
 * whole text or just its two rebuild lines, and kReadCases feeds the reader. One test joins the
 * two by reading back what was written, for which the packing text handed to the reader must match
 * the list's second line. The last tests make memory run out and check what the outputs hold.
 */
#include "pack/write/pack_list.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/memory.h"
#include "pack/pack_options.h"

namespace {

// ---- Writing

// Two inputs, three frames: one on sheet 0 with an extrusion strip, one trimmed and turned on
// sheet 1, which a sizing row carries to its far corner, and a sizing row of a later sheet.
struct ListFixture {
  // Tests change these options before they call list_text; the comment lines above the rows follow
  // from them, while the rows come from the other three members.
  WriteOptions command;
  std::vector<InputFile> inputs = {{"art/a.png", "a"}, {"art/b c.png", "b c"}};
  std::vector<Frame> frames;
  SheetRows rows;

  ListFixture() {
    command.version = kPackVersion;
    command.sheet = "out/s.png";
    command.list = "out/s.csv";
    command.trim = true;
    Frame a;
    a.name = "a", a.box.w = 8, a.box.h = 6;
    Frame b;
    b.name = "b c_1", b.input = 1, b.source.x = 16, b.box = FrameRect{2, 3, 5, 4};
    frames = {a, b};
    SheetRow own{0, 0, 0, 8, 6, 0, 1, 1, false, true, false};
    SheetRow strip{0, 0, 0, 8, 1, 0, 1, 0, false, false, false};
    // This row covers only part of its frame: it starts one pixel down in a box 4 high and takes 3
    // of its lines.
    SheetRow turned{1, 0, 1, 5, 3, 1, 3, 2, true, true, false};
    SheetRow corner{0, 0, 0, 1, 1, 1, 31, 15, false, false, true};
    SheetRow far{0, 0, 0, 1, 1, 12, 0, 7, false, false, true};
    rows.rows = {own, strip, turned, corner, far};
  }
};

// The list text of the fixture's run, which must be made.
std::string list_text(const ListFixture& f) {
  // The status is checked with EXPECT because ASSERT cannot stand in a function that returns a
  // value; after a failed write the comparison in the test fails too.
  std::string text;
  const Status made = write_list_text(f.command, f.inputs, f.frames, f.rows, {}, &text);
  EXPECT_TRUE(made.ok());
  return text;
}

// The fields are width, height, source x and y, sheet x and y, input, operators, sheet suffix and,
// for a named row, the name. The source position adds up three offsets: the turned row begins at
// 16 + 2 + 0 = 18 across and 0 + 3 + 1 = 4 down. Sheet 0 has an empty suffix, a sizing row has the
// operator e, and an unnamed row ends without the comma that would precede a name.
const std::string kRows =
    "8,6,0,0,1,1,0,,,a\n"
    "8,1,0,0,1,0,0,,\n"
    "5,3,18,4,3,2,1,r,1,b c_1\n"
    "1,1,0,0,31,15,0,e,1\n"
    "1,1,0,0,0,7,0,e,12\n";

TEST(PackList, TextOfTheRows) {
  const ListFixture f;
  EXPECT_EQ(list_text(f),
            std::string("# tavrolin-pack ") + kPackVersion +
                "\n"
                "# packing: max-size 2048x2048, padding 0, border 0, extrude 0, trim\n"
                "# The sheets' pixels, not their bytes, are rebuilt by this command, the inputs "
                "after it in their order:\n"
                "# tavrolin -e -t out/s.csv out/s.png\n"
                "# input 0: art/a.png\n"
                "# input 1: art/b c.png\n" +
                kRows);
}

// The third and fourth lines of the fixture's list: what the command rebuilds, and the command.
std::string rebuild_lines(const ListFixture& f) {
  // Two steps past a newline put `start` on the third line. The nested find then skips that line's
  // newline and stops at the next one, so the result holds both lines, each with its newline, as
  // the expected strings do.
  const std::string text = list_text(f);
  size_t start = 0;
  for (int line = 0; line < 2; ++line) start = text.find('\n', start) + 1;
  const size_t end = text.find('\n', text.find('\n', start) + 1);
  return text.substr(start, end + 1 - start);
}

TEST(PackList, TheCommandRebuildsWhatItsLineSays) {
  // These four openings grade what the printed command can give back: the same bytes, the same
  // pixels only, or a drawing without the bleed or the premultiplying.
  const std::string bytes =
      "# The sheets are rebuilt by this command, the inputs after it in their order:\n";
  const std::string pixels =
      "# The sheets' pixels, not their bytes, are rebuilt by this command, the inputs after it "
      "in their order:\n";
  const std::string unbled =
      "# The sheets cannot be rebuilt from this list after --bleed; this command draws them "
      "without it, in RGBA, the inputs after it in their order:\n";
  const std::string straight =
      "# The sheets cannot be rebuilt from this list after --premultiply; this command draws "
      "them without it, in RGBA, the inputs after it in their order:\n";
  // With none of the colour options the list promises pixels only, and so it does once a
  // compression is chosen, even for a quantised or truecolor sheet. Bleed and premultiply outrank
  // the rest: their command carries -t even where quantize is set too, while a palette stays in it
  // as -f p.hex.
  const struct {
    const char* name;
    // A plain function pointer, so the lambdas below can capture nothing and reach the options
    // through their argument alone.
    void (*set)(WriteOptions*);
    std::string lines;
  } cases[] = {
      {"own colours", [](WriteOptions*) {}, pixels + "# tavrolin -e -t out/s.csv out/s.png\n"},
      {"quantised", [](WriteOptions* o) { o->quantize = true; },
       bytes + "# tavrolin -e out/s.csv out/s.png\n"},
      {"truecolor", [](WriteOptions* o) { o->truecolor = true; },
       bytes + "# tavrolin -e -t out/s.csv out/s.png\n"},
      {"quantised, compressed fast",
       [](WriteOptions* o) { o->quantize = true, o->compress = SheetCompression::kFast; },
       pixels + "# tavrolin -e out/s.csv out/s.png\n"},
      {"truecolor, compressed best",
       [](WriteOptions* o) { o->truecolor = true, o->compress = SheetCompression::kBest; },
       pixels + "# tavrolin -e -t out/s.csv out/s.png\n"},
      {"tavrolin's colour files",
       [](WriteOptions* o) { o->palette = "p.hex", o->replace = "r.png", o->variant = "v.png"; },
       bytes + "# tavrolin -e -f p.hex -r r.png -p v.png out/s.csv out/s.png\n"},
      {"bled", [](WriteOptions* o) { o->bleed = true; },
       unbled + "# tavrolin -e -t out/s.csv out/s.png\n"},
      {"bled and quantised", [](WriteOptions* o) { o->bleed = o->quantize = true; },
       unbled + "# tavrolin -e -t out/s.csv out/s.png\n"},
      {"premultiplied", [](WriteOptions* o) { o->premultiplied = true; },
       straight + "# tavrolin -e -t out/s.csv out/s.png\n"},
      {"premultiplied with a palette",
       [](WriteOptions* o) { o->premultiplied = true, o->palette = "p.hex"; },
       straight + "# tavrolin -e -t -f p.hex out/s.csv out/s.png\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so that options set by one do not carry over into the next.
    ListFixture f;
    c.set(&f.command);
    EXPECT_EQ(rebuild_lines(f), c.lines);
  }
}

TEST(PackList, TextForAnExactPalette) {
  ListFixture f;
  f.command.exact_palette = "p.gpl";
  // Without a list path the command has the word LIST in its place, so that the sheet's path
  // remains the last argument.
  f.command.list.clear();
  EXPECT_EQ(list_text(f),
            std::string("# tavrolin-pack ") + kPackVersion +
                "\n"
                "# packing: max-size 2048x2048, padding 0, border 0, extrude 0, trim\n"
                "# The sheets' colours before --exact-palette maps them are rebuilt by this "
                "command, the inputs after it in their order:\n"
                "# tavrolin -e -t LIST out/s.png\n"
                "# input 0: art/a.png\n"
                "# input 1: art/b c.png\n" +
                kRows);
}

// "name=sheet:x,y,wxh" with ",r" for a turned frame.
std::vector<std::string> describe(const std::map<std::string, ListedPlace>& places) {
  // The map is walked in the order of its names, so an expected vector has to be sorted by name,
  // whatever the order of the rows.
  std::vector<std::string> out;
  for (const auto& [name, p] : places) {
    out.push_back(name + "=" + std::to_string(p.sheet) + ":" + std::to_string(p.x) + "," +
                  std::to_string(p.y) + "," + std::to_string(p.w) + "x" + std::to_string(p.h) +
                  (p.rotated ? ",r" : ""));
  }
  return out;
}

// What the earlier list `text` gives, which must be read.
ListUse read_list(const std::string& text, const std::string& packing,
                  std::map<std::string, ListedPlace>* places) {
  // A foreign list, or one packed with other options, is still an ok read: `use` tells these
  // apart, and a failed status is left for trouble such as running out of memory.
  ListUse use = ListUse::kNotOurs;
  const Status read = write_read_list(text, packing, places, &use);
  EXPECT_TRUE(read.ok());
  return use;
}

TEST(PackList, WhatItWritesReadsBack) {
  ListFixture f;
  f.frames[1].name = "b, c";  // a name may hold commas: it is the rest of its row
  const std::string text = list_text(f);
  std::map<std::string, ListedPlace> places;
  // The packing line comes from the same command that wrote the list; one made from other options
  // would give kOptionsChanged and no places.
  ASSERT_EQ(read_list(text, write_packing_line(f.command), &places), ListUse::kPlaces);
  // Two of the five rows come back, as the strip and both sizing rows have no name. A turned frame
  // keeps the width and height of its row, 5x3.
  EXPECT_EQ(describe(places), (std::vector<std::string>{"a=0:1,1,8x6", "b, c=1:3,2,5x3,r"}));
}

// ---- Reading

const std::string kPacking = "max-size 64x64, padding 0, border 0, extrude 0";
// The version is free to differ from the program's own: lists headed 9.9 and 0.1 both give places,
// since it is the packing options that must agree.
const std::string kHeader = "# tavrolin-pack 9.9\n# packing: " + kPacking + "\n";

struct ReadCase {
  const char* name;
  std::string text;
  ListUse use;
  std::vector<std::string> places;  // as describe() writes them, by name
};

// Trouble has three grades. A row with an unusable sheet suffix or operators, or with too few
// numbers, loses its own place and the others stay. A row that is no valid list row spoils the
// whole text: kNotOurs, with no places even from good rows before it. A first line of ours
// followed by anything but the expected packing line gives kOptionsChanged, though the first line
// alone is kNotOurs. So 99999999999 as a sheet suffix costs one row, but as an x position it costs
// the list.
const std::vector<ReadCase> kReadCases = {
    {"its own list",
     kHeader + "# input 0: a.png\n8,8,0,0,1,1,0,,,a\n4,2,3,3,9,1,0,r,2,b\n",
     ListUse::kPlaces,
     {"a=0:1,1,8x8", "b=2:9,1,4x2,r"}},
    {"CR LF line ends",
     "# tavrolin-pack 9.9\r\n# packing: " + kPacking +
         "\r\n8,8,0,0,1,1,0,,,a\r\n4,2,3,3,9,1,0,r,2,b\r\n",
     ListUse::kPlaces,
     {"a=0:1,1,8x8", "b=2:9,1,4x2,r"}},
    {"another version, the same options",
     "# tavrolin-pack 0.1\n# packing: " + kPacking + "\n8,8,0,0,1,1,0,,,a\n",
     ListUse::kPlaces,
     {"a=0:1,1,8x8"}},
    {"rows without names, comments and blank lines between",
     kHeader + "8,1,0,0,1,0,0,,\n\n# note\n  8,8,0,0,1,1,0,,,a\n1,1,0,0,63,63,0,e,\n",
     ListUse::kPlaces,
     {"a=0:1,1,8x8"}},
    {"an empty name gives no place", kHeader + "8,8,0,0,1,1,0,,,\n", ListUse::kPlaces, {}},
    {"a name holds commas and blanks",
     kHeader + "8,8,0,0,1,1,0,,, a,b \n",
     ListUse::kPlaces,
     {" a,b =0:1,1,8x8"}},
    {"a carriage return alone ends a row",
     kHeader + "8,8,0,0,1,1,0,,,a\r8,8,0,0,9,9,0,,,b\n",
     ListUse::kPlaces,
     {"a=0:1,1,8x8", "b=0:9,9,8x8"}},
    {"the text ends at a zero byte",
     kHeader + "8,8,0,0,1,1,0,,,a\n" + std::string(1, '\0') + "8,8,0,0,9,9,0,,,b\n",
     ListUse::kPlaces,
     {"a=0:1,1,8x8"}},
    {"a duplicate name keeps its first place",
     kHeader + "8,8,0,0,1,1,0,,,a\n8,8,0,0,20,1,0,,,a\n",
     ListUse::kPlaces,
     {"a=0:1,1,8x8"}},
    {"overlapping and outside rectangles are read as written",
     kHeader + "8,8,0,0,1,1,0,,,a\n8,8,0,0,4,4,0,,,b\n8,8,0,0,500,900,0,,3,c\n",
     ListUse::kPlaces,
     {"a=0:1,1,8x8", "b=0:4,4,8x8", "c=3:500,900,8x8"}},
    {"a row whose numbers stop early gives no place",
     kHeader + "8,8,0,0,4 ,4,0,,,a\n8,8,0,0,1,1,0,,,b\n",
     ListUse::kPlaces,
     {"b=0:1,1,8x8"}},
    {"a row cut short gives no place",
     kHeader + "8,8,0,0,1,1,0,,,a\n8,8,0,0,9",
     ListUse::kPlaces,
     {"a=0:1,1,8x8"}},
    {"a sheet suffix not as written gives no place",
     kHeader + "8,8,0,0,1,1,0,,0,a\n8,8,0,0,1,1,0,,01,b\n8,8,0,0,1,1,0,,-1,c\n8,8,0,0,1,1,0,,1x,d\n"
               "8,8,0,0,1,1,0,, 1,e\n8,8,0,0,1,1,0,,7,f\n",
     ListUse::kPlaces,
     {"f=7:1,1,8x8"}},
    {"a sheet number beyond 32 bits gives no place",
     kHeader + "8,8,0,0,1,1,0,,99999999999,a\n8,8,0,0,1,1,0,,2147483647,b\n",
     ListUse::kPlaces,
     {"b=2147483647:1,1,8x8"}},
    {"operators other than one turn give no place",
     kHeader + "8,8,0,0,1,1,0,rr,,a\n8,8,0,0,1,1,0,e,,b\n8,8,0,0,1,1,0,h,,c\n8,8,0,0,1,1,0,r,,d\n",
     ListUse::kPlaces,
     {"d=0:1,1,8x8,r"}},
    {"numbers beyond 32 bits", kHeader + "8,8,0,0,99999999999,1,0,,,a\n", ListUse::kNotOurs, {}},
    {"a damaged row", kHeader + "8,8,0,0,1,1,0,,,a\n8,8,0,0,1,1,0,x,,b\n", ListUse::kNotOurs, {}},
    {"a negative position", kHeader + "8,8,0,0,-1,1,0,,,a\n", ListUse::kNotOurs, {}},
    {"a list of tavrolin's own", "8,8,0,0,0,0\n", ListUse::kNotOurs, {}},
    {"another program's comment",
     "# made by hand\n# packing: " + kPacking + "\n8,8,0,0,0,0\n",
     ListUse::kNotOurs,
     {}},
    {"not a list at all", "\x89PNG\r\n\x1a\n", ListUse::kNotOurs, {}},
    {"empty", "", ListUse::kNotOurs, {}},
    {"the first line alone", "# tavrolin-pack 9.9\n", ListUse::kNotOurs, {}},
    {"cut inside the packing line",
     "# tavrolin-pack 9.9\n# packing: max-size 64x64",
     ListUse::kOptionsChanged,
     {}},
    {"other options",
     "# tavrolin-pack 9.9\n# packing: max-size 64x64, padding 2, border 0, "
     "extrude 0\n8,8,0,0,1,1,0,,,a\n",
     ListUse::kOptionsChanged,
     {}},
    {"the packing line not second",
     "# tavrolin-pack 9.9\n\n# packing: " + kPacking + "\n",
     ListUse::kOptionsChanged,
     {}},
};

TEST(PackList, ReadingAnEarlierList) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.name);
    // A new map for each case, so that no place from the case before can be taken for a result of
    // this one.
    std::map<std::string, ListedPlace> places;
    EXPECT_EQ(read_list(c.text, kPacking, &places), c.use);
    EXPECT_EQ(describe(places), c.places);
  }
}

// Memory running out while the list is read is no reason to call the list foreign.
TEST(PackList, RunningOutOfMemoryWhileReadingIsNoMemory) {
  std::map<std::string, ListedPlace> places;
  ListUse use = ListUse::kNotOurs;
  // Armed just before the call and disarmed with -1 straight after it, ahead of the checks, so
  // that the failure cannot reach later tests.
  mem_fail_after(0);
  const Status read = write_read_list(kHeader + "8,8,0,0,1,1,0,,,a\n", kPacking, &places, &use);
  mem_fail_after(-1);
  EXPECT_EQ(read.kind, StatusKind::kNoMemory);
  EXPECT_TRUE(places.empty());
}

TEST(PackList, RunningOutOfMemoryWhileWritingIsNoMemory) {
  const ListFixture f;
  // Starts with a text of its own to show that a failed write leaves the caller's string as it
  // was, with no half-written list in it.
  std::string text = "kept";
  mem_fail_after(0);
  const Status made = write_list_text(f.command, f.inputs, f.frames, f.rows, {}, &text);
  mem_fail_after(-1);
  EXPECT_EQ(made.kind, StatusKind::kNoMemory);
  EXPECT_EQ(text, "kept");
}

}  // namespace
