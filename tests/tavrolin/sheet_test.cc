// The main job end to end: the built program reads an area list and input images and writes
// sheets, which the tests read back with libpng.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/png_support.h"
#include "support/test_support.h"

namespace {

// 8 x 8 cells of 32 well separated colours, so that indexed output keeps them exactly.
uint32_t cell_color(int x, int y) {
  // Red rises and blue falls by 32 every 8 columns, and green rises by 64 every 8 rows, so the
  // cell at 8,0 is 32,0,223. The values stay within a byte for x below 64 and y below 32, which
  // gives the 8 x 4 = 32 colours; a larger image would need other steps.
  return pack(uint32_t(x / 8 * 32), uint32_t(y / 8 * 64), uint32_t(255 - x / 8 * 32), 255);
}

Rgba cells(int w, int h) {
  Rgba image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.set(x, y, cell_color(x, y));
  return image;
}

// Runs the program with the test's own folder as its working directory, so arguments use bare
// names while the checks go through dir.path.
class SheetTest : public ::testing::Test {
 protected:
  std::string write_png(const std::string& name, const Rgba& image,
                        const std::vector<PngChunk>& extra = {}) {
    return dir.write(name, png_file(image, extra));
  }
  ToolRun run(const std::vector<std::string>& args) { return run_tool(args, dir.root().string()); }
  PngRead output(const std::string& name) { return read_png(dir.path(name)); }
  TempDir dir;
};

TEST_F(SheetTest, TypicalRun) {
  // The fields are width, height, input x and y, output x and y, input index, operators and
  // suffix; the index may be left out and is then 0. The second row takes the right half of the
  // input and turns it with r.
  dir.write("list.csv", "32,32,0,0,0,0\n32,32,32,0,32,0,0,r\n");
  Rgba walk = cells(64, 32);
  write_png("walk.png", walk);
  ToolRun r = run({"list.csv", "hero.png", "walk.png"});
  // Two areas times one input make two steps, shown as 0% and 50% when each begins.
  EXPECT_EQ(r.out,
            "\rhero.png... 0%\rhero.png... 50%\rhero.png... palettes\rhero.png... saving  "
            "\rhero.png... OK      \r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  PngRead png = output("hero.png");
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.chunk_order(), "IHDR PLTE tRNS IDAT IEND");
  ASSERT_EQ(png.width, 64);
  ASSERT_EQ(png.height, 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      ASSERT_EQ(png.rgba.at(x, y), walk.at(x, y)) << x << "," << y;
      // A quarter turn clockwise: output 32,0 comes from input 32,31, the block's bottom left
      // corner, and output 63,0 from its top left, 32,0.
      ASSERT_EQ(png.rgba.at(32 + x, y), walk.at(32 + y, 31 - x)) << x << "," << y;
    }
  }
}

TEST_F(SheetTest, ProgressCountsEveryInputAndNeverShows100) {
  dir.write("list.csv", "8,8,0,0,0,0\n");
  write_png("a.png", cells(8, 8));
  write_png("b.png", cells(8, 8));
  // One area times two inputs also makes two steps, although the area reads only input 0.
  ToolRun r = run({"list.csv", "out.png", "a.png", "b.png"});
  EXPECT_EQ(r.out,
            "\rout.png... 0%\rout.png... 50%\rout.png... palettes\rout.png... saving  "
            "\rout.png... OK      \r\n");
  EXPECT_EQ(r.status, 0);
}

TEST_F(SheetTest, OneUnreadableInputIsReportedAndSkipped) {
  dir.write("list.csv", "8,8,0,0,0,0,1\n");
  write_png("b.png", cells(8, 8));
  // The missing file keeps index 0, so b.png is still input 1, the one the list names. Its failure
  // ends the progress line but leaves the exit status at 0.
  ToolRun r = run({"list.csv", "out.png", "missing.png", "b.png"});
  // The failed input does not advance the step counter, so b.png starts again at 0%.
  EXPECT_EQ(r.out,
            "\r\n\rout.png... 0%\rout.png... palettes\rout.png... saving  "
            "\rout.png... OK      \r\n");
  EXPECT_EQ(r.err, "Unable to load missing.png\r\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(output("out.png").rgba, cells(8, 8));
}

TEST_F(SheetTest, CopyAllTakesTheFirstInputWhole) {
  Rgba first = cells(24, 16);
  write_png("a.png", first);
  // Larger than the first input, so using it for the size or the pixels would show.
  write_png("b.png", Rgba(40, 40, pack(1, 2, 3, 255)));
  ToolRun r = run({"-t", "-", "out.png", "a.png", "b.png"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(output("out.png").rgba, first);
  // With -s the whole first input is still copied, cut to the requested size.
  ASSERT_EQ(run({"-t", "-s", "10,4", "-", "small.png", "a.png"}).status, 0);
  PngRead small = output("small.png");
  ASSERT_EQ(small.width, 10);
  ASSERT_EQ(small.height, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(small.rgba.at(x, y), first.at(x, y));
  // A first input that does not load leaves no size to work with.
  ToolRun none = run({"-", "none.png", "missing.png"});
  // Without a list or -s the size comes from the first input, so here the run ends before any
  // progress is printed.
  EXPECT_EQ(none.err, "Unable to determine output image dimensions\r\n");
  EXPECT_EQ(none.status, 2);
}

TEST_F(SheetTest, RequestedAndMinimumSizes) {
  dir.write("list.csv", "8,8,0,0,0,0\n");
  write_png("a.png", cells(8, 8));
  // A single number sets both sides, so the 8 x 8 area lands in a 64 x 64 sheet.
  ASSERT_EQ(run({"-s", "64", "list.csv", "s.png", "a.png"}).status, 0);
  EXPECT_EQ(output("s.png").width, 64);
  EXPECT_EQ(output("s.png").height, 64);
  // The 8 x 8 image is raised to the minimum on each side separately, giving 16 x 12.
  ASSERT_EQ(run({"-m", "16,12", "list.csv", "m.png", "a.png"}).status, 0);
  EXPECT_EQ(output("m.png").width, 16);
  EXPECT_EQ(output("m.png").height, 12);
}

TEST_F(SheetTest, OptionsStopAtTheOutputArgument) {
  dir.write("first.csv", "8,8,0,0,0,0\n");
  dir.write("list.csv", "8,8,0,0,0,0,1\n");
  write_png("a.png", cells(8, 8));
  // After the list but before the output name, -t is still an option, hence colour type 6.
  ASSERT_EQ(run({"first.csv", "-t", "before.png", "a.png"}).status, 0);
  EXPECT_EQ(output("before.png").color_type, 6);
  // After the output name, -t is taken as an input file: it becomes input 0 and a.png input 1.
  ToolRun r = run({"first.csv", "after.png", "-t", "a.png"});
  EXPECT_EQ(r.err, "Unable to load -t\r\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(file_exists(dir.path("after.png")));  // input 0 ("-t") gave nothing to copy
  ASSERT_EQ(run({"list.csv", "after.png", "-t", "a.png"}).status, 0);
  // Colour type 3 is indexed, which shows that -t had no effect as an option here.
  EXPECT_EQ(output("after.png").color_type, 3);
}

TEST_F(SheetTest, SuffixesMakeMoreFilesWithTheirOwnPalettes) {
  // Each new suffix opens another output, whose name is the whole output argument plus "_walk.png"
  // or "_run.png". The rows read the input's cells at 0,0, at 8,0 and at 0,8.
  dir.write("list.csv", "8,8,0,0,0,0\n8,8,8,0,0,0,0,,walk\n8,8,0,8,0,0,0,,run\n");
  write_png("a.png", cells(16, 16));
  ToolRun r = run({"list.csv", "sheet.png", "a.png"});
  EXPECT_EQ(r.out,
            "\rsheet.png... 0%\rsheet.png... 33%\rsheet.png... 66%"
            "\rsheet.png... palettes\rsheet.png... saving  \rsheet.png... OK      \r\n"
            "\rsheet.png_walk.png... palettes\rsheet.png_walk.png... saving  "
            "\rsheet.png_walk.png... OK      \r\n"
            "\rsheet.png_run.png... palettes\rsheet.png_run.png... saving  "
            "\rsheet.png_run.png... OK      \r\n");
  EXPECT_EQ(r.status, 0);
  // Each image is one colour, so each palette has that colour alone at index 0.
  for (const auto& [name, x, y] : std::vector<std::tuple<std::string, int, int>>{
           {"sheet.png", 0, 0}, {"sheet.png_walk.png", 8, 0}, {"sheet.png_run.png", 0, 8}}) {
    uint32_t c = cell_color(x, y);
    PngRead png = output(name);
    // PLTE holds three bytes per entry, red first, and red is the lowest byte of the packed
    // colour. For the walk image the entry is 32, 0, 223.
    EXPECT_EQ(png.chunk("PLTE"), (std::string{char(c), char(c >> 8), char(c >> 16)})) << name;
  }
}

TEST_F(SheetTest, InvisibleImagesAreSkippedUnlessAsked) {
  dir.write("list.csv", "8,8,0,0,0,0\n");
  write_png("clear.png", Rgba(8, 8, pack(255, 255, 255, 2)));
  ToolRun r = run({"list.csv", "out.png", "clear.png"});
  EXPECT_EQ(r.status, 0);
  // A skipped image is reported as OK like a written one; only the absent file tells them apart.
  EXPECT_NE(r.out.find("\rout.png... OK      \r\n"), std::string::npos);
  EXPECT_FALSE(file_exists(dir.path("out.png")));
  ASSERT_EQ(run({"-e", "list.csv", "out.png", "clear.png"}).status, 0);
  EXPECT_TRUE(output("out.png").ok);
}

TEST_F(SheetTest, TheInputCommentTravelsToEveryOutput) {
  dir.write("list.csv", "8,8,0,0,0,0\n8,8,0,0,0,0,0,,b\n");
  write_png("a.png", cells(8, 8), {ztxt_chunk("Comment", "from the input")});
  write_png("r.png", cells(4, 2), {ztxt_chunk("Comment", "from -r")});
  ASSERT_EQ(run({"list.csv", "out.png", "a.png"}).status, 0);
  for (const char* name : {"out.png", "out.png_b.png"}) {
    std::string ztxt = output(name).chunk("zTXt");
    // The chunk data begins with "Comment", a zero byte and the method byte, 9 bytes in all. The
    // compressed text starts after them, so a shorter chunk must stop the test before substr.
    ASSERT_GT(ztxt.size(), 9u) << name;
    EXPECT_EQ(zlib_inflate(ztxt.substr(9)), "from the input") << name;
  }
  // The -r image is read before the inputs, and the first comment captured is kept, so it wins
  // over the one in a.png.
  ASSERT_EQ(run({"-r", "r.png", "list.csv", "r-first.png", "a.png"}).status, 0);
  EXPECT_EQ(zlib_inflate(output("r-first.png").chunk("zTXt").substr(9)), "from -r");
}

TEST_F(SheetTest, AFailedWriteIsReportedAndTheRestAreWritten) {
  // The middle image is one pixel over libpng's default width limit of 1000000, so only its write
  // fails.
  dir.write("list.csv", "8,8,0,0,0,0\n1000001,1,0,0,0,0,0,,wide\n8,8,0,0,0,0,0,,last\n");
  write_png("a.png", cells(8, 8));
  ToolRun r = run({"list.csv", "s.png", "a.png"});
  EXPECT_NE(r.out.find("\rs.png_wide.png... saving  \rs.png_wide.png... FAILED\r\n"
                       "\rs.png_last.png... palettes"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.err.find("libpng error: "), std::string::npos) << r.err;
  // One failed write makes the status 2 even though the images before and after it were written.
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(file_exists(dir.path("s.png_wide.png")));
  EXPECT_TRUE(output("s.png").ok);
  EXPECT_TRUE(output("s.png_last.png").ok);
}

TEST_F(SheetTest, AnUnwritableOutputEndsTheRun) {
  dir.write("list.csv", "8,8,0,0,0,0\n");
  write_png("a.png", cells(8, 8));
  // The folder does not exist, so the file cannot be opened. Unlike a failed write, this stops the
  // run without printing FAILED.
  ToolRun r = run({"list.csv", "nowhere/out.png", "a.png"});
  EXPECT_EQ(r.out,
            "\rnowhere/out.png... 0%\rnowhere/out.png... palettes\rnowhere/out.png... saving  "
            "\r\n");
  EXPECT_EQ(r.err, "Unable to write nowhere/out.png\r\n");
  EXPECT_EQ(r.status, 2);
}

TEST_F(SheetTest, OverlapsAreDrawnInputByInputThenRowByRow) {
  // Row 1 names input 1 and row 2 input 0: input 0 is drawn first, so input 1 ends on top.
  dir.write("list.csv", "4,4,0,0,0,0,1\n4,4,0,0,0,0,0\n4,4,0,0,2,0,0\n");
  write_png("zero.png", Rgba(4, 4, pack(0, 0, 255, 255)));
  write_png("one.png", Rgba(4, 4, pack(255, 0, 0, 255)));
  ASSERT_EQ(run({"-t", "list.csv", "out.png", "zero.png", "one.png"}).status, 0);
  PngRead png = output("out.png");
  // The first two rows both cover this pixel. In list order alone the blue of row 2 would end on
  // top; red shows that input 1 is drawn after input 0.
  EXPECT_EQ(png.rgba.at(0, 0), pack(255, 0, 0, 255));
  // The third row covers columns 2 to 5 and the others stop at column 3, so blue is the only
  // colour drawn here.
  EXPECT_EQ(png.rgba.at(5, 0), pack(0, 0, 255, 255));
}

}  // namespace
