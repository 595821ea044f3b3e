// tavrolin-pack's Aseprite form end to end: what it writes beside a JSON hash of the same run,
// its durations, its tags, and the runs it refuses.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/png_support.h"
#include "support/test_support.h"

namespace {

class PackAsepriteTest : public ::testing::Test {
 protected:
  PackAsepriteTest() { std::filesystem::create_directory(dir.path("art")); }

  // Writes art/NAME.png, a w x h rectangle of one colour.
  void sprite(const std::string& name, int w, int h, uint32_t color) {
    dir.write("art/" + name + ".png", png_file(Rgba(w, h, color)));
  }

  ToolRun packer(std::vector<std::string> args) { return run_pack(args, dir.root().string()); }
  nlohmann::json json(const std::string& name) {
    return nlohmann::json::parse(read_file(dir.path(name)));
  }
  TempDir dir;
};

// Each frame of the Aseprite file, by the name its tag gives it (an animation's frames by
// their place in it), against the frame of that name in the hash.
TEST_F(PackAsepriteTest, TheAsepriteFileHoldsTheHashsFramesUnderTheirTags) {
  for (int k = 0; k < 3; ++k) sprite("walk_" + std::to_string(k), 4 + k, 6, pack(0, 0, 255, 255));
  sprite("idle", 5, 5, pack(255, 0, 0, 255));
  sprite("box", 7, 3, pack(0, 255, 0, 255));
  ASSERT_EQ(packer({"-q", "--sheet", "s.png", "--fps", "25", "--format", "hash", "--data", "h.json",
                    "--format", "aseprite", "--data", "a.json", "art"})
                .status,
            0);
  const nlohmann::json hash = json("h.json"), aseprite = json("a.json");
  const nlohmann::json& tags = aseprite["meta"]["frameTags"];
  ASSERT_EQ(tags.size(), 3u) << tags;
  EXPECT_EQ(tags[0],
            (nlohmann::json{{"name", "walk"}, {"from", 0}, {"to", 2}, {"direction", "forward"}}));
  const std::vector<std::string> names = {"walk_0", "walk_1", "walk_2", "box", "idle"};
  EXPECT_EQ(tags[1]["name"], "box");
  EXPECT_EQ(tags[2]["name"], "idle");
  ASSERT_EQ(aseprite["frames"].size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    nlohmann::json frame = aseprite["frames"][std::to_string(i)];
    EXPECT_EQ(frame["duration"], 40);
    frame.erase("duration");
    EXPECT_EQ(frame, hash["frames"][names[i]]);
  }
  nlohmann::json meta = aseprite["meta"];
  meta.erase("frameTags");
  EXPECT_EQ(meta, hash["meta"]);
}

TEST_F(PackAsepriteTest, WithoutAnimationsEveryFrameHasATagOfItsOwn) {
  for (int k = 0; k < 2; ++k) sprite("walk_" + std::to_string(k), 4, 4, pack(0, 0, 255, 255));
  ASSERT_EQ(packer({"-q", "--sheet", "s.png", "--format", "aseprite", "--data", "a.json",
                    "--no-animations", "art"})
                .status,
            0);
  const nlohmann::json data = json("a.json");
  ASSERT_EQ(data["meta"]["frameTags"].size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const nlohmann::json& tag = data["meta"]["frameTags"][size_t(i)];
    EXPECT_EQ(tag["name"], "walk_" + std::to_string(i));
    EXPECT_EQ(tag["from"], i);
    EXPECT_EQ(tag["to"], i);
    EXPECT_EQ(data["frames"][std::to_string(i)]["duration"], 100);
  }
}

// Refused before anything is written, each with its one line.
TEST_F(PackAsepriteTest, Refusals) {
  for (int k = 0; k < 6; ++k)
    sprite("walk_" + std::to_string(k), 8, 8, pack(0, 0, uint32_t(40 * k), 255));
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--format", "aseprite", "--data", "a.json", "--rotate"},
       "tavrolin-pack: --rotate: a.json is Aseprite's JSON, which cannot hold a turned frame: "
       "give one\n"},
      {{"--format", "aseprite", "--data", "a.json", "--multi-atlas"},
       "tavrolin-pack: --format aseprite writes one data file per sheet and --multi-atlas one "
       "for all: give one\n"},
      // Six frames of 8 x 8 on sheets of 16 x 16: the animation cannot stay on one.
      {{"--format", "hash", "--data", "h.json", "--format", "aseprite", "--data", "a.json",
        "--max-size", "16"},
       "tavrolin-pack: a.json: the animation walk has frames on two sheets, and an Aseprite "
       "file's tags reach its own sheet only: give a larger --max-size, or --no-animations\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    std::vector<std::string> args = {"--sheet", "s.png"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("art");
    const ToolRun r = packer(args);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 2);
    for (const char* name : {"s.png", "s-1.png", "a.json", "a-1.json", "h.json"})
      EXPECT_FALSE(file_exists(dir.path(name))) << name;
  }
  // The same run without animations packs.
  EXPECT_EQ(packer({"-q", "--sheet", "s.png", "--format", "aseprite", "--data", "a.json",
                    "--max-size", "16", "--no-animations", "art"})
                .status,
            0);
  EXPECT_TRUE(file_exists(dir.path("a-1.json")));
}

}  // namespace
