// tavrolin-pack end to end on frames in which nothing is visible: by default each keeps its
// name in the data file as one transparent pixel, all of them on one rectangle of the sheet,
// through every layout option, the area list and a second run over it; --skip-empty leaves
// them out and --keep-empty keeps them whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/image_fixtures.h"
#include "support/png_support.h"
#include "support/test_support.h"

namespace {

using nlohmann::json;

json rect(int x, int y, int w, int h) {
  return json{{"x", x}, {"y", y}, {"w", w}, {"h", h}};
}

json size(int w, int h) {
  return json{{"w", w}, {"h", h}};
}

// The names in the rows of an area list (its tenth field), with the sheet and corner each
// row draws at: "name sheet:x,y".
std::multiset<std::string> named_rows(const std::string& list) {
  std::multiset<std::string> rows;
  std::istringstream in(list);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::istringstream row(line);
    for (std::string f; std::getline(row, f, ',');) fields.push_back(f);
    if (fields.size() < 10 || fields[9].empty()) continue;
    if (fields[9].back() == '\r') fields[9].pop_back();
    rows.insert(fields[9] + " " + fields[8] + ":" + fields[4] + "," + fields[5]);
  }
  return rows;
}

class PackEmptyFramesTest : public ::testing::Test {
 protected:
  // art/: a knight that shows; a blank 5 x 3; a torch GIF whose second frame clears the
  // first away and shows nothing, its third the first again; a strip of two 3 x 2 cells, the
  // second blank; and a veil, empty but of another hidden colour, read last.
  void SetUp() override {
    std::filesystem::create_directories(dir.path("art"));
    std::filesystem::create_directories(dir.path("out"));
    Rgba knight(6, 9);
    for (int y = 1; y < 9; ++y)
      for (int x = 1; x < 5; ++x)
        knight.set(x, y, pack(uint32_t(40 * x), uint32_t(20 * y), 90, 255));
    dir.write("art/knight.png", png_file(knight));
    dir.write("art/blank.png", png_file(Rgba(5, 3)));
    GifFrame flame{0, 0, 4, 4, std::vector<uint8_t>(16, 1)};
    flame.disposal = 2;  // back to the transparent background after it
    GifFrame nothing{0, 0, 1, 1, {2}};
    nothing.transparent = 2;
    dir.write("art/torch.gif",
              gif_file(4, 4, {0xff0000, 0x00ff00, 0x0000ff}, {flame, nothing, flame}));
    Rgba strip(6, 2);
    strip.set(1, 1, pack(1, 2, 250, 255));
    dir.write("art/strip.png", png_file(strip));
    dir.write("art/veil.png", png_file(Rgba(2, 2, pack(9, 9, 9, 0))));
  }

  // Packs art/ into out/ with `options`; the data file's frames by name, or null on a failure.
  json pack_art(const std::vector<std::string>& options) {
    std::vector<std::string> args = {"-q",        "--sheet",    "out/s.png",
                                     "--data",    "out/s.json", "--list",
                                     "out/s.csv", "--grid",     "3x2:art/strip.png"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("art");
    const ToolRun r = run_pack(args, dir.root().string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    if (r.status != 0) return json();
    return json::parse(read_file(dir.path("out/s.json")))["frames"];
  }

  std::string file(const std::string& name) { return read_file(dir.path(name)); }

  TempDir dir;
};

const std::set<std::string> kEveryName = {"blank",   "knight",  "strip_0", "strip_1",
                                          "torch_0", "torch_1", "torch_2", "veil"};
const std::set<std::string> kEmptyNames = {"blank", "strip_1", "torch_1", "veil"};

std::set<std::string> names_of(const json& frames) {
  std::set<std::string> names;
  for (const auto& [name, record] : frames.items()) names.insert(name);
  return names;
}

TEST_F(PackEmptyFramesTest, EveryEmptyFrameKeepsItsNameOnOneSharedTransparentPixel) {
  const std::vector<std::vector<std::string>> option_sets = {
      {},
      {"--trim"},
      {"--rotate"},
      {"--extrude", "2"},
      {"--padding", "3", "--border", "1"},
      {"--trim", "--rotate", "--extrude", "1", "--padding", "2", "--truecolor"},
      {"--keep-empty", "--trim"},
  };
  for (const std::vector<std::string>& options : option_sets) {
    std::string text;
    for (const std::string& o : options) text += o + " ";
    SCOPED_TRACE(text);
    std::filesystem::remove_all(dir.path("out"));
    std::filesystem::create_directories(dir.path("out"));
    const json frames = pack_art(options);
    ASSERT_TRUE(frames.is_object());
    EXPECT_EQ(names_of(frames), kEveryName);
    const json& blank = frames["blank"];
    EXPECT_EQ(blank["trimmed"], true);
    EXPECT_EQ(blank["rotated"], false);
    EXPECT_EQ(blank["spriteSourceSize"], rect(0, 0, 1, 1));
    EXPECT_EQ(blank["sourceSize"], size(5, 3));
    const int x = blank["frame"]["x"], y = blank["frame"]["y"];
    EXPECT_EQ(blank["frame"], rect(x, y, 1, 1));
    for (const char* other : {"strip_1", "torch_1"}) {
      EXPECT_EQ(frames[other]["frame"], blank["frame"]) << other;
      EXPECT_EQ(frames[other]["trimmed"], true) << other;
      EXPECT_EQ(frames[other]["spriteSourceSize"], rect(0, 0, 1, 1)) << other;
    }
    EXPECT_EQ(frames["torch_1"]["sourceSize"], size(4, 4));
    // The veil's pixel is its own: tavrolin copies each frame's pixel from its input when it
    // rebuilds the sheet, and a shared one would come out in the veil's colour there.
    EXPECT_NE(frames["veil"]["frame"], blank["frame"]);
    EXPECT_EQ(frames["veil"]["spriteSourceSize"], rect(0, 0, 1, 1));
    EXPECT_EQ(frames["strip_1"]["sourceSize"], size(3, 2));
    EXPECT_EQ(read_png(dir.path("out/s.png")).rgba.at(x, y) >> 24, 0u);

    // The area list names each empty frame on a row of its own at that corner, and tavrolin
    // rebuilds the same sheet's pixels from it.
    const std::multiset<std::string> rows = named_rows(file("out/s.csv"));
    for (const char* name : {"blank", "strip_1", "torch_1"}) {
      EXPECT_EQ(rows.count(std::string(name) + " :" + std::to_string(x) + "," + std::to_string(y)),
                1u)
          << name;
    }
    std::vector<std::string> rebuild = list_rebuild_args(file("out/s.csv"));
    for (std::string& a : rebuild) {
      if (a == "out/s.png") a = "out/t.png";
    }
    const ToolRun rebuilt = run_tool(rebuild, dir.root().string());
    ASSERT_EQ(rebuilt.status, 0) << rebuilt.err;
    EXPECT_EQ(read_png(dir.path("out/t.png")).rgba, read_png(dir.path("out/s.png")).rgba);
    std::filesystem::remove(dir.path("out/t.png"));

    // A second run over the list keeps every frame where it was.
    const std::string sheet = file("out/s.png"), data = file("out/s.json");
    std::vector<std::string> args = {"--sheet", "out/s.png", "--data", "out/s.json",
                                     "--list",  "out/s.csv", "--grid", "3x2:art/strip.png"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("art");
    const ToolRun again = run_pack(args, dir.root().string());
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "kept 8, moved 0, added 0, removed 0\n");
    EXPECT_EQ(file("out/s.png"), sheet);
    EXPECT_EQ(file("out/s.json"), data);
  }
}

TEST_F(PackEmptyFramesTest, SkipEmptyLeavesThemOutAndKeepEmptyKeepsThemWhole) {
  json frames = pack_art({"--skip-empty"});
  std::set<std::string> shown = kEveryName;
  for (const std::string& name : kEmptyNames) shown.erase(name);
  EXPECT_EQ(names_of(frames), shown);
  EXPECT_EQ(named_rows(file("out/s.csv")).size(), shown.size());

  frames = pack_art({"--keep-empty"});
  EXPECT_EQ(names_of(frames), kEveryName);
  const struct {
    const char* name;
    int w, h;
  } whole[] = {{"blank", 5, 3}, {"strip_1", 3, 2}, {"torch_1", 4, 4}, {"veil", 2, 2}};
  for (const auto& c : whole) {
    EXPECT_EQ(frames[c.name]["trimmed"], false) << c.name;
    EXPECT_EQ(frames[c.name]["spriteSourceSize"], rect(0, 0, c.w, c.h)) << c.name;
    EXPECT_EQ(frames[c.name]["frame"]["w"], c.w) << c.name;
  }
}

TEST_F(PackEmptyFramesTest, OnlySkipEmptyCanLeaveNothingToPack) {
  std::filesystem::remove(dir.path("art/knight.png"));
  std::filesystem::remove(dir.path("art/torch.gif"));
  std::filesystem::remove(dir.path("art/veil.png"));
  dir.write("art/strip.png", png_file(Rgba(6, 2)));
  const json frames = pack_art({});
  EXPECT_EQ(names_of(frames), (std::set<std::string>{"blank", "strip_0", "strip_1"}));
  EXPECT_EQ(frames["strip_0"]["frame"], rect(0, 0, 1, 1));
  EXPECT_EQ(frames["strip_1"]["frame"], rect(0, 0, 1, 1));
  const ToolRun skipped =
      run_pack({"--sheet", "out/t.png", "--skip-empty", "art"}, dir.root().string());
  EXPECT_EQ(skipped.err,
            "tavrolin-pack: no frame to pack: every input is empty (see --skip-empty)\n");
  EXPECT_EQ(skipped.status, 2);
  const ToolRun both = run_pack({"--sheet", "out/t.png", "--skip-empty", "--keep-empty", "art"},
                                dir.root().string());
  EXPECT_EQ(both.err,
            "tavrolin-pack: --keep-empty and --skip-empty cannot be used together: give one\n");
  EXPECT_EQ(both.status, 2);
}

}  // namespace
