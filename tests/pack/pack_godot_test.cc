// tavrolin-pack writing Godot's SpriteFrames (.tres) beside other data files, and refusing
// what the form cannot hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/png_support.h"
#include "support/test_support.h"

namespace {

// Three frames: an animation of two and a still.
void sprites(const TempDir& dir) {
  std::filesystem::create_directories(dir.path("art"));
  Rgba image(6, 4);
  // Paints a 4x1 opaque bar, columns 1 to 4 of row 1, into the 6x4 frame.
  for (int x = 1; x < 5; ++x) image.set(x, 1, pack(200, 10, 10, 255));
  dir.write("art/run_0.png", png_file(image));
  // Byte for byte the same picture as run_0, which the check for a shared AtlasTexture depends on.
  dir.write("art/run_1.png", png_file(image));
  // Nothing is painted into the still, so the test that looks for it by name packs with
  // --keep-empty.
  dir.write("art/tree.png", png_file(Rgba(3, 3)));
}

TEST(PackGodot, WritesTheResourceBesideAJsonFile) {
  TempDir dir;
  sprites(dir);
  const ToolRun run = run_pack({"-q", "--truecolor", "--keep-empty", "--sheet", "s.png", "--data",
                                "s.tres", "--data", "s.json", "--godot", "3", "art"},
                               dir.path(""));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string tres = read_file(dir.path("s.tres"));
  // Searching back from position 0 can match only at the very start, so this tests a prefix. The 4
  // steps are the sheet's texture, one AtlasTexture for both run frames, one for tree, and the
  // resource itself; without the sharing there would be 5.
  EXPECT_EQ(tres.rfind("[gd_resource type=\"SpriteFrames\" load_steps=4 format=2]\n", 0), 0u)
      << tres;
  EXPECT_NE(tres.find("[ext_resource path=\"s.png\" type=\"Texture\" id=1]"), std::string::npos);
  // The two frames of "run" are alike: they share one AtlasTexture.
  EXPECT_NE(tres.find("\"frames\": [ SubResource( 1 ), SubResource( 1 ) ],\n\"loop\": true,\n"
                      "\"name\": \"run\""),
            std::string::npos)
      << tres;
  EXPECT_NE(tres.find("\"name\": \"tree\""), std::string::npos);
  EXPECT_NE(read_file(dir.path("s.json")).find("\"run_0\""), std::string::npos);
}

TEST(PackGodot, TheGodotOptionAppliesToEveryTres) {
  TempDir dir;
  sprites(dir);
  // Given after the .tres, and by default.
  ASSERT_EQ(
      run_pack({"-q", "--sheet", "s.png", "--data", "a.tres", "--godot", "3", "art"}, dir.path(""))
          .status,
      0);
  // No --godot here, and the extension in capitals: the file must still be taken for a .tres, in
  // the default form, format=3, where --godot 3 gives format=2.
  ASSERT_EQ(run_pack({"-q", "--sheet", "t.png", "--data", "b.TRES", "art"}, dir.path("")).status,
            0);
  EXPECT_NE(read_file(dir.path("a.tres")).find("format=2]"), std::string::npos);
  EXPECT_NE(read_file(dir.path("b.TRES")).find("format=3]"), std::string::npos);
}

TEST(PackGodot, RefusesWhatTheFormCannotHold) {
  TempDir dir;
  sprites(dir);
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--rotate", "--data", "s.tres"},
       "tavrolin-pack: --rotate: s.tres is Godot's SpriteFrames, which cannot hold a turned "
       "frame: give one\n"},
      {{"--rotate", "--godot", "3", "--data", "s.tres"},
       "tavrolin-pack: --rotate: s.tres is Godot 3's SpriteFrames, which cannot hold a turned "
       "frame: give one\n"},
      {{"--godot", "5", "--data", "s.tres"}, "tavrolin-pack: --godot: '5' is not 3 or 4\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"-q", "--sheet", "s.png"};
    // The case's options go between the sheet and the input, so each run differs from a valid one
    // only by them.
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("art");
    const ToolRun run = run_pack(args, dir.path(""));
    EXPECT_EQ(run.status, 2) << c.err;
    EXPECT_EQ(run.err, c.err);
    // A refusal has to come before any output is written. The cases share one folder, so a file
    // left by one would fail the later ones as well.
    EXPECT_FALSE(file_exists(dir.path("s.png")));
    EXPECT_FALSE(file_exists(dir.path("s.tres")));
  }
}

TEST(PackGodot, AClashOfNamesWritesNothing) {
  TempDir dir;
  sprites(dir);
  // A still called "run" now stands beside run_0 and run_1, whose animation takes that same name.
  dir.write("art/run.png", read_file(dir.path("art/tree.png")));
  const ToolRun run = run_pack(
      {"-q", "--keep-empty", "--sheet", "s.png", "--data", "s.json", "--data", "s.tres", "art"},
      dir.path(""));
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("s.tres: run is a frame's name and an animation's"), std::string::npos)
      << run.err;
  EXPECT_FALSE(file_exists(dir.path("s.png")));
  // s.json is requested before s.tres and could hold these names, yet it must be absent too: the
  // clash is found before the first file is written.
  EXPECT_FALSE(file_exists(dir.path("s.json")));
  // With no animations made, "run" names only the frame, so the same folder packs.
  EXPECT_EQ(run_pack({"-q", "--keep-empty", "--sheet", "s.png", "--data", "s.tres",
                      "--no-animations", "art"},
                     dir.path(""))
                .status,
            0);
}

}  // namespace
