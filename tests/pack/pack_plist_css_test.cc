// tavrolin-pack end to end with cocos2d's property lists and CSS sprites: what they say of
// each frame agrees with the JSON data file of the same run, the names are escaped, a style
// sheet refuses turned frames, and a data file that cannot be made leaves every file alone.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/png_support.h"
#include "support/test_support.h"

namespace {

// A w x h sprite, opaque in [x0, x1) x [y0, y1), its colours differing by place.
Rgba sprite(int w, int h, int x0, int y0, int x1, int y1) {
  Rgba image(w, h);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      image.set(x, y, pack(uint32_t(x * 20), uint32_t(y * 20), 90, 255));
  return image;
}

std::string pair(int a, int b) {
  return "{" + std::to_string(a) + "," + std::to_string(b) + "}";
}

// Half pixels as the property list writes them.
std::string halves(int twice) {
  std::string text = twice < 0 ? "-" : "";
  text += std::to_string(std::abs(twice) / 2);
  return std::abs(twice) % 2 ? text + ".5" : text;
}

// The property list's entry of a frame, as the JSON data file's record of it gives it.
std::string plist_entry(const std::string& key, const nlohmann::json& f) {
  const nlohmann::json &box = f["frame"], &trim = f["spriteSourceSize"], &size = f["sourceSize"];
  const int w = trim["w"], h = trim["h"], sw = size["w"], sh = size["h"];
  const int x = trim["x"], y = trim["y"];
  const std::string offset = "{" + halves(2 * x + w - sw) + "," + halves(sh - 2 * y - h) + "}";
  return "\t\t<key>" + key + "</key>\n\t\t<dict>\n\t\t\t<key>aliases</key>\n\t\t\t<array/>\n" +
         "\t\t\t<key>spriteOffset</key>\n\t\t\t<string>" + offset + "</string>\n" +
         "\t\t\t<key>spriteSize</key>\n\t\t\t<string>" + pair(w, h) + "</string>\n" +
         "\t\t\t<key>spriteSourceSize</key>\n\t\t\t<string>" + pair(sw, sh) + "</string>\n" +
         "\t\t\t<key>textureRect</key>\n\t\t\t<string>{" + pair(box["x"], box["y"]) + "," +
         pair(w, h) + "}</string>\n\t\t\t<key>textureRotated</key>\n\t\t\t" +
         (f["rotated"] ? "<true/>" : "<false/>") + "\n\t\t</dict>\n";
}

// The style sheet's rule of a frame, as the JSON data file's record of it gives it.
std::string css_rule(const std::string& selector, const std::string& image,
                     const nlohmann::json& f) {
  const nlohmann::json &box = f["frame"], &trim = f["spriteSourceSize"], &size = f["sourceSize"];
  const auto at = [](int v) { return v ? "-" + std::to_string(v) + "px" : std::string("0"); };
  const auto px = [](const nlohmann::json& v) { return std::to_string(int(v)) + "px"; };
  std::string rule = selector + " {\n  background: url(\"" + image + "\") " + at(box["x"]) + " " +
                     at(box["y"]) + " no-repeat;\n  width: " + px(box["w"]) +
                     ";\n  height: " + px(box["h"]) + ";\n";
  if (f["trimmed"]) {
    rule += "  --source-width: " + px(size["w"]) + ";\n  --source-height: " + px(size["h"]) +
            ";\n  --offset-x: " + px(trim["x"]) + ";\n  --offset-y: " + px(trim["y"]) + ";\n";
  }
  return rule + "}\n";
}

class PackPlistCssTest : public ::testing::Test {
 protected:
  PackPlistCssTest() {
    std::filesystem::create_directories(dir.path("art/hero"));
    dir.write("art/hero/walk_0.png", png_file(sprite(12, 10, 2, 1, 9, 8)));  // odd offsets
    dir.write("art/hero/walk_1.png", png_file(sprite(12, 10, 0, 0, 12, 10)));
    dir.write("art/a&b<c>.png", png_file(sprite(20, 6, 1, 1, 19, 5)));
    dir.write("art/1up.png", png_file(sprite(7, 22, 3, 2, 7, 22)));
    dir.write("art/x.png", png_file(sprite(16, 16, 4, 4, 12, 12)));
  }
  ToolRun packer(std::vector<std::string> args) { return run_pack(args, dir.root().string()); }
  std::string file(const std::string& name) { return read_file(dir.path(name)); }
  TempDir dir;
};

TEST_F(PackPlistCssTest, EachFrameAgreesWithTheJsonDataFile) {
  std::filesystem::create_directory(dir.path("d"));
  const ToolRun r =
      packer({"-q", "--trim", "--max-size", "20", "--padding", "2", "--css-prefix", "s-", "--sheet",
              "s.png", "--data", "d/s.plist", "--data", "d/s.css", "--data", "d/s.json", "art"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string css = file("d/s.css");
  const std::vector<std::pair<std::string, std::string>> escaped = {
      {"hero/walk_0", ".s-hero\\/walk_0"},
      {"hero/walk_1", ".s-hero\\/walk_1"},
      {"a&b<c>", ".s-a\\&b\\<c\\>"},
      {"1up", ".s-1up"},
      {"x", ".s-x"}};
  int sheets = 0, found = 0;
  for (int k = 0; file_exists(dir.path(k ? "s-" + std::to_string(k) + ".png" : "s.png")); ++k) {
    const std::string n = k ? "-" + std::to_string(k) : "";
    const nlohmann::json data = nlohmann::json::parse(file("d/s" + n + ".json"));
    const std::string plist = file("d/s" + n + ".plist");
    ASSERT_NE(plist, "") << k;
    EXPECT_NE(plist.find("<key>textureFileName</key>\n\t\t<string>../s" + n + ".png</string>"),
              std::string::npos);
    for (const auto& [name, selector] : escaped) {
      if (!data["frames"].contains(name)) continue;
      ++found;
      const nlohmann::json& f = data["frames"][name];
      const std::string key = name == "a&b<c>" ? "a&amp;b&lt;c&gt;" : name;
      EXPECT_NE(plist.find(plist_entry(key, f)), std::string::npos) << plist_entry(key, f) << plist;
      EXPECT_NE(css.find(css_rule(selector, "../s" + n + ".png", f)), std::string::npos)
          << css_rule(selector, "../s" + n + ".png", f) << css;
    }
    ++sheets;
  }
  EXPECT_GT(sheets, 1);  // the second sheet's frames are in the one style sheet
  EXPECT_EQ(found, 5);
  EXPECT_FALSE(file_exists(dir.path("d/s-1.css")));
}

TEST_F(PackPlistCssTest, APropertyListHoldsTurnedFrames) {
  const ToolRun r = packer({"-q", "--trim", "--rotate", "--max-size", "24", "--sheet", "s.png",
                            "--data", "s.plist", "--data", "s.json", "art"});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json data = nlohmann::json::parse(file("s.json"));
  const std::string plist = file("s.plist");
  bool turned = false;
  for (const auto& [name, f] : data["frames"].items()) {
    turned = turned || f["rotated"];
    const std::string key = name == "a&b<c>" ? "a&amp;b&lt;c&gt;" : name;
    EXPECT_NE(plist.find(plist_entry(key, f)), std::string::npos) << plist_entry(key, f);
  }
  EXPECT_TRUE(turned);
}

TEST_F(PackPlistCssTest, AStyleSheetRefusesTurnedFrames) {
  const ToolRun r =
      packer({"--rotate", "--sheet", "s.png", "--data", "s.json", "--data", "d/s.css", "art"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "tavrolin-pack: --rotate: d/s.css is a CSS style sheet, which cannot hold a turned "
            "frame: give one\n");
  EXPECT_FALSE(file_exists(dir.path("s.png")));
  EXPECT_FALSE(file_exists(dir.path("s.json")));
}

// The property list cannot name a sheet whose file name is not UTF-8: the run writes none of
// its files, and those of an earlier run stay as they were.
TEST_F(PackPlistCssTest, AFailingPropertyListLeavesEveryFileAlone) {
  const std::string sheet = "caf\xe9.png";
  dir.write(sheet, "old sheet");
  dir.write("s.css", "old css");
  const ToolRun r = packer({"-q", "--sheet", sheet, "--data", "s.css", "--data", "s.plist", "art"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "tavrolin-pack: s.plist: " + sheet +
                       " is not UTF-8, which a .plist data file must be\n");
  EXPECT_EQ(file(sheet), "old sheet");
  EXPECT_EQ(file("s.css"), "old css");
  EXPECT_FALSE(file_exists(dir.path("s.plist")));
}

}  // namespace
