// The bundled example, as the README and `make demo` use it.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/png_support.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// The tests hold the committed examples against what the generator and the tool make now. One
// regenerates the input images and compares them byte for byte; the others build the hero sheet
// from the committed files and compare pixels. Everything is read from the source tree under this
// root, and results go to a scratch folder, so a run leaves the checkout unchanged.
const std::string kSource = TAVROLIN_SOURCE_DIR;

// The files under `root`, by their paths relative to it.
std::set<std::string> files_under(const fs::path& root) {
  // Directories are listed in no fixed order; a sorted set lets two trees be compared directly.
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Folders themselves are left out. Cutting off the root makes names from the scratch folder
    // and from the source tree comparable.
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), root).string());
  }
  return files;
}

TEST(Examples, InputImagesAreMadeByTheGenerator) {
  TempDir dir;
  ASSERT_EQ(std::system((std::string(MAKE_EXAMPLES_BIN) + " " + dir.root().string()).c_str()), 0);
  const std::set<std::string> made = files_under(dir.root());
  // Written out by hand so that an image the generator drops or adds is noticed. A new example
  // image has to be entered here as well as committed.
  const std::set<std::string> images = {"hero-body.png",
                                        "hero-outfit.png",
                                        "recolour.png",
                                        "variants.png",
                                        "sprites/hero/walk_0.png",
                                        "sprites/hero/walk_1.png",
                                        "sprites/hero/walk_2.png",
                                        "sprites/hero/walk_3.png",
                                        "sprites/items/coin.png",
                                        "sprites/items/coin-copy.png",
                                        "sprites/items/gem.png",
                                        "sprites/items/potion.png",
                                        "sprites/items/key.png",
                                        "sprites/props/tree.png",
                                        "sprites/props/sign.png",
                                        "sprites/fx/spark.png"};
  EXPECT_EQ(made, images);
  for (const std::string& name : made) {
    // Compares whole files, so a change in the PNG encoding fails here even when the pixels are
    // the same.
    EXPECT_EQ(read_file(dir.path(name)), read_file(kSource + "/examples/" + name)) << name;
  }
  // No sprite is committed that the generator no longer makes.
  for (const std::string& name : files_under(kSource + "/examples/sprites"))
    EXPECT_TRUE(made.count("sprites/" + name)) << name;
}

// The sprites' walk frames are the hero as examples/hero.csv composes it: the frames of its
// sheet's first row, in truecolor.
TEST(Examples, WalkSpritesAreTheHeroSheetsFrames) {
  TempDir dir;
  // The tool runs from the source root so that the examples/ paths resolve, while the output path
  // leads to the scratch folder. Without -t the sheet would be indexed.
  ToolRun r = run_tool({"-t", "examples/hero.csv", dir.path("hero.png"), "examples/hero-body.png",
                        "examples/hero-outfit.png"},
                       kSource);
  ASSERT_EQ(r.status, 0) << r.err;
  PngRead sheet = read_png(dir.path("hero.png"));
  ASSERT_TRUE(sheet.ok);
  for (int frame = 0; frame < 4; ++frame) {
    const std::string name = "sprites/hero/walk_" + std::to_string(frame) + ".png";
    PngRead sprite = read_png(kSource + "/examples/" + name);
    ASSERT_TRUE(sprite.ok) << name;
    // The size is settled before the loops, which read 32 by 32 pixels without further checks.
    ASSERT_EQ(sprite.width, 32);
    ASSERT_EQ(sprite.height, 32);
    // Frames stand side by side: pixel (5,7) of walk_2 is compared with (69,7) of the sheet.
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        ASSERT_EQ(sprite.rgba.at(x, y), sheet.rgba.at(frame * 32 + x, y))
            << name << " " << x << "," << y;
  }
}

TEST(Examples, HeroSheetWalksBothWays) {
  TempDir dir;
  ToolRun r = run_tool({"examples/hero.csv", dir.path("hero.png"), "examples/hero-body.png",
                        "examples/hero-outfit.png"},
                       kSource);
  ASSERT_EQ(r.status, 0) << r.err;
  PngRead sheet = read_png(dir.path("hero.png"));
  ASSERT_TRUE(sheet.ok);
  // Colour type 3 is PNG's indexed form, which this run gets because it leaves out -t.
  EXPECT_EQ(sheet.color_type, 3);
  // Four frames of 32 pixels make the width, and two rows of 32 the height. In the mirror check
  // below, x = 0 of frame 1 in the lower row must equal x = 63 in the upper one.
  ASSERT_EQ(sheet.width, 128);
  ASSERT_EQ(sheet.height, 64);
  // The second row is the first with every frame mirrored left to right.
  for (int frame = 0; frame < 4; ++frame)
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        ASSERT_EQ(sheet.rgba.at(frame * 32 + x, 32 + y), sheet.rgba.at(frame * 32 + 31 - x, y));
  // A row with a suffix goes to a file of its own, named by adding "_", the suffix and ".png" to
  // the full output name. Halving with integer division maps its pixels 0 and 1 to sheet pixel 0,
  // and 62 and 63 to 31.
  PngRead portrait = read_png(dir.path("hero.png_portrait.png"));
  ASSERT_EQ(portrait.width, 64);
  // The portrait is the first frame doubled.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      ASSERT_EQ(portrait.rgba.at(x, y), sheet.rgba.at(x / 2, y / 2)) << x << "," << y;
}

}  // namespace
