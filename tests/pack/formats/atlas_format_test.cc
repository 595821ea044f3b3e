/*
 * Checks the text and the errors that format_atlas produces for a small fixed set of frames. The
 * fixture's constructor fills parallel lists of frames and places plus the sheets; a test changes
 * some of these members, calls make, then reads files or the returned status. The members are read
 * only when make runs, so every change has to come before the call. The last test needs no fixture
 * and looks at how a path's extension selects the .atlas form and its writer.
 */
#include "pack/formats/atlas_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Two sheets: on the first a trimmed animation frame, a whole frame and its duplicate; on the
// second the animation's other frame. The .atlas sits in a folder below the sheets.
class AtlasFormatTest : public ::testing::Test {
 protected:
  AtlasFormatTest() {
    frames.resize(4);
    frames[0].name = "walk_1";
    frames[0].source = FrameRect{0, 0, 8, 8};
    // The box is the kept part inside the 8 x 8 source: 2 pixels from the left and 1 from the top,
    // leaving 8 - 1 - 4 = 3 below it. That is where the expected "offsets: 2,3,8,8" comes from.
    frames[0].box = FrameRect{2, 1, 3, 4};
    frames[1].name = "walk_0";
    frames[1].box = frames[1].source = FrameRect{0, 0, 8, 8};
    frames[2].name = "sign";
    frames[2].box = frames[2].source = FrameRect{0, 0, 5, 6};
    frames[3].name = "sign-copy";
    frames[3].box = frames[3].source = FrameRect{0, 0, 5, 6};
    // An index into frames. The copy has the same place as frame 2, yet the expected text still
    // gives it a region of its own with equal bounds.
    frames[3].duplicate_of = 2;
    // Parallel to frames: places[i] belongs to frames[i], so a test that adds or reorders one must
    // do the same to the other. The sheet comes first, then x and y.
    places = {FramePlace{0, 1, 1, false}, FramePlace{1, 0, 0, false}, FramePlace{0, 6, 1, false},
              FramePlace{0, 6, 1, false}};
    sheets = {SheetSize{16, 8}, SheetSize{8, 8}};
  }

  Status make() {
    // One data file name per sheet is passed, though all pages go into a single file, which takes
    // the first name.
    const FormatInput input{.frames = frames,
                            .places = places,
                            .sheets = sheets,
                            .sheet_files = sheet_files,
                            .data_files = {"/out/data/hero.atlas", "/out/data/hero-1.atlas"},
                            .version = "1.0",
                            .form = DataForm::kAtlas,
                            .animations = animations,
                            .premultiplied = premultiplied};
    return format_atlas(input, &files);
  }

  // The one file's text, or "" when there is not exactly one.
  std::string text() { return files.size() == 1 ? files[0].bytes : ""; }

  std::vector<Frame> frames;
  std::vector<FramePlace> places;
  std::vector<SheetSize> sheets;
  std::vector<std::string> sheet_files = {"/out/hero.png", "/out/hero-1.png"};
  bool animations = true;
  bool premultiplied = false;
  std::vector<FormatFile> files;
};

// The lines every page repeats after its size line, and before "pma: true" when the sheets are
// premultiplied.
const char kPageHead[] =
    "format: RGBA8888\n"
    "filter: Nearest,Nearest\n"
    "repeat: none\n";

TEST_F(AtlasFormatTest, OneFileListsEverySheetAsAPage) {
  ASSERT_TRUE(make().ok());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, "/out/data/hero.atlas");
  const std::string head = kPageHead;
  // Regions follow the order of frames within their page, so walk_0, second in the list, appears
  // only under the second sheet. Only the trimmed frame has an offsets line, and only animation
  // frames have an index.
  EXPECT_EQ(files[0].bytes, "../hero.png\nsize: 16,8\n" + head +
                                "walk\nbounds: 1,1,3,4\noffsets: 2,3,8,8\nindex: 1\n"
                                "sign\nbounds: 6,1,5,6\n"
                                "sign-copy\nbounds: 6,1,5,6\n"
                                "\n"
                                "../hero-1.png\nsize: 8,8\n" +
                                head + "walk\nbounds: 0,0,8,8\nindex: 0\n");
}

TEST_F(AtlasFormatTest, WithoutAnimationsEveryFrameKeepsItsFullNameAndNoIndex) {
  animations = false;
  ASSERT_TRUE(make().ok());
  // Ending the searched text with the next region's name proves that no index line stands between
  // them.
  EXPECT_NE(text().find("walk_1\nbounds: 1,1,3,4\noffsets: 2,3,8,8\nsign\n"), std::string::npos)
      << text();
  EXPECT_NE(text().find("walk_0\nbounds: 0,0,8,8\n"), std::string::npos) << text();
  EXPECT_EQ(text().find("index"), std::string::npos) << text();
}

TEST_F(AtlasFormatTest, PremultipliedSheetsSayPmaOnEveryPage) {
  premultiplied = true;
  ASSERT_TRUE(make().ok());
  const std::string marked = std::string(kPageHead) + "pma: true\n";
  const size_t first = text().find(marked);
  ASSERT_NE(first, std::string::npos) << text();
  // Searching from first + 1 skips the first page's match, so this passes only if a second page
  // carries the line too.
  EXPECT_NE(text().find(marked, first + 1), std::string::npos) << text();
}

// libGDX's y axis runs up: the offset is from the untrimmed frame's bottom edge.
TEST_F(AtlasFormatTest, TheOffsetIsMeasuredFromTheFramesLeftAndBottom) {
  struct Case {
    FrameRect box;
    const char* offsets;
  };
  // With a source 8 high, the second number is 8 - y - height: 8 - 0 - 4 = 4, 8 - 4 - 4 = 0 and 8
  // - 0 - 7 = 1.
  const Case cases[] = {
      {{0, 0, 3, 4}, "offsets: 0,4,8,8\n"},  // at the top
      {{5, 4, 3, 4}, "offsets: 5,0,8,8\n"},  // at the bottom right
      {{0, 0, 8, 7}, "offsets: 0,1,8,8\n"},  // only the bottom row cut
  };
  // make runs repeatedly into the same files. If a call appended instead of replacing, text()
  // would return "" from the second round on and the search would fail.
  for (const Case& c : cases) {
    frames[0].box = c.box;
    ASSERT_TRUE(make().ok());
    EXPECT_NE(text().find(c.offsets), std::string::npos) << c.offsets << text();
  }
}

// The frames lie on different sheets but still form one animation, run. Leading zeros drop out,
// 0012 giving 12, and 2147483647 is the largest index accepted.
TEST_F(AtlasFormatTest, AnIndexIsTheFramesNumberWhateverItsDigits) {
  frames[0].name = "run0012";
  frames[1].name = "run2147483647";
  ASSERT_TRUE(make().ok());
  EXPECT_NE(text().find("run\nbounds: 1,1,3,4\noffsets: 2,3,8,8\nindex: 12\n"), std::string::npos)
      << text();
  EXPECT_NE(text().find("run\nbounds: 0,0,8,8\nindex: 2147483647\n"), std::string::npos) << text();
}

// Every failure names the .atlas and leaves no file to write.
TEST_F(AtlasFormatTest, NamesThatNoLineCanHoldFail) {
  struct Case {
    std::string name;
    std::string detail;
  };
  const std::string region = " cannot be a region name of the .atlas: ";
  const std::string colon = "it holds a ':', which the readers take for a field";
  const Case cases[] = {
      {"hero:1", "hero:1" + region + colon},
      {" hero", " hero" + region + "it starts or ends with a blank, which the readers trim"},
      {"hero\t", "hero\t" + region + "it starts or ends with a blank, which the readers trim"},
      {"he\nro", "he\nro" + region + "it holds a line break"},
      {"he\rro", "he\rro" + region + "it holds a line break"},
      {"", "an empty name cannot be a region name of the .atlas: it would end the page"},
      {"h\xff", "h\xff" + region + "it is not UTF-8"},
      // An animation's region takes the animation's name.
      {"a:b_1", "a:b" + region + colon},
  };
  for (const Case& c : cases) {
    frames[0].name = c.name;
    // A lone numbered frame makes no animation, so a:b_1 needs a:b_0 beside it for the region to
    // be called a:b. In the other rows walk_0 stays alone and is a plain region.
    frames[1].name = c.name == "a:b_1" ? "a:b_0" : "walk_0";
    const Status made = make();
    EXPECT_EQ(made.kind, StatusKind::kBadInput) << c.name;
    EXPECT_EQ(made.path, "/out/data/hero.atlas");
    EXPECT_EQ(made.detail, c.detail);
    EXPECT_TRUE(files.empty());
  }
}

TEST_F(AtlasFormatTest, ASheetFileThatNoLineCanHoldFails) {
  // The fault is on the second page, after a first page that could be written, and still no file
  // may remain. The message quotes the path relative to the .atlas, not the one given here.
  sheet_files[1] = "/out/he:ro-1.png";
  const Status made = make();
  EXPECT_EQ(made.kind, StatusKind::kBadInput);
  EXPECT_EQ(made.detail,
            "../he:ro-1.png cannot be a page (its sheet's file) of the .atlas: it holds a ':', "
            "which the readers take for a field");
  EXPECT_TRUE(files.empty());
}

// The readers' "rotate: 90" turns the other way: a frame turned clockwise would show upside
// down, so the writer refuses it (and the command line refuses --rotate for a .atlas).
TEST_F(AtlasFormatTest, AFrameTurnedClockwiseFails) {
  // This is walk_0, a member of an animation; the message uses the frame's full name, not the
  // region name walk.
  places[1].rotated = true;
  const Status made = make();
  EXPECT_EQ(made.kind, StatusKind::kBadInput);
  EXPECT_EQ(made.detail, "walk_0 lies turned clockwise, which a .atlas cannot hold");
  EXPECT_TRUE(files.empty());
}

TEST_F(AtlasFormatTest, RegionsThatWouldShareANameAndIndexFail) {
  struct Case {
    const char* first;
    const char* second;
    const char* detail;
  };
  // run1 and run01 both read as run with index 1, and clash even though they lie on different
  // sheets. The second row's number is one past the largest index.
  const Case cases[] = {
      {"run1", "run01", "two regions of the .atlas are named run with index 1"},
      {"run1", "run2147483648",
       "run2147483648 ends in a number past 2147483647, which a .atlas "
       "index cannot hold"},
  };
  for (const Case& c : cases) {
    frames[0].name = c.first;
    frames[1].name = c.second;
    const Status made = make();
    EXPECT_EQ(made.kind, StatusKind::kBadInput) << c.second;
    EXPECT_EQ(made.detail, c.detail);
    EXPECT_TRUE(files.empty());
  }
}

TEST(AtlasFormTable, TheExtensionNamesTheFormWhichCannotTurnAFrame) {
  EXPECT_EQ(format_form_of_path("out/hero.atlas", DataForm::kJsonHash, false), DataForm::kAtlas);
  EXPECT_EQ(format_form_of_path("out/HERO.Atlas", DataForm::kJsonHash, false), DataForm::kAtlas);
  EXPECT_EQ(format_form_of_path("out/hero.atlas.json", DataForm::kJsonArray, false),
            DataForm::kJsonArray);
  EXPECT_EQ(format_writer_of(DataForm::kAtlas), &format_atlas);
  EXPECT_FALSE(format_form_turns(DataForm::kAtlas));
}

}  // namespace
