// tavrolin-pack's --compress: fast and best write the same pixels as the default in every
// kind of sheet, with the same chunks but for the image data; fast's bytes do not depend on
// the thread count; the default's are those of a run that does not name the option; and the
// list's header says when the sheets' bytes are no longer tavrolin's.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/png_support.h"
#include "support/seeded_random.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Every file a run wrote into its folder, by name.
using Outputs = std::map<std::string, std::string>;

// Every chunk but IDAT, in order.
std::vector<std::string> chunks_but_idat(const PngRead& read) {
  std::vector<std::string> chunks;
  for (const PngChunk& c : read.chunks)
    if (c.type != "IDAT") chunks.push_back(c.type + ":" + c.data);
  return chunks;
}

// A sprite of `colours` (some translucent) in runs across its rows, on a clear ground.
Rgba sprite(SeededRandom* random, int colours) {
  Rgba picture(20 + random->below(40), 20 + random->below(40));
  for (int y = 1; y + 1 < picture.height; ++y) {
    for (int x = 1; x + 1 < picture.width;) {
      const int c = random->below(colours);
      const uint32_t color = pack(uint32_t(c * 41 % 256), uint32_t(c * 83 % 256),
                                  uint32_t(c * 29 % 256), c % 5 == 2 ? 160 : 255);
      for (int run = 1 + random->below(9); run > 0 && x + 1 < picture.width; --run)
        picture.set(x++, y, color);
    }
  }
  return picture;
}

// One kind of sheet: the options that make it.
struct SheetKind {
  const char* name;
  std::vector<std::string> args;
};

const SheetKind kKinds[] = {
    {"own colours", {}},
    {"quantised", {"--quantize"}},
    {"truecolor", {"--truecolor"}},
    {"exact palette, with index images", {"--exact-palette", "pal.hex", "--swap-index", "i.png"}},
};

class PackCompressTest : public ::testing::Test {
 protected:
  // 120 sprites in 60 colours: three sheets of 256 x 256 at most, each many kFast pieces in
  // RGBA; and a 16-entry palette with a clear entry for the exact sheets.
  void SetUp() override {
    SeededRandom random{7};
    fs::create_directory(dir.path("in"));
    for (int i = 0; i < 120; ++i)
      dir.write("in/s" + std::to_string(i) + ".png", png_file(sprite(&random, 60)));
    std::string hex = "#00000000\n";
    for (int i = 1; i < 16; ++i) {
      char line[16];
      std::snprintf(line, sizeof line, "%02x%02x%02x\n", i * 16, 255 - i * 16, i * 7);
      hex += line;
    }
    dir.write("pal.hex", hex);
  }

  // Runs the packer for `kind` with `extra` into a new folder "out", and returns what it wrote
  // (the folder removed again, so that every run names the same paths).
  Outputs pack(const SheetKind& kind, const std::vector<std::string>& extra) {
    const std::string out = "out";
    fs::create_directory(dir.path(out));
    std::vector<std::string> args = {"-q",           "--max-size", "256",           "--sheet",
                                     out + "/s.png", "--data",     out + "/s.json", "--list",
                                     out + "/s.csv"};
    for (const std::string& a : kind.args) args.push_back(a == "i.png" ? out + "/i.png" : a);
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("in");
    const ToolRun r = run_pack(args, dir.root().string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    Outputs files;
    for (const fs::directory_entry& e : fs::directory_iterator(dir.path(out)))
      files[e.path().filename().string()] = read_file(e.path().string());
    fs::remove_all(dir.path(out));
    return files;
  }

  // Every PNG of `ours` read back as libpng reads it: the pixels (and indexes) of the
  // default's file of that name, and its chunks but for the image data.
  void expect_same_pictures(const Outputs& ours, const Outputs& plain) {
    ASSERT_EQ(ours.size(), plain.size());
    for (const auto& [name, bytes] : plain) {
      if (name.size() < 4 || name.substr(name.size() - 4) != ".png") continue;
      SCOPED_TRACE(name);
      ASSERT_EQ(ours.count(name), 1u);
      const PngRead theirs = read_png(dir.write("plain.png", bytes));
      const PngRead read = read_png(dir.write("ours.png", ours.at(name)));
      ASSERT_TRUE(theirs.ok && read.ok);
      EXPECT_TRUE(read.rgba == theirs.rgba);
      EXPECT_TRUE(read.indexes == theirs.indexes);
      EXPECT_EQ(chunks_but_idat(read), chunks_but_idat(theirs));
      // The first sheet is full, and many pieces: a small last one may be the default's bytes.
      EXPECT_TRUE(name != "s.png" || ours.at(name) != bytes) << "the default's bytes";
    }
  }
  TempDir dir;
};

TEST_F(PackCompressTest, FastAndBestWriteTheDefaultsPixelsInEveryKindOfSheet) {
  for (const SheetKind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const Outputs plain = pack(kind, {});
    ASSERT_GE(plain.count("s-2.png"), 1u) << "the corpus fills fewer than three sheets";
    EXPECT_TRUE(pack(kind, {"--compress", "default"}) == plain);
    const Outputs fast = pack(kind, {"--compress", "fast", "-j", "1"});
    expect_same_pictures(fast, plain);
    EXPECT_TRUE(pack(kind, {"--compress", "fast", "-j", "3"}) == fast);
    EXPECT_TRUE(pack(kind, {"--compress", "fast", "-j", "8"}) == fast);
    expect_same_pictures(pack(kind, {"--compress", "best", "-j", "2"}), plain);
  }
}

// Where the default's sheets are tavrolin's bytes, fast's and best's are only its pixels.
TEST_F(PackCompressTest, TheListSaysWhenTheSheetsAreRebuiltInPixelsOnly) {
  const std::string bytes = "\n# The sheets are rebuilt by this command,";
  const std::string pixels =
      "\n# The sheets' pixels, not their bytes, are rebuilt by this command,";
  const struct {
    std::vector<std::string> args;
    const std::string& line;
  } cases[] = {
      {{"--quantize"}, bytes},
      {{"--quantize", "--compress", "fast"}, pixels},
      {{"--truecolor", "--compress", "best"}, pixels},
      {{"--compress", "fast"}, pixels},  // own colours: pixels only, as by default
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Outputs files = pack(SheetKind{"", {}}, c.args);
    EXPECT_NE(files.at("s.csv").find(c.line), std::string::npos) << files.at("s.csv");
  }
}

}  // namespace
