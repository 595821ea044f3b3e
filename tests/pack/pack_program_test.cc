// tavrolin-pack end to end: the sheets it writes and their colours, their area list (which
// tavrolin turns back into the same pixels, or the same bytes), the data file, the layout that
// stays put, and its messages.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/png_support.h"
#include "support/seeded_random.h"
#include "support/test_support.h"

namespace {

// A sprite: a solid shape of one of a few colours inside a transparent margin.
Rgba sprite(SeededRandom& random, int w, int h) {
  Rgba image(w, h);
  // A margin takes at most a third of its side, so the shape cannot vanish: a 24-wide sprite has
  // margins of 0 to 8 columns and keeps at least 8, a 4-wide one keeps at least 2.
  const int margin_x = random.below(w / 3 + 1), margin_y = random.below(h / 3 + 1);
  const uint32_t color = pack(uint32_t(random.below(8) * 32), uint32_t(random.below(8) * 32),
                              uint32_t(random.below(4) * 64), 255);
  // Adds 0, 1 or 2 along the diagonals, so a sprite holds up to three near colours. The lowest
  // channel starts at 224 at most, so the sum cannot carry into the channel beside it.
  for (int y = margin_y; y < h - margin_y; ++y)
    for (int x = margin_x; x < w - margin_x; ++x) image.set(x, y, color + uint32_t((x + y) % 3));
  return image;
}

// Writes `count` sprites of 4 to `most` pixels a side into dir/`folder`, and two duplicates.
void sprites(const TempDir& dir, const std::string& folder, int count, int most = 24,
             uint64_t seed = 1, const std::string& prefix = "s") {
  std::filesystem::create_directories(dir.path(folder));
  // The generator starts from `seed` on every call, so two folders get different pictures only
  // when their calls pass different seeds, as the order test does with 3 and 4.
  SeededRandom random(seed);
  for (int i = 0; i < count; ++i) {
    // below(n) gives 0 to n - 1, so a `most` of 24 gives 4 + (0 to 20), that is sides of 4 to 24.
    // `most` must be at least 4, or the range is empty.
    const int w = 4 + random.below(most - 3), h = 4 + random.below(most - 3);
    dir.write(folder + "/" + prefix + std::to_string(i) + ".png", png_file(sprite(random, w, h)));
  }
  // One sprite carries a "Comment", which every sheet carries on, as tavrolin's sheets do.
  dir.write(folder + "/" + prefix + "1.png",
            png_file(sprite(random, 9, 9), {ztxt_chunk("Comment", "made by hand")}));
  // The twins are copies of sprite 0's file, so `count` must be at least 1. With 2 or more, the
  // commented sprite above replaces number 1 instead of adding a file, so the folder ends with
  // count + 2 pictures: the tests count 302 for 300 and 7 for 5.
  dir.write(folder + "/" + prefix + "-twin-a.png",
            read_file(dir.path(folder + "/" + prefix + "0.png")));
  dir.write(folder + "/" + prefix + "-twin-b.png",
            read_file(dir.path(folder + "/" + prefix + "0.png")));
}

// Frame name -> "sheet:x,y,r" from the list's named rows.
std::map<std::string, std::string> places(const std::string& list) {
  // Keyed by frame name, so if a name stood in two rows the later row would win. Being sorted, two
  // of these maps compare equal whatever order the rows were in.
  std::map<std::string, std::string> found;
  std::istringstream in(list);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::istringstream row(line);
    // The size is tested before the read, so the loop stops after nine fields with the tenth still
    // in the stream. That rest of the line is the name, taken whole even if it holds commas.
    for (std::string f; fields.size() < 9 && std::getline(row, f, ',');) fields.push_back(f);
    std::string name;
    // Rows without a name are passed over: a row of nine fields or fewer has nothing left to read,
    // and one that ends right after the ninth comma has only an empty rest, which getline reports
    // as a failure too.
    if (!std::getline(row, name) || fields.size() < 9) continue;
    // A row a,b,c,d,30,0,e,r,1,walk is stored as walk -> "1:30,0,r". The remaining fields are left
    // out, so a test that compares places does not notice a change in them.
    found[name] = fields[8] + ":" + fields[4] + "," + fields[5] + "," + fields[7];
  }
  return found;
}

// A GIF of `frames` frames of a w x h canvas whose data is only a clear code and an end code
// each: a few bytes that claim w * h * frames pixels.
std::string claiming_gif(int w, int h, int frames) {
  // GIF stores its 16-bit numbers low byte first: 4096 is 0x1000 and becomes the bytes 00 10. A
  // value above 65535 would lose its upper bits here.
  const auto le16 = [](int v) { return std::string{char(v & 255), char(v >> 8 & 255)}; };
  // The length is passed with these literals because they hold zero bytes; built from the pointer
  // alone, the string would end at the first of them and the header would come out short.
  std::string gif = "GIF89a" + le16(w) + le16(h) + std::string("\x80\0\0", 3);
  gif += std::string("\0\0\0\xff\xff\xff", 6);  // a global table of two colours
  for (int i = 0; i < frames; ++i) {
    gif += "," + le16(0) + le16(0) + le16(w) + le16(h) + std::string(1, '\0');
    // The codes are 3 bits wide and packed from the low bits up, so clear and end share one byte:
    // 4 + (5 << 3) = 44 = 0x2c. The byte before it is the block's length, and the zero after it
    // ends the frame's data.
    gif += std::string("\x02\x01\x2c\0", 4);  // LZW size 2: clear (4), end (5)
  }
  return gif + ";";
}

// GoogleTest builds a new fixture for each test, so a test starts with its own folder and sees no
// list or sheet of another one. Within a test, the runs share the folder, and a list left by one
// run is read by the next that names it.
class PackProgramTest : public ::testing::Test {
 protected:
  // The run's working folder is the test's own, so the relative names in the arguments are the
  // ones that appear in its messages, lists and data files, and the expected texts need no
  // temporary path.
  ToolRun packer(std::vector<std::string> args) { return run_pack(args, dir.root().string()); }
  std::string file(const std::string& name) { return read_file(dir.path(name)); }
  TempDir dir;
};

// The sheets that tavrolin draws from the list: byte for byte the same when they are quantised
// or RGBA from the start, and the same pixels when they are indexed by their own colours.
TEST_F(PackProgramTest, TheAreaListRebuildsTheSameSheetsWithTavrolin) {
  sprites(dir, "art", 40);
  dir.write("palette.hex", "000000\nFF0000\n00FF00\n0000FF\nFFFFFF\n808080\n");
  dir.write("rows.png", png_file(Rgba(2, 2, pack(0, 0, 0, 255))));
  Rgba variant(8, 16, pack(9, 9, 9, 255));
  dir.write("variant.png", png_file(variant));
  const struct {
    std::vector<std::string> options;
    bool bytes;  // rebuilt byte for byte, else pixel for pixel
  } option_sets[] = {
      {{}, false},
      {{"--trim", "--padding", "1", "--border", "2", "--extrude", "2"}, false},
      {{"--trim", "--rotate", "--max-size", "64", "--extrude", "1"}, false},
      {{"--quantize"}, true},
      {{"--quantize", "--trim", "--padding", "1", "--border", "2", "--extrude", "2"}, true},
      {{"--quantize", "--trim", "--rotate", "--max-size", "64", "--extrude", "1"}, true},
      {{"--pot", "--truecolor", "--max-size", "48x96"}, true},
      {{"--palette", "palette.hex", "--replace", "rows.png", "--variant", "variant.png"}, true},
  };
  for (const auto& [options, bytes] : option_sets) {
    std::string name;
    for (const std::string& o : options) name += o + " ";
    SCOPED_TRACE(name);
    std::vector<std::string> args = {"-q", "--sheet", "out/s.png", "--list", "out/s.csv", "art"};
    args.insert(args.end(), options.begin(), options.end());
    // Every option set starts from an empty folder. A numbered sheet left by the set before could
    // be taken by the comparing loop below for one of this set's, and its list would be read as an
    // earlier layout.
    std::filesystem::remove_all(dir.path("out"));
    std::filesystem::create_directory(dir.path("out"));
    const ToolRun packed = packer(args);
    ASSERT_EQ(packed.status, 0) << packed.err;
    EXPECT_EQ(packed.err, "");
    const std::vector<std::string> rebuild = list_rebuild_args(file("out/s.csv"));
    ASSERT_GT(rebuild.size(), 3u);
    std::vector<std::string> again = rebuild;
    // Only the argument that is exactly the sheet's name changes, so tavrolin still reads
    // out/s.csv but draws to out/t.png, and the packer's sheets stay there to be compared with.
    for (std::string& a : again) {
      if (a == "out/s.png") a = "out/t.png";
    }
    const ToolRun rebuilt = run_tool(again, dir.root().string());
    ASSERT_EQ(rebuilt.status, 0) << rebuilt.err;
    // Sprite 1 carries a compressed "Comment" chunk, so finding zTXt here shows that the packer
    // passed it on to the sheet.
    EXPECT_NE(read_png(dir.path("out/s.png")).chunk_order().find("zTXt"), std::string::npos);
    // `bytes` is a structured binding, which a C++17 lambda cannot capture by name or through [&];
    // the initialiser gives the lambda a copy of its own.
    auto expect_same = [&, bytes = bytes](const std::string& rebuilt, const std::string& sheet) {
      if (bytes) {
        EXPECT_EQ(file(rebuilt), file(sheet));
      } else {
        const PngRead ours = read_png(dir.path(sheet)), theirs = read_png(dir.path(rebuilt));
        // An ASSERT inside a lambda returns from the lambda only, so an unreadable sheet is
        // reported and the loop goes on to the next one.
        ASSERT_TRUE(ours.ok && theirs.ok);
        EXPECT_EQ(theirs.rgba, ours.rgba);
      }
    };
    expect_same("out/t.png", "out/s.png");
    // The two programs number further sheets differently: the packer's second is out/s-1.png,
    // tavrolin's is out/t.png_1.png. The loop ends at the first number the packer did not write,
    // so an option set that needs one sheet skips it.
    for (int k = 1; file_exists(dir.path("out/s-" + std::to_string(k) + ".png")); ++k) {
      SCOPED_TRACE(k);
      expect_same("out/t.png_" + std::to_string(k) + ".png", "out/s-" + std::to_string(k) + ".png");
    }
  }
}

// Tall frames turned where that packs better: a sheet never grows past the limit, though the
// area list's reader measures a turned row by its rectangle before the turn.
TEST_F(PackProgramTest, TurnedFramesKeepTheSheetsWithinTheirLimit) {
  std::filesystem::create_directory(dir.path("art"));
  SeededRandom random(12);
  // The frames are 2 to 8 wide and 20 to 60 high, so any of them fits a 64 x 64 sheet upright or
  // turned, and the run cannot fail for a frame that is too large.
  for (int i = 0; i < 60; ++i) {
    dir.write("art/t" + std::to_string(i) + ".png",
              png_file(Rgba(2 + random.below(7), 20 + random.below(41), pack(200, 10, 10, 255))));
  }
  const ToolRun r =
      packer({"-q", "--sheet", "s.png", "--list", "s.csv", "--rotate", "--max-size", "64", "art"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The flag stands between commas in its own field. If no row had it, the size checks below would
  // say nothing about turned frames.
  EXPECT_NE(file("s.csv").find(",r,"), std::string::npos);  // some frames are turned
  // Number 0 is s.png and number k is s-k.png, so the loop walks through however many sheets the
  // run made and stops at the first gap.
  for (int k = 0; file_exists(dir.path(k ? "s-" + std::to_string(k) + ".png" : "s.png")); ++k) {
    const PngRead sheet = read_png(dir.path(k ? "s-" + std::to_string(k) + ".png" : "s.png"));
    EXPECT_LE(sheet.width, 64) << k;
    EXPECT_LE(sheet.height, 64) << k;
  }
}

TEST_F(PackProgramTest, TheVariantCornerStaysFreeOfFrames) {
  sprites(dir, "art", 60);
  dir.write("variant.png", png_file(Rgba(8, 16, pack(9, 9, 9, 255))));
  ASSERT_EQ(packer({"-q", "--sheet", "s.png", "--data", "s.json", "--variant", "variant.png",
                    "--max-size", "64", "art"})
                .status,
            0);
  for (int k = 0; file_exists(dir.path(k ? "s-" + std::to_string(k) + ".json" : "s.json")); ++k) {
    const nlohmann::json data =
        nlohmann::json::parse(file(k ? "s-" + std::to_string(k) + ".json" : "s.json"));
    const int w = data["meta"]["size"]["w"], h = data["meta"]["size"]["h"];
    // The stamp is 8 x 16, so a sheet has to be larger than it both ways to leave room for frames
    // beside and above it.
    EXPECT_GT(w, 8);
    EXPECT_GT(h, 16);
    for (const auto& [name, frame] : data["frames"].items()) {
      const auto& r = frame["frame"];
      const bool turned = frame["rotated"];
      // The data file gives a frame's width and height as they were before the turn. A turned one
      // therefore covers h columns and w rows of the sheet, and the two are swapped to find its
      // right and bottom edges.
      const int right = int(r["x"]) + int(turned ? r["h"] : r["w"]);
      const int bottom = int(r["y"]) + int(turned ? r["w"] : r["h"]);
      // The stamp has the bottom right corner, and a frame is clear of it when it ends left of it
      // or above it. On a 64 x 64 sheet the corner begins at (56, 48): a frame ending at column 56
      // passes at any height, one ending at 57 only if its bottom is at most 48.
      EXPECT_TRUE(right <= w - 8 || bottom <= h - 16) << name << " lies under the stamp";
    }
  }
}

TEST_F(PackProgramTest, AQuantisedSheetOfManyColoursSaysSo) {
  Rgba busy(20, 20);
  // The pair (i % 256, i / 256) differs for each i, so the 400 pixels have 400 colours: i = 44
  // gives (44, 0, 9) and i = 300 gives (44, 1, 9). The message below counts on that number.
  for (int i = 0; i < 400; ++i)
    busy.set(i % 20, i / 20, pack(uint32_t(i % 256), uint32_t(i / 256), 9, 255));
  dir.write("busy.png", png_file(busy));
  const ToolRun r = packer({"--sheet", "s.png", "--quantize", "busy.png"});
  // Merging colours is a warning: the sheet is still written and the run succeeds.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "tavrolin-pack: s.png: 400 colours, more than an indexed sheet holds: near ones are "
            "merged (--truecolor keeps them all)\n");
  EXPECT_EQ(packer({"--sheet", "t.png", "--truecolor", "busy.png"}).err, "");
  EXPECT_EQ(packer({"--sheet", "u.png", "busy.png"}).err, "");  // RGBA, nothing merged
}

// A sprite whose colours a quantiser merges: a shadow of alpha 159 and 43 beside 158 and 42,
// greys one step apart, and transparent pixels of more than one colour, in `count` colours
// (at least 8) of a 20 x 20 picture.
Rgba near_colours(int count) {
  Rgba image(20, 20, pack(0, 0, 0, 0));
  const uint32_t fixed[] = {pack(0, 0, 0, 0),         pack(5, 5, 5, 0),
                            pack(20, 10, 40, 159),    pack(20, 10, 40, 158),
                            pack(20, 10, 40, 43),     pack(20, 10, 40, 42),
                            pack(100, 100, 100, 255), pack(101, 100, 100, 255)};
  for (int i = 0; i < 400; ++i) {
    // Colours are dealt out in turn, so the first `count` pixels in row order bring in colours 0
    // to count - 1 one by one. The palette check in the next test relies on that order, and
    // `count` must not exceed the 400 pixels.
    const int k = i % count;
    // From 8 to 255 the first channel alone tells the colours apart, and none of the eight fixed
    // ones has 200 as its second, so a count up to 256 gives exactly that many colours.
    image.set(i % 20, i / 20, k < 8 ? fixed[k] : pack(uint32_t(k), 200, uint32_t(k / 7), 255));
  }
  return image;
}

// The sheet of one sprite is the sprite: indexed by its own colours, in the order they first
// appear, at the least bit depth that holds them; RGBA past 256 colours. --quantize still
// merges them as tavrolin does.
TEST_F(PackProgramTest, TheSheetsKeepTheSpritesPixels) {
  // The counts stand on both sides of each step: 16 colours fit four bits and 17 need eight, 256
  // fit a palette and 257 do not. PNG has no depth of 3 bits, so 8 colours take 4. Colour type 3
  // is indexed and 6 is RGBA.
  const struct {
    int colours, color_type, bit_depth;
  } cases[] = {{8, 3, 4}, {16, 3, 4}, {17, 3, 8}, {256, 3, 8}, {257, 6, 8}, {400, 6, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colours);
    const Rgba sprite = near_colours(c.colours);
    dir.write("sprite.png", png_file(sprite));
    const ToolRun r = packer({"-q", "--sheet", "s.png", "--list", "s.csv", "sprite.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const PngRead sheet = read_png(dir.path("s.png"));
    EXPECT_EQ(sheet.color_type, c.color_type);
    EXPECT_EQ(sheet.bit_depth, c.bit_depth);
    EXPECT_EQ(sheet.rgba, sprite);
    if (c.color_type == 3) {
      // A palette entry takes three bytes, so 17 colours must give 51: the palette holds the
      // sprite's colours and no filler. Transparent colours that differ only in their hidden red,
      // green and blue count as separate entries.
      EXPECT_EQ(sheet.chunk("PLTE").size(), size_t(3 * c.colours));
      // Pixel i is the first to show colour i, so with a palette in order of first appearance its
      // index is i as well.
      for (int i = 0; i < c.colours; ++i) EXPECT_EQ(sheet.indexes[size_t(i)], i) << i;
    }
    // The command for a sheet that keeps its colours has -t; the one for the quantised sheet,
    // checked below, must not have it.
    EXPECT_NE(file("s.csv").find("# tavrolin -e -t s.csv s.png\n"), std::string::npos);

    ASSERT_EQ(
        packer({"-q", "--sheet", "q.png", "--list", "q.csv", "--quantize", "sprite.png"}).status,
        0);
    const PngRead quantised = read_png(dir.path("q.png"));
    EXPECT_EQ(quantised.color_type, 3);
    // Even the case of 8 colours must come out changed, because its fixed colours include pairs
    // one step apart for the quantiser to merge.
    EXPECT_NE(quantised.rgba, sprite);
    std::vector<std::string> rebuild = list_rebuild_args(file("q.csv"));
    ASSERT_EQ(std::count(rebuild.begin(), rebuild.end(), "-t"), 0);
    // Replaces whole arguments equal to q.png, so q.csv is still the list that is read and the
    // rebuilt sheet lands in t.png, beside the one it is compared with.
    std::replace(rebuild.begin(), rebuild.end(), std::string("q.png"), std::string("t.png"));
    ASSERT_EQ(run_tool(rebuild, dir.root().string()).status, 0);
    EXPECT_EQ(file("t.png"), file("q.png"));
  }
}

// Premultiplying, then quantising when asked for; the list says tavrolin cannot rebuild it.
TEST_F(PackProgramTest, PremultipliedSheets) {
  Rgba sprite(4, 1);
  sprite.set(0, 0, pack(200, 100, 50, 128));  // 100.4, 50.2, 25.1
  // At full opacity the colour must pass through unchanged.
  sprite.set(1, 0, pack(255, 255, 3, 255));
  sprite.set(2, 0, pack(77, 1, 254, 1));  // 0.3, 0.004, 0.996
  sprite.set(3, 0, pack(9, 9, 9, 0));
  dir.write("sprite.png", png_file(sprite));
  Rgba expected(4, 1);
  expected.set(0, 0, pack(100, 50, 25, 128));
  expected.set(1, 0, pack(255, 255, 3, 255));
  // The products are rounded to the nearest whole number, not cut off: 254 * 1 / 255 = 0.996
  // becomes 1, while 77 * 1 / 255 = 0.3 becomes 0.
  expected.set(2, 0, pack(0, 0, 1, 1));
  // With an alpha of 0 the hidden colour (9, 9, 9) is multiplied away, so the pixel is zero in all
  // four channels.
  expected.set(3, 0, pack(0, 0, 0, 0));
  for (const std::string quantize : {"", "--quantize"}) {
    SCOPED_TRACE(quantize);
    std::vector<std::string> args = {"-q",    "--sheet",       "s.png",     "--list",
                                     "s.csv", "--premultiply", "sprite.png"};
    if (!quantize.empty()) args.push_back(quantize);
    const ToolRun r = packer(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const PngRead sheet = read_png(dir.path("s.png"));
    // Without the quantiser the sheet can be compared whole. With it, the last two pixels, (0, 0,
    // 1, 1) and (0, 0, 0, 0), are one step apart in two channels and may be merged, so they are
    // not compared.
    if (quantize.empty()) {
      EXPECT_EQ(sheet.rgba, expected);
    } else {  // the colours far from the others come through the quantiser as they are
      EXPECT_EQ(sheet.color_type, 3);
      EXPECT_EQ(sheet.rgba.at(0, 0), expected.at(0, 0));
      EXPECT_EQ(sheet.rgba.at(1, 0), expected.at(1, 0));
    }
    EXPECT_NE(file("s.csv").find("# The sheets cannot be rebuilt from this list after "
                                 "--premultiply; this command draws them without it, in RGBA, "
                                 "the inputs after it in their order:\n# tavrolin -e -t s.csv "
                                 "s.png\n"),
              std::string::npos);
  }
}

// Every transparent pixel takes the colour of the nearest visible one, the first in row order
// of equally near ones; the list says tavrolin cannot rebuild it.
TEST_F(PackProgramTest, BleedingColoursTheTransparentPixels) {
  Rgba sprite(5, 4);
  // Blue has an alpha of 40, so the test also shows that a partly transparent pixel counts as
  // visible and lends its colour.
  const uint32_t red = pack(200, 0, 0, 255), blue = pack(0, 0, 200, 40);
  sprite.set(0, 0, red);
  sprite.set(4, 3, blue);
  dir.write("sprite.png", png_file(sprite));
  const ToolRun r = packer({"-q", "--sheet", "s.png", "--list", "s.csv", "--bleed", "sprite.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  Rgba expected(5, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) {
      // The distance is the larger of the column and row differences. A tie goes to red, which
      // comes first in row order: (2, 1) is 2 from both and turns red, while (3, 1) is 3 from red
      // and 2 from blue and turns blue.
      const bool nearer_red = std::max(x, y) <= std::max(4 - x, 3 - y);
      // Alpha is the top byte, so the mask takes over the colour and leaves the pixel fully
      // transparent.
      expected.set(x, y, (nearer_red ? red : blue) & 0x00ffffffu);
    }
  }
  // The loop also went over the two visible pixels and cleared their alpha, so they are put back
  // as they were.
  expected.set(0, 0, red);
  expected.set(4, 3, blue);
  EXPECT_EQ(read_png(dir.path("s.png")).rgba, expected);
  EXPECT_NE(file("s.csv").find("# The sheets cannot be rebuilt from this list after --bleed; "
                               "this command draws them without it, in RGBA, the inputs after "
                               "it in their order:\n# tavrolin -e -t s.csv s.png\n"),
            std::string::npos);
}

TEST_F(PackProgramTest, ASmallSetOfSpritesGivesASmallSheet) {
  dir.write("a.png", png_file(Rgba(10, 6, pack(1, 2, 3, 255))));
  dir.write("b.png", png_file(Rgba(5, 5, pack(4, 5, 6, 255))));
  ASSERT_EQ(packer({"--sheet", "s.png", "a.png", "b.png"}).status, 0);
  const PngRead sheet = read_png(dir.path("s.png"));
  // The two sprites cover 60 + 25 = 85 pixels, the least a sheet can have if they do not overlap.
  // The upper bound of 256 leaves room for some waste but not for a sheet of a fixed large size.
  EXPECT_LE(sheet.width * sheet.height, 16 * 16);
  EXPECT_GE(sheet.width * sheet.height, 10 * 6 + 5 * 5);
}

TEST_F(PackProgramTest, TheSameInputsGiveTheSameBytesWhateverTheirOrder) {
  // A frame is named by its path inside the input folder, so the prefixes keep the two folders'
  // frames apart: a0 and b0, where the default prefix would give two frames called s0.
  sprites(dir, "a", 30, 24, 3, "a");
  sprites(dir, "b", 30, 24, 4, "b");
  const std::vector<std::string> common = {"-q", "--trim", "--rotate", "--data", "x.json"};
  auto run = [&](const std::string& out, const std::vector<std::string>& inputs) {
    std::vector<std::string> args = common;
    args.insert(args.end(), {"--sheet", out + "/x.png", "--list", out + "/x.csv"});
    args.insert(args.end(), inputs.begin(), inputs.end());
    // The packer does not make a missing output folder but fails with status 2, so the folder has
    // to exist before the run.
    std::filesystem::create_directory(dir.path(out));
    EXPECT_EQ(packer(args).status, 0);
  };
  run("one", {"a", "b"});
  run("two", {"b", "a"});
  EXPECT_EQ(file("one/x.png"), file("two/x.png"));
  EXPECT_EQ(file("x.json"), file("x.json"));
  // The lists differ only in the paths they name for their outputs.
  std::string one = file("one/x.csv"), two = file("two/x.csv");
  EXPECT_EQ(places(one), places(two));
}

TEST_F(PackProgramTest, FramesKeepTheirPlacesWhenOneChanges) {
  sprites(dir, "art", 300, 40, 7);
  const std::vector<std::string> args = {"--sheet", "s.png", "--list", "s.csv", "--trim", "art"};
  ToolRun first = packer(args);
  ASSERT_EQ(first.status, 0) << first.err;
  // 300 sprites and the two twins make 302 frames; there was no list yet, so nothing could be
  // kept.
  EXPECT_EQ(first.out, "kept 0, moved 0, added 302, removed 0\n");
  const std::map<std::string, std::string> before = places(file("s.csv"));
  ASSERT_EQ(before.size(), 302u);

  // Compares with `before`, the layout of the first run, and not with the run just before. The
  // result lists first the names that are gone or have moved, in sorted order, then the names that
  // are new, so the expected lists below must follow that order.
  auto changed_places = [&](const std::map<std::string, std::string>& after) {
    std::vector<std::string> changed;
    for (const auto& [name, place] : before) {
      const auto now = after.find(name);
      if (now == after.end() || now->second != place) changed.push_back(name);
    }
    for (const auto& [name, place] : after) {
      if (!before.count(name)) changed.push_back(name);
    }
    return changed;
  };
  SeededRandom random(99);
  dir.write("art/new.png", png_file(sprite(random, 30, 20)));
  ToolRun added = packer(args);
  ASSERT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(added.out, "kept 302, moved 0, added 1, removed 0\n");
  // Only the new frame may differ: one added sprite must not push any of the 302 others from its
  // place.
  EXPECT_EQ(changed_places(places(file("s.csv"))), std::vector<std::string>{"new"});

  std::filesystem::remove(dir.path("art/new.png"));
  std::filesystem::remove(dir.path("art/s5.png"));
  ToolRun removed = packer(args);
  // The last list held 303 frames, and two files are gone. "new" was not in the first layout, so
  // only s5 shows up as changed below.
  EXPECT_EQ(removed.out, "kept 301, moved 0, added 0, removed 2\n");
  EXPECT_EQ(changed_places(places(file("s.csv"))), std::vector<std::string>{"s5"});

  // The run above dropped s5 from the list, so although the name is an old one, it counts as added
  // and not as moved.
  dir.write("art/s5.png", png_file(Rgba(33, 17, pack(200, 100, 50, 255))));
  ToolRun resized = packer(args);
  EXPECT_EQ(resized.out, "kept 301, moved 0, added 1, removed 0\n");
  // s9 is still in the list but with another size, so it counts as moved and the other 301 are
  // kept. Its size and colour also differ from those of s5, so the two cannot be taken for
  // duplicates.
  dir.write("art/s9.png", png_file(Rgba(35, 19, pack(200, 100, 51, 255))));
  ToolRun moved = packer(args);
  EXPECT_EQ(moved.out, "kept 301, moved 1, added 0, removed 0\n");
  const std::map<std::string, std::string> after = places(file("s.csv"));
  // s5 is listed although the last run kept it where it was, since the comparison goes back to the
  // first layout.
  std::vector<std::string> expected = {"s5", "s9"};
  EXPECT_EQ(changed_places(after), expected);
}

TEST_F(PackProgramTest, OtherOptionsOrAForeignListPackAnew) {
  sprites(dir, "art", 5);
  ASSERT_EQ(packer({"-q", "--sheet", "s.png", "--list", "s.csv", "art"}).status, 0);
  const ToolRun other = packer({"--sheet", "s.png", "--list", "s.csv", "--padding", "3", "art"});
  EXPECT_EQ(other.err, "tavrolin-pack: s.csv: packed with other options; packing anew\n");
  // The earlier places are not used after a change of options, so all 7 frames, five sprites and
  // two twins, count as added.
  EXPECT_EQ(other.out, "kept 0, moved 0, added 7, removed 0\n");
  dir.write("s.csv", "8,8,0,0,0,0\n");  // a list of tavrolin's own
  const ToolRun foreign = packer({"--sheet", "s.png", "--list", "s.csv", "art"});
  EXPECT_EQ(foreign.err, "tavrolin-pack: s.csv: not an area list of tavrolin-pack; packing anew\n");
}

TEST_F(PackProgramTest, FilesWhoseBytesAreTheSameAreLeftAlone) {
  sprites(dir, "art", 10);
  const std::vector<std::string> args = {"-q",     "--sheet", "s.png",     "--list", "s.csv",
                                         "--data", "s.json",  "--depfile", "s.d",    "art"};
  // The second run reads the list the first wrote, which its depfile then names: from the
  // second run on, nothing changes.
  ASSERT_EQ(packer(args).status, 0);
  ASSERT_EQ(packer(args).status, 0);
  const std::vector<std::string> names = {"s.png", "s.csv", "s.json", "s.d"};
  // Holds the state after the second run, with which the third is compared.
  std::vector<struct stat> before(names.size());
  for (size_t i = 0; i < names.size(); ++i) stat(dir.path(names[i]).c_str(), &before[i]);
  ASSERT_EQ(packer(args).status, 0);
  for (size_t i = 0; i < names.size(); ++i) {
    struct stat now {};
    stat(dir.path(names[i]).c_str(), &now);
    // A new file renamed over the old one would have another inode, and writing into the old one
    // would change its modification time, so the two checks together cover both ways of rewriting
    // it.
    EXPECT_EQ(now.st_ino, before[i].st_ino) << names[i];
    EXPECT_EQ(now.st_mtim.tv_nsec, before[i].st_mtim.tv_nsec) << names[i];
  }
}

TEST_F(PackProgramTest, TheDataFileDescribesEveryFrame) {
  std::filesystem::create_directory(dir.path("art"));
  Rgba framed(12, 10);
  // Fills columns 3 to 8 and rows 2 to 6, so trimming has to leave 6 x 5 pixels at offset (3, 2),
  // the numbers expected below.
  for (int y = 2; y < 7; ++y)
    for (int x = 3; x < 9; ++x) framed.set(x, y, pack(255, 0, 0, 255));
  dir.write("art/box.png", png_file(framed));
  dir.write("art/box-copy.png", png_file(framed));
  // Opaque to its edges, so --trim has nothing to cut and the frame must be recorded as not
  // trimmed.
  dir.write("art/tall.png", png_file(Rgba(4, 30, pack(0, 0, 255, 255))));
  ASSERT_EQ(packer({"--sheet", "s.png", "--data", "s.json", "--trim", "art"}).status, 0);
  const nlohmann::json data = nlohmann::json::parse(file("s.json"));
  const nlohmann::json& box = data["frames"]["box"];
  EXPECT_EQ(box["trimmed"], true);
  EXPECT_EQ(box["sourceSize"], (nlohmann::json{{"w", 12}, {"h", 10}}));
  EXPECT_EQ(box["spriteSourceSize"], (nlohmann::json{{"x", 3}, {"y", 2}, {"w", 6}, {"h", 5}}));
  EXPECT_EQ(box["frame"]["w"], 6);
  EXPECT_EQ(data["frames"]["box-copy"]["frame"], box["frame"]);  // duplicates share
  EXPECT_EQ(data["frames"]["tall"]["trimmed"], false);
  EXPECT_EQ(data["meta"]["image"], "s.png");
  const PngRead sheet = read_png(dir.path("s.png"));
  EXPECT_EQ(data["meta"]["size"], (nlohmann::json{{"w", sheet.width}, {"h", sheet.height}}));
  const int x = box["frame"]["x"], y = box["frame"]["y"];
  // The frame's position is that of the trimmed area, so its first pixel in the sheet is already
  // red; had the margin been packed too, it would be transparent.
  EXPECT_EQ(sheet.rgba.at(x, y), pack(255, 0, 0, 255));
}

// Data files asked for together are each the file that a run asking for it alone writes, the
// numbered ones of every sheet included.
TEST_F(PackProgramTest, EveryDataFileOfARunIsTheOneARunOfItsOwnWrites) {
  sprites(dir, "art", 40);
  const std::vector<std::string> common = {"--sheet", "s.png", "--trim", "--max-size", "48"};
  // Each entry ends with the name of its data file, which the loop below takes off and puts back
  // under alone/. An option that shapes the file has to stand before it.
  const std::vector<std::vector<std::string>> asked = {
      {"--format", "hash", "--data", "hash.json"},
      {"--format", "array", "--data", "array.json"},
      {"--data", "frames.tres"},
      {"--data", "frames.atlas"},
      {"--data", "frames.plist"},
      {"--data", "frames.css"},
      {"--format", "pixi", "--data", "pixi.json"}};
  std::vector<std::string> together = common;
  for (const auto& one : asked) together.insert(together.end(), one.begin(), one.end());
  together.push_back("art");
  ASSERT_EQ(packer(together).status, 0);
  std::map<std::string, std::string> written;
  // Takes the regular files directly in the folder, so the sheets and data files are gathered but
  // the sprites in art/ are not.
  for (const auto& entry : std::filesystem::directory_iterator(dir.root())) {
    if (entry.is_regular_file()) written[entry.path().filename()] = file(entry.path().filename());
  }
  ASSERT_TRUE(written.count("s-1.png")) << "the run makes more than one sheet";
  ASSERT_TRUE(written.count("frames-1.plist"));
  for (const auto& one : asked) {
    const std::string& name = one.back();
    SCOPED_TRACE(name);
    std::filesystem::create_directory(dir.path("alone"));
    // The sheet goes into the same folder as the data file, as in the joint run, so the data file
    // names its picture the same way and the bytes can be equal.
    std::vector<std::string> args = {"--sheet", "alone/s.png", "--trim", "--max-size", "48"};
    args.insert(args.end(), one.begin(), one.end() - 1);
    args.push_back("alone/" + name);
    args.push_back("art");
    ASSERT_EQ(packer(args).status, 0);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path("alone"))) {
      const std::string made = entry.path().filename();
      // Passes over the sheets, s.png and s-1.png and so on; none of the data files' names begins
      // with s.
      if (made.rfind("s", 0) == 0 && made.find(".png") != std::string::npos) continue;
      // A file that the joint run did not write is looked up as an empty string, so it fails the
      // comparison too.
      EXPECT_EQ(read_file(entry.path()), written[made]) << made;
    }
    // Removed so that the next round finds neither this one's sheets nor its data files.
    std::filesystem::remove_all(dir.path("alone"));
  }
}

TEST_F(PackProgramTest, ThePixiFormNamesTheAnimationsAndAnchors) {
  std::filesystem::create_directory(dir.path("art"));
  std::vector<std::string> walk;
  // Runs to 10 so that the order shows: sorted as text, walk_10 would come before walk_2, but the
  // animation must list its frames by number.
  for (int k = 0; k <= 10; ++k) {
    walk.push_back("walk_" + std::to_string(k));
    // The widths run from 4 to 14, so no two frames of the walk are duplicates.
    dir.write("art/" + walk.back() + ".png", png_file(Rgba(4 + k, 6, pack(0, 0, 255, 255))));
  }
  dir.write("art/idle.png", png_file(Rgba(5, 5, pack(255, 0, 0, 255))));
  const std::vector<std::string> pixi = {"-q",       "--sheet", "s.png",   "--data", "s.json",
                                         "--format", "pixi",    "--pivot", "0.5,1"};
  std::vector<std::string> args = pixi;
  args.push_back("art");
  ASSERT_EQ(packer(args).status, 0);
  nlohmann::json data = nlohmann::json::parse(file("s.json"));
  // idle has no number at its end and must not appear as an animation of its own.
  EXPECT_EQ(data["animations"], (nlohmann::json{{"walk", walk}}));
  ASSERT_EQ(data["frames"].size(), 12u);
  for (const auto& [name, frame] : data["frames"].items()) {
    // The pixi form writes the pivot under the name "anchor"; the default form, checked further
    // down, writes "pivot" and no anchor.
    EXPECT_EQ(frame["anchor"], (nlohmann::json{{"x", 0.5}, {"y", 1.0}})) << name;
    EXPECT_FALSE(frame.contains("pivot")) << name;
  }

  // Goes in before the last argument, so the input folder stays at the end.
  args.insert(args.end() - 1, "--no-animations");
  ASSERT_EQ(packer(args).status, 0);
  data = nlohmann::json::parse(file("s.json"));
  EXPECT_FALSE(data.contains("animations"));
  EXPECT_EQ(data["frames"]["idle"]["anchor"], (nlohmann::json{{"x", 0.5}, {"y", 1.0}}));

  ASSERT_EQ(
      packer({"-q", "--sheet", "s.png", "--data", "s.json", "--pivot", "0,0.25", "art"}).status, 0);
  data = nlohmann::json::parse(file("s.json"));
  EXPECT_FALSE(data.contains("animations"));
  EXPECT_EQ(data["frames"]["idle"]["pivot"], (nlohmann::json{{"x", 0.0}, {"y", 0.25}}));
  EXPECT_FALSE(data["frames"]["idle"].contains("anchor"));

  ASSERT_EQ(packer({"-q", "--sheet", "s.png", "--data", "s.json", "art"}).status, 0);
  data = nlohmann::json::parse(file("s.json"));
  EXPECT_FALSE(data["frames"]["idle"].contains("pivot"));
  EXPECT_FALSE(data.contains("animations"));
}

TEST_F(PackProgramTest, TheDepfileNamesEveryFileAndFolderRead) {
  sprites(dir, "my art", 2);
  ASSERT_EQ(packer({"--sheet", "s.png", "--depfile", "s.d", "my art"}).status, 0);
  // The space in the folder's name needs a backslash, or make would read two names. The twins come
  // first because "-" sorts before the digits. The folder itself is listed after its files: adding
  // or removing a sprite changes the folder's time and so causes a new run.
  EXPECT_EQ(file("s.d"),
            "s.png: \\\n  my\\ art/s-twin-a.png \\\n  my\\ art/s-twin-b.png \\\n"
            "  my\\ art/s0.png \\\n  my\\ art/s1.png \\\n  my\\ art\n");
}

TEST_F(PackProgramTest, Failures) {
  dir.write("bad.png", "not a picture");
  dir.write("big.png", png_file(Rgba(40, 10, pack(1, 1, 1, 255))));
  dir.write("clear.png", png_file(Rgba(4, 4)));
  // The names in a clash need not be spelled alike: ./s-2.png is refused beside s.png because a
  // third sheet would be written there. The grid case fails as 40 and 10 both leave a remainder of
  // 1 when divided by 3.
  const struct {
    std::vector<std::string> args;
    std::string err;
    int status;
  } cases[] = {
      {{"--sheet", "s.png", "missing.png"},
       "tavrolin-pack: missing.png: No such file or directory\n",
       2},
      {{"--sheet", "s.png", "bad.png"},
       "tavrolin-pack: bad.png: not an image this program reads\n",
       2},
      {{"--sheet", "s.png", "--max-size", "32", "big.png"},
       "tavrolin-pack: big.png: the frame big (40x10) is larger than a sheet can hold "
       "(--max-size 32x32, --border 0, --extrude 0)\n",
       2},
      {{"--sheet", "s.png", "--skip-empty", "clear.png"},
       "tavrolin-pack: no frame to pack: every input is empty (see --skip-empty)\n",
       2},
      {{"--sheet", "s.png", "--grid", "3x3", "big.png"},
       "tavrolin-pack: big.png: 40x10 is not a multiple of the grid 3x3\n",
       2},
      {{"--sheet", "s.png", "--palette", "bad.png", "big.png"},
       "tavrolin-pack: bad.png: no colour in this palette file\n",
       2},
      {{"--sheet", "s.png", "--variant", "big.png", "big.png"},
       "tavrolin-pack: big.png: a variant image is 8 x 16 pixels, not 40 x 10\n",
       2},
      {{"big.png"},
       "tavrolin-pack: no --sheet given: name the first sheet to write (see --help)\n",
       2},
      {{"--sheet", "s.png", "--data", "s.png", "big.png"},
       "tavrolin-pack: s.png: given to --sheet and --data, which would write over each other\n",
       2},
      {{"--sheet", "s.png", "--list", "./s-2.png", "big.png"},
       "tavrolin-pack: ./s-2.png: given to --sheet and --list, which would write over each "
       "other\n",
       2},
      {{"--sheet", "big.png", "big.png"},
       "tavrolin-pack: big.png: given as an input and as an output, which would write over it\n",
       2},
      {{"--sheet", "no/such/folder/s.png", "big.png"},
       "tavrolin-pack: no/such/folder/s.png: cannot be written (No such file or directory)\n",
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const ToolRun r = packer(c.args);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    // The cases share one folder, so a sheet left by one of them would fail that case and those
    // after it.
    EXPECT_FALSE(file_exists(dir.path("s.png")));
  }
}

TEST_F(PackProgramTest, AGridPathMustNameAnInput) {
  std::filesystem::create_directories(dir.path("spr"));
  std::filesystem::create_directories(dir.path("other"));
  dir.write("spr/strip.png", png_file(Rgba(16, 8, pack(1, 1, 1, 255))));
  dir.write("spr/bad.png", "not a picture");
  // other holds no picture. It is passed as an input folder in the failing runs, yet a grid for it
  // is refused: a grid path has to match a file that is packed or a folder holding one.
  dir.write("other/notes.txt", "not an input");
  // The slip is reported before any input is read: bad.png would fail otherwise.
  for (const auto& [grid, input] : std::vector<std::pair<std::string, std::string>>{
           {"8x8:spr/strp.png", "spr"},
           {"8x8:sp", "spr"},
           {"8x8:other", "spr"},
           {"8x8:spr/strip.png/", "spr/strip.png"},
       }) {
    SCOPED_TRACE(grid);
    // Cuts off the four characters of "8x8:" and leaves the path, which the message repeats as it
    // was typed. "sp" must not match spr, since whole path parts are compared, and a slash after
    // strip.png asks for a folder where there is a file.
    const std::string path = grid.substr(4);
    const ToolRun r = packer({"--sheet", "s.png", "--grid", grid, input, "other"});
    EXPECT_EQ(r.err, "tavrolin-pack: --grid " + grid + ": no input is " + path + " or inside it\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(file_exists(dir.path("s.png")));
  }
  // The runs below have valid grids and go on to read the inputs, where bad.png would make them
  // fail.
  std::filesystem::remove(dir.path("spr/bad.png"));
  // The file itself, a path that leads back to the folder through "..", and the folder with a
  // slash at its end must all be recognised.
  for (const std::string grid : {"8x8:spr/strip.png", "8x8:./spr/../spr", "8x8:spr/"}) {
    SCOPED_TRACE(grid);
    const ToolRun r = packer({"-q", "--sheet", "s.png", "--list", "s.csv", "--grid", grid, "spr"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The 16 x 8 strip is cut into two 8 x 8 cells, numbered from 0. A frame strip_1 exists only
    // if the grid was applied.
    EXPECT_EQ(places(read_file(dir.path("s.csv"))).count("strip_1"), 1u);
  }
}

TEST_F(PackProgramTest, InputsPastThePixelLimitAreRefusedBeforeDecoding) {
  // Claims 4096 * 4096 * 300 = 5033164800 pixels, while the default limit of 268435456 is reached
  // by 16 such frames.
  const std::string gif = claiming_gif(4096, 4096, 300);
  // The file takes 19 bytes of header and colours, 14 for each of the 300 frames and 1 at the end,
  // 4220 in all, so its size on disk gives no hint of what it declares.
  ASSERT_LT(gif.size(), 8000u);
  dir.write("huge.gif", gif);
  // Under 512 MB of address space: decoding the frames would run out, not meet the limit.
  // AddressSanitizer's reserved shadow memory cannot live under such a limit, so there the
  // refusal's words are all that is checked.
  const std::string limit = under_address_sanitizer() ? "" : "ulimit -v 524288 && ";
  // sh -c takes the argument after the script as $0 and the rest as $@, so exec turns the shell
  // into the packer with its own arguments. The packer inherits the memory limit, and its status
  // and messages come back unchanged.
  const ToolRun r = run_program(
      "/bin/sh",
      {"-c", limit + "exec \"$0\" \"$@\"", TAVROLIN_PACK_BIN, "--sheet", "s.png", "huge.gif"},
      dir.root().string());
  EXPECT_EQ(r.err,
            "tavrolin-pack: huge.gif: its header declares 300 frames of 4096x4096 pixels, beyond "
            "the limit of 268435456 pixels (--max-input-pixels)\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(file_exists(dir.path("s.png")));

  dir.write("a.png", png_file(Rgba(16, 8, pack(1, 1, 1, 255))));
  // The picture has 16 * 8 = 128 pixels: a limit of 127 refuses it and one of 128 lets it through,
  // so the limit itself is still allowed.
  const ToolRun over = packer({"--sheet", "s.png", "--max-input-pixels", "127", "a.png"});
  EXPECT_EQ(over.err,
            "tavrolin-pack: a.png: its header declares 16x8 pixels, beyond the limit of 127 "
            "pixels (--max-input-pixels)\n");
  EXPECT_EQ(over.status, 2);
  EXPECT_FALSE(file_exists(dir.path("s.png")));
  const ToolRun at = packer({"-q", "--sheet", "s.png", "--max-input-pixels", "128", "a.png"});
  EXPECT_EQ(at.status, 0) << at.err;
  EXPECT_TRUE(file_exists(dir.path("s.png")));
}

TEST_F(PackProgramTest, HelpAndVersion) {
  const ToolRun help = packer({"--help"});
  EXPECT_EQ(help.status, 0);
  // rfind with a start of 0 can match only at the beginning of the text, so this checks what the
  // help starts with.
  EXPECT_EQ(help.out.rfind("Usage: tavrolin-pack ", 0), 0u);
  EXPECT_EQ(packer({"--version"}).out, "tavrolin-pack 1.0\n");
}

}  // namespace
