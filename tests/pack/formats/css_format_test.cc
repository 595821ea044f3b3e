/*
 * Checks the style sheet that format_css writes, and the two helpers that escape class names and
 * sheet URLs. The fixture holds one whole and one trimmed frame on separate sheets; tests change
 * the names or the prefix and then call make, which reads the members at that moment. The helper
 * tests are plain tables of input and expected output, needing no fixture.
 */
#include "pack/formats/css_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Two sheets: a whole frame on the first, a trimmed one on the second; the style sheet in a
// folder beside the sheets'.
class CssFormatTest : public ::testing::Test {
 protected:
  CssFormatTest() {
    frames.resize(2);
    frames[0].name = "hero/walk_0";
    frames[0].source = frames[0].box = FrameRect{0, 0, 8, 6};
    frames[1].name = "1up";
    frames[1].source = FrameRect{0, 0, 10, 12};
    frames[1].box = FrameRect{3, 2, 5, 7};
    // The second frame's place, 9,4, comes out negated as "-9px -4px", because the background is
    // shifted so that this point lands at the element's corner.
    places = {FramePlace{0, 0, 0, false}, FramePlace{1, 9, 4, false}};
    sheets = {SheetSize{16, 8}, SheetSize{16, 16}};
  }

  Status make() {
    const FormatInput input{.frames = frames,
                            .places = places,
                            .sheets = sheets,
                            .sheet_files = {"out/my sheet.png", "out/my sheet-1.png"},
                            .data_files = {"out/css/hero.css", "out/css/hero-1.css"},
                            .version = "1.0",
                            .form = DataForm::kCss,
                            .pivot = FramePivot{0.5, 0.5},
                            .css_prefix = prefix};
    return format_css(input, &files);
  }

  std::vector<Frame> frames;
  std::vector<FramePlace> places;
  std::vector<SheetSize> sheets;
  std::vector<FormatFile> files;
  std::string prefix;
};

// Both sheets' rules share the first data file, with URLs relative to its folder. Only the trimmed
// frame gets the --source and --offset properties.
TEST_F(CssFormatTest, OneFileForEverySheet) {
  ASSERT_TRUE(make().ok());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, "out/css/hero.css");
  // No pivot is written: CSS has none to give.
  EXPECT_EQ(files[0].bytes,
            "@charset \"UTF-8\";\n"
            "/* tavrolin-pack 1.0 */\n"
            ".hero\\/walk_0 {\n"
            "  background: url(\"../my%20sheet.png\") 0 0 no-repeat;\n"
            "  width: 8px;\n"
            "  height: 6px;\n"
            "}\n"
            ".\\31 up {\n"
            "  background: url(\"../my%20sheet-1.png\") -9px -4px no-repeat;\n"
            "  width: 5px;\n"
            "  height: 7px;\n"
            "  --source-width: 10px;\n"
            "  --source-height: 12px;\n"
            "  --offset-x: 3px;\n"
            "  --offset-y: 2px;\n"
            "}\n");
}

TEST_F(CssFormatTest, APrefixStartsTheClassAndIsEscapedWithIt) {
  prefix = "sprite-";
  ASSERT_TRUE(make().ok());
  EXPECT_NE(files[0].bytes.find("\n.sprite-hero\\/walk_0 {\n"), std::string::npos);
  EXPECT_NE(files[0].bytes.find("\n.sprite-1up {\n"), std::string::npos);
  prefix = "9 ";
  ASSERT_TRUE(make().ok());
  EXPECT_NE(files[0].bytes.find("\n.\\39 \\ 1up {\n"), std::string::npos) << files[0].bytes;
}

TEST_F(CssFormatTest, RefusesNamesThatAreNotUtf8) {
  frames[1].name = "caf\xe9";
  Status made = make();
  EXPECT_EQ(made.kind, StatusKind::kBadInput);
  EXPECT_EQ(made.path, "out/css/hero.css");
  EXPECT_EQ(made.detail, "caf\xe9 is not UTF-8, which a .css data file must be");
  EXPECT_TRUE(files.empty());
  // The name is made valid again so that the prefix is the only thing left to refuse; the message
  // then quotes the prefix.
  frames[1].name = "cafe";
  prefix = "\xff";
  made = make();
  EXPECT_EQ(made.detail, "\xff is not UTF-8, which a .css data file must be");
}

// CSSOM's CSS.escape(), case by case.
TEST(CssIdent, EscapesAsCssEscapeDoes) {
  // The blank after a hex escape ends it: without it, "\30 a" would read as the single code point
  // 30A. The NUL row passes its length, 4, since a plain literal would stop at "nul".
  const std::pair<std::string, std::string> cases[] = {
      {"walk_0", "walk_0"},
      {"hero/walk_0", "hero\\/walk_0"},
      {"0a", "\\30 a"},
      {"a0", "a0"},
      {"-", "\\-"},
      {"--", "--"},
      {"-1", "-\\31 "},
      {"a-1", "a-1"},
      {"_x", "_x"},
      {"caf\xc3\xa9 \xf0\x9f\x99\x82", "caf\xc3\xa9\\ \xf0\x9f\x99\x82"},
      {"a.b#c:d[e]", "a\\.b\\#c\\:d\\[e\\]"},
      {"tab\there", "tab\\9 here"},
      {"del\x7f", "del\\7f "},
      {std::string("nul\0", 4), "nul\xef\xbf\xbd"},
      {"quote\"back\\slash", "quote\\\"back\\\\slash"},
  };
  for (const auto& [ident, escaped] : cases) EXPECT_EQ(format_css_ident(ident), escaped) << ident;
}

TEST(CssUrl, PercentEncodesAllButThePathsOwnCharacters) {
  // A % in the path is itself encoded, as %25, so a reader decodes back to the same name.
  // Characters beyond ASCII are encoded byte by byte, é giving %C3%A9.
  const std::pair<std::string, std::string> cases[] = {
      {"../sheets/hero-1.png", "../sheets/hero-1.png"},
      {"a b.png", "a%20b.png"},
      {"c:d.png", "c%3Ad.png"},  // else a scheme
      {"q?#%.png", "q%3F%23%25.png"},
      {"\"\\'().png", "%22%5C'().png"},
      {"caf\xc3\xa9.png", "caf%C3%A9.png"},
  };
  for (const auto& [path, url] : cases) EXPECT_EQ(format_css_url(path), url) << path;
}

}  // namespace
