// tavrolin-pack writing the libGDX / Spine texture atlas, end to end: one .atlas beside the
// JSON files of the same run, its refusal of --rotate, and a name it cannot hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/png_support.h"
#include "support/test_support.h"

namespace {

// Sprites under art/, two of them an animation, no two of which fit in a sheet of 24 x 24.
class PackAtlasTest : public ::testing::Test {
 protected:
  PackAtlasTest() {
    std::filesystem::create_directories(dir.path("art"));
    std::filesystem::create_directories(dir.path("data"));
    sprite("walk_0", 20, 14, 10);
    sprite("walk_1", 20, 14, 20);
    sprite("sign", 14, 24, 30);
  }

  // A sprite of one colour: its red is `red`, so that sprites differ (alike ones share a place).
  void sprite(const std::string& name, int w, int h, uint32_t red) {
    dir.write("art/" + name + ".png", png_file(Rgba(w, h, pack(red, 40, 40, 255))));
  }
  ToolRun packer(std::vector<std::string> args) { return run_pack(args, dir.root().string()); }
  std::string file(const std::string& name) { return read_file(dir.path(name)); }
  bool exists(const std::string& name) { return file_exists(dir.path(name)); }

  TempDir dir;
};

size_t count_of(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A run of several sheets writes one .atlas that lists them all, while the JSON form writes a
// file a sheet; the pages are named from the .atlas's folder.
TEST_F(PackAtlasTest, OneAtlasListsEverySheetBesideTheJsonFilesOfTheRun) {
  const ToolRun run = packer({"-q", "--sheet", "s.png", "--data", "data/x.atlas", "--data",
                              "x.json", "--max-size", "24", "art"});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(exists("s-2.png"));
  EXPECT_TRUE(exists("x.json") && exists("x-1.json") && exists("x-2.json"));
  EXPECT_FALSE(exists("data/x-1.atlas"));
  const std::string atlas = file("data/x.atlas");
  EXPECT_EQ(atlas.find("../s.png\nsize: "), 0u) << atlas;
  EXPECT_NE(atlas.find("\n\n../s-1.png\nsize: "), std::string::npos) << atlas;
  EXPECT_NE(atlas.find("\n\n../s-2.png\nsize: "), std::string::npos) << atlas;
  EXPECT_EQ(count_of(atlas, "\nwalk\nbounds: "), 2u) << atlas;
  EXPECT_EQ(count_of(atlas, "\nindex: "), 2u) << atlas;
  EXPECT_EQ(count_of(atlas, "\nsign\nbounds: 0,0,14,24\n"), 1u) << atlas;
}

TEST_F(PackAtlasTest, RotateIsRefusedForAnAtlasBeforeAnythingIsWritten) {
  const ToolRun run =
      packer({"--rotate", "--sheet", "s.png", "--data", "x.json", "--data", "data/x.atlas", "art"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "tavrolin-pack: --rotate: data/x.atlas is the libGDX / Spine texture atlas, which "
            "cannot hold a turned frame: give one\n");
  EXPECT_FALSE(exists("s.png") || exists("x.json") || exists("data/x.atlas"));
}

// The run is one transaction: the name the .atlas cannot hold leaves every output unwritten,
// the sheet and the JSON file too.
TEST_F(PackAtlasTest, ANameTheAtlasCannotHoldFailsTheWholeRun) {
  sprite("hero:1", 6, 6, 40);
  const ToolRun run =
      packer({"--sheet", "s.png", "--data", "data/x.atlas", "--data", "x.json", "art"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "tavrolin-pack: data/x.atlas: hero:1 cannot be a region name of the .atlas: it holds "
            "a ':', which the readers take for a field\n");
  EXPECT_FALSE(exists("s.png") || exists("x.json") || exists("data/x.atlas"));
}

TEST_F(PackAtlasTest, WithoutAnimationsTheFramesKeepTheirNames) {
  const ToolRun run =
      packer({"-q", "--no-animations", "--sheet", "s.png", "--data", "x.atlas", "art"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string atlas = file("x.atlas");
  EXPECT_EQ(count_of(atlas, "\nwalk_0\nbounds: "), 1u) << atlas;
  EXPECT_EQ(count_of(atlas, "\nwalk_1\nbounds: "), 1u) << atlas;
  EXPECT_EQ(count_of(atlas, "index"), 0u) << atlas;
}

}  // namespace
