/*
 * Checks the property lists that format_plist makes from frames, their places and the sheets, one
 * list per sheet. The fixture holds the input as members: a test changes some of them, calls
 * make(), which builds a fresh FormatInput, and then looks at the files. The first sheet's text is
 * compared whole with a constant that several tests share, so the default frames, places and sheet
 * sizes cannot change without it; the second sheet is checked by fragments.
 */
#include "pack/formats/plist_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Two sheets: a whole frame and a trimmed one on the first, a turned trimmed one on the
// second, whose name needs escaping; the data files in a folder beside the sheets'.
class PlistFormatTest : public ::testing::Test {
 protected:
  PlistFormatTest() {
    frames.resize(3);
    frames[0].name = "walk_0";
    frames[0].source = frames[0].box = FrameRect{0, 0, 8, 6};
    frames[1].name = "walk_1";
    frames[1].source = FrameRect{0, 0, 8, 6};
    frames[1].box = FrameRect{1, 2, 5, 3};  // centre (3.5, 3.5) against (4, 3)
    frames[2].name = "a&b<c>";
    frames[2].source = FrameRect{0, 0, 10, 4};
    frames[2].box = FrameRect{4, 0, 6, 4};
    // Places run parallel to frames by index: sheet, x, y, turned. The last box is 6x4 and turned,
    // so on sheet 1 it covers 4x6 from (2, 3) and stays within the 8x12 sheet.
    places = {FramePlace{0, 0, 0, false}, FramePlace{0, 9, 1, false}, FramePlace{1, 2, 3, true}};
    sheets = {SheetSize{16, 8}, SheetSize{8, 12}};
  }

  // Can be called again after a change of members: the tests that do so count on the new files
  // replacing the earlier ones.
  Status make() {
    const FormatInput input{.frames = frames,
                            .places = places,
                            .sheets = sheets,
                            .sheet_files = {"out/hero.png", "out/hero-1.png"},
                            .data_files = {"out/data/hero.plist", "out/data/hero-1.plist"},
                            .version = "1.0",
                            .form = DataForm::kPlist,
                            .pivot = pivot,
                            .premultiplied = premultiplied};
    return format_plist(input, &files);
  }

  std::vector<Frame> frames;
  std::vector<FramePlace> places;
  std::vector<SheetSize> sheets;
  std::vector<FormatFile> files;
  bool premultiplied = false;
  std::optional<FramePivot> pivot;
};

// walk_1's offset is -0.5 on both axes, for opposite reasons. Its centre is left of the frame's,
// 3.5 - 4 = -0.5, and below it, 3.5 against 3 counted downwards; spriteOffset counts y upwards, so
// that is 3 - 3.5 = -0.5.
const char kFirstSheet[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n"
    "<dict>\n"
    "\t<key>frames</key>\n"
    "\t<dict>\n"
    "\t\t<key>walk_0</key>\n"
    "\t\t<dict>\n"
    "\t\t\t<key>aliases</key>\n"
    "\t\t\t<array/>\n"
    "\t\t\t<key>spriteOffset</key>\n"
    "\t\t\t<string>{0,0}</string>\n"
    "\t\t\t<key>spriteSize</key>\n"
    "\t\t\t<string>{8,6}</string>\n"
    "\t\t\t<key>spriteSourceSize</key>\n"
    "\t\t\t<string>{8,6}</string>\n"
    "\t\t\t<key>textureRect</key>\n"
    "\t\t\t<string>{{0,0},{8,6}}</string>\n"
    "\t\t\t<key>textureRotated</key>\n"
    "\t\t\t<false/>\n"
    "\t\t</dict>\n"
    "\t\t<key>walk_1</key>\n"
    "\t\t<dict>\n"
    "\t\t\t<key>aliases</key>\n"
    "\t\t\t<array/>\n"
    "\t\t\t<key>spriteOffset</key>\n"
    "\t\t\t<string>{-0.5,-0.5}</string>\n"
    "\t\t\t<key>spriteSize</key>\n"
    "\t\t\t<string>{5,3}</string>\n"
    "\t\t\t<key>spriteSourceSize</key>\n"
    "\t\t\t<string>{8,6}</string>\n"
    "\t\t\t<key>textureRect</key>\n"
    "\t\t\t<string>{{9,1},{5,3}}</string>\n"
    "\t\t\t<key>textureRotated</key>\n"
    "\t\t\t<false/>\n"
    "\t\t</dict>\n"
    "\t</dict>\n"
    "\t<key>metadata</key>\n"
    "\t<dict>\n"
    "\t\t<key>format</key>\n"
    "\t\t<integer>3</integer>\n"
    "\t\t<key>pixelFormat</key>\n"
    "\t\t<string>RGBA8888</string>\n"
    "\t\t<key>premultiplyAlpha</key>\n"
    "\t\t<false/>\n"
    "\t\t<key>realTextureFileName</key>\n"
    "\t\t<string>../hero.png</string>\n"
    "\t\t<key>size</key>\n"
    "\t\t<string>{16,8}</string>\n"
    "\t\t<key>textureFileName</key>\n"
    "\t\t<string>../hero.png</string>\n"
    "\t</dict>\n"
    "</dict>\n"
    "</plist>\n";

TEST_F(PlistFormatTest, OneFilePerSheetWithItsOwnFrames) {
  ASSERT_TRUE(make().ok());
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].name, "out/data/hero.plist");
  EXPECT_EQ(files[0].bytes, kFirstSheet);
  EXPECT_EQ(files[1].name, "out/data/hero-1.plist");
  EXPECT_EQ(files[1].bytes.find("walk_"), std::string::npos);
  EXPECT_NE(files[1].bytes.find("<string>../hero-1.png</string>"), std::string::npos);
  EXPECT_NE(files[1].bytes.find("<string>{8,12}</string>"), std::string::npos);
}

TEST_F(PlistFormatTest, ATurnedFrameKeepsItsUnturnedSizeAndEscapesItsName) {
  ASSERT_TRUE(make().ok());
  const std::string& text = files.at(1).bytes;
  EXPECT_NE(text.find("\t\t<key>a&amp;b&lt;c&gt;</key>\n"), std::string::npos) << text;
  // Centre (7, 2) against (5, 2); the box lies 4 wide and 6 high from (2, 3).
  EXPECT_NE(text.find("<key>spriteOffset</key>\n\t\t\t<string>{2,0}</string>"), std::string::npos);
  // The rectangle starts at the place on the sheet but keeps the box's unturned 6x4; a reader
  // learns of the turn from textureRotated alone.
  EXPECT_NE(text.find("<key>textureRect</key>\n\t\t\t<string>{{2,3},{6,4}}</string>"),
            std::string::npos);
  EXPECT_NE(text.find("<key>textureRotated</key>\n\t\t\t<true/>"), std::string::npos);
}

TEST_F(PlistFormatTest, PremultipliedSheetsSayTheyAre) {
  premultiplied = true;
  ASSERT_TRUE(make().ok());
  EXPECT_NE(files[0].bytes.find("<key>premultiplyAlpha</key>\n\t\t<true/>"), std::string::npos);
}

// cocos2d's anchor is measured up from the frame's bottom edge, the pivot down from its top.
TEST_F(PlistFormatTest, APivotIsEachFramesAnchorFromTheBottomLeft) {
  // The anchor's y is 1 - 0.7, which in doubles is slightly more than 0.3, so the expected text
  // also requires the number to be rounded when written.
  pivot = FramePivot{0.25, 0.7};
  ASSERT_TRUE(make().ok());
  const std::string entry =
      "<key>aliases</key>\n\t\t\t<array/>\n\t\t\t<key>anchor</key>\n"
      "\t\t\t<string>{0.25,0.3}</string>\n\t\t\t<key>spriteOffset</key>";
  size_t count = 0;
  // The searched text includes the neighbouring keys, so a match also fixes where the anchor
  // stands. Both files are counted: two entries in the first and one in the second.
  for (const FormatFile& file : files) {
    for (size_t at = file.bytes.find(entry); at != std::string::npos;
         at = file.bytes.find(entry, at + 1))
      ++count;
  }
  EXPECT_EQ(count, frames.size());
  // With the pivot gone the anchor key must vanish altogether, not fall back to some default.
  pivot.reset();
  ASSERT_TRUE(make().ok());
  EXPECT_EQ(files[0].bytes, kFirstSheet);
}

TEST_F(PlistFormatTest, ADuplicateSharesItsOriginalsPlace) {
  frames.push_back(frames[1]);
  frames[3].name = "walk_2";
  frames[3].duplicate_of = 1;
  // The copy needs a place of its own at the same index, equal to the original's.
  places.push_back(places[1]);
  ASSERT_TRUE(make().ok());
  const std::string& text = files[0].bytes;
  const size_t twin = text.find("<key>walk_2</key>");
  ASSERT_NE(twin, std::string::npos);
  // An entry has no dictionary inside it, so the first closing tag after the key ends it. Without
  // this cut, walk_1's identical strings could satisfy the checks below.
  const std::string entry = text.substr(twin, text.find("</dict>", twin) - twin);
  EXPECT_NE(entry.find("<string>{{9,1},{5,3}}</string>"), std::string::npos) << entry;
  EXPECT_NE(entry.find("<string>{-0.5,-0.5}</string>"), std::string::npos) << entry;
}

TEST_F(PlistFormatTest, RefusesWhatXmlCannotHold) {
  const struct {
    const char* name;
    const char* detail;
  } cases[] = {
      {"bell\a", "bell\a holds U+0007, which a .plist data file cannot hold"},
      {"\xef\xbf\xbe", "\xef\xbf\xbe holds U+FFFE, which a .plist data file cannot hold"},
      {"caf\xe9", "caf\xe9 is not UTF-8, which a .plist data file must be"},
  };
  for (const auto& c : cases) {
    // Frame 2 is the only one on the second sheet, so a bad name there is met after the first file
    // has been made.
    frames[2].name = c.name;
    const Status made = make();
    EXPECT_EQ(made.kind, StatusKind::kBadInput) << c.name;
    EXPECT_EQ(made.path, "out/data/hero-1.plist");
    EXPECT_EQ(made.detail, c.detail);
    // The first sheet's file stands, as it does not depend on the second.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].bytes, kFirstSheet);
  }
}

TEST_F(PlistFormatTest, KeepsWhatXmlCanHold) {
  // A raw carriage return would be read back as a newline by an XML parser, hence the character
  // reference; tab and newline can stand as they are.
  frames[2].name = "tab\tnew\nreturn\r\xf0\x9f\x99\x82";
  ASSERT_TRUE(make().ok());
  EXPECT_NE(files[1].bytes.find("<key>tab\tnew\nreturn&#13;\xf0\x9f\x99\x82</key>"),
            std::string::npos);
}

TEST(PlistHalves, WritesWholeAndHalfPixels) {
  // The odd negatives matter because integer division drops the sign or the half: -1 / 2 is 0 and
  // -7 / 2 is -3, yet the texts are -0.5 and -3.5. INT32_MIN has no positive counterpart in 32
  // bits, so it cannot simply be negated first.
  const std::pair<int32_t, const char*> cases[] = {
      {0, "0"}, {1, "0.5"}, {-1, "-0.5"}, {6, "3"}, {-7, "-3.5"}, {INT32_MIN, "-1073741824"},
  };
  for (const auto& [halves, text] : cases) EXPECT_EQ(format_plist_halves(halves), text);
}

}  // namespace
