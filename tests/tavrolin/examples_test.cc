// The bundled example, as the README and `make demo` use it.
#include <gtest/gtest.h>

#include <string>

#include "support/png_support.h"
#include "support/test_support.h"

namespace {

const std::string kSource = TAVROLIN_SOURCE_DIR;

TEST(Examples, InputImagesAreMadeByTheGenerator) {
  TempDir dir;
  ASSERT_EQ(std::system((std::string(MAKE_EXAMPLES_BIN) + " " + dir.root().string()).c_str()), 0);
  for (const char* name : {"hero-body.png", "hero-outfit.png", "recolour.png", "variants.png"}) {
    EXPECT_EQ(read_file(dir.path(name)), read_file(kSource + "/examples/" + name)) << name;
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
  EXPECT_EQ(sheet.color_type, 3);
  ASSERT_EQ(sheet.width, 128);
  ASSERT_EQ(sheet.height, 64);
  // The second row is the first with every frame mirrored left to right.
  for (int frame = 0; frame < 4; ++frame)
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        ASSERT_EQ(sheet.rgba.at(frame * 32 + x, 32 + y), sheet.rgba.at(frame * 32 + 31 - x, y));
  PngRead portrait = read_png(dir.path("hero.png_portrait.png"));
  ASSERT_EQ(portrait.width, 64);
  // The portrait is the first frame doubled.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      ASSERT_EQ(portrait.rgba.at(x, y), sheet.rgba.at(x / 2, y / 2)) << x << "," << y;
}

}  // namespace
