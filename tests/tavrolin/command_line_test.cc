// The program's command line as a user meets it: usage, flags, option order, the checks made
// before any image is read, and their messages and statuses, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "tavrolin/usage.h"

namespace {

// These tests give the program argument lists in a scratch folder and compare what comes back with
// literal text. The cases lie in tables of CommandCase, and check runs one of them and compares
// both output streams and the status. The fixture writes small area lists but no image, so names
// such as a.png never exist there. A case that ends with a complaint about the input count, or
// about an input that won't load, therefore also shows that the earlier checks let it through.
struct CommandCase {
  const char* name;
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int status;
};

// The first image's size, a requested size and a suffixed image's size are all refused with this
// same text. The message can't show which check spoke, so a case that expects it should spoil only
// one of them.
const std::string kNoDims = "Unable to determine output image dimensions\r\n";

class CommandLineTest : public ::testing::Test {
 protected:
  // Runs before each test on a new fixture, so lists that one test adds are not there for the
  // next.
  void SetUp() override {
    dir.write("list.csv", "8,8,0,0,0,0\n");
    // Input indexes count from zero, so the 1 in the seventh field asks for a second image.
    dir.write("two.csv", "8,8,0,0,0,0,1\n");  // needs two inputs
    dir.write("bad.csv", "8,8\n8,8,0,0,0,0,0,q\n");
    dir.write("empty.csv", "# nothing here\n");
  }
  // The run gets the scratch folder as its directory, so the bare file names in the tables resolve
  // there. EXPECT rather than ASSERT lets one case report all its differences, and the trace puts
  // the case's name beside them.
  void check(const CommandCase& c) {
    SCOPED_TRACE(c.name);
    ToolRun run = run_tool(c.args, dir.root().string());
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, c.status);
  }
  TempDir dir;
};

// Running out of arguments is answered with the usage on standard output and status 0, not with an
// error. An option's value does not count as the list: after "-s 64" nothing is left, so the usage
// appears.
TEST_F(CommandLineTest, UsageWhenArgumentsRunOut) {
  const std::string usage = kUsageText;
  for (const CommandCase& c : std::vector<CommandCase>{
           {"no argument", {}, usage, "", 0},
           {"flag alone", {"-t"}, usage, "", 0},
           {"list and output without input", {"list.csv", "out.png"}, usage, "", 0},
           {"list alone", {"list.csv"}, usage, "", 0},
           {"valued option last", {"list.csv", "-s"}, usage, "", 0},
           {"option and value last", {"-s", "64"}, usage, "", 0},
           {"options after the list", {"list.csv", "-t", "-e"}, usage, "", 0},
       }) {
    check(c);
  }
}

// Everything after the banner line, as users and scripts see it.
const char kUsageBody[] =
    "\r\n"
    "./tavrolin [-s <w>,<h>] [-m <w>,<h>] [-f <pal>] [-r <png>] [-p <png>] [-t] <csv>|- "
    "<output png> <input #1> [input #2] [input #3...]\r\n"
    "./tavrolin -l <layout> <csv>\r\n\r\n"
    " -s <w>,<h>     specify the output image's size (otherwise calculated from CSV)\r\n"
    " -m <w>,<h>     specify minimum frame size\r\n"
    " -f <pal>       force colors to be the ones on the parameter palette\r\n"
    " -r <png>       replace colors using image rows (first row \"to\", others \"from\")\r\n"
    " -p <png>       define palette variations and de-colorize\r\n"
    " -t             make the output a truecolor image\r\n"
    " -e             save output even if it's empty\r\n"
    " -l             convert Kesmirth Layout to tavrolin CSV\r\n"
    " <csv>|-        CSV file that describes the areas (or \"-\" to copy all)\r\n"
    " <output png>   output image, always (indexed or truecolor) png with alpha\r\n"
    " <input>        input image(s) (png, jpg, gif, tga, bmp, pnm, psd)\r\n\r\n"
    "CSV format:\r\n # comment\r\n"
    " width,height,srcx,srcy,dstx,dsty[,inputidx[,operators[,outsuffix]]]\r\n\r\n"
    "Operators (more can be specified):\r\n"
    " a - use alpha blending instead of replace\r\n"
    " e - erase using alpha mask\r\n"
    " r - rotate clockwise\r\n"
    " c - rotate counter clockwise\r\n"
    " v - flip vertically\r\n"
    " h - flip horizontally\r\n"
    " g - scale, grow to double\r\n\r\n";

// The test above compares with kUsageText itself and would follow a change to it. This one holds a
// separate copy, so a change to the usage must be made in kUsageBody too.
TEST_F(CommandLineTest, UsageTextIsABannerThenTheFixedText) {
  std::string usage = run_tool({}).out;
  size_t banner_end = usage.find("\r\n");
  // Must stop the test: npos + 2 wraps round to 1, and the comparison below would then start at
  // the second character.
  ASSERT_NE(banner_end, std::string::npos);
  // Searching backwards from position 0 can match only there, so this is a test for a prefix. The
  // rest of the banner is left open.
  EXPECT_EQ(usage.rfind("tavrolin", 0), 0u) << "the banner names the tool";
  // Skips the banner's own line end. The "\r\n" that opens kUsageBody is the blank line after it.
  EXPECT_EQ(usage.substr(banner_end + 2), kUsageBody);
}

// Options are handled from left to right, and a bad one ends the run before missing arguments are
// noticed: "-q" alone is refused, where "-t" alone gives the usage. Messages repeat the value as
// typed. The value 4294967312 is 2^32 + 16, which would pass as a minimum of 16 if it were cut to
// 32 bits.
TEST_F(CommandLineTest, FlagsAndTheirRefusals) {
  for (const CommandCase& c : std::vector<CommandCase>{
           {"unknown flag", {"-x", "list.csv", "out.png", "a.png"}, "", "Unknown flag 'x'\r\n", 2},
           {"two minus signs", {"--", "list.csv"}, "", "Unknown flag '-'\r\n", 2},
           {"only the second character counts", {"-xt", "list.csv"}, "", "Unknown flag 'x'\r\n", 2},
           {"unknown flag alone", {"-q"}, "", "Unknown flag 'q'\r\n", 2},
           {"minimum of zero",
            {"-m", "0", "list.csv", "out.png", "a.png"},
            "",
            "Invalid minimum frame size 0\r\n",
            2},
           {"minimum above the largest image",
            {"-m", "8,16385", "list.csv"},
            "",
            "Invalid minimum frame size 8,16385\r\n",
            2},
           {"minimum beyond 32 bits",
            {"-m", "4294967312"},
            "",
            "Invalid minimum frame size 4294967312\r\n",
            2},
           {"negative minimum",
            {"-m", "-4,4", "list.csv"},
            "",
            "Invalid minimum frame size -4,4\r\n",
            2},
           {"forced palette unreadable",
            {"-f", "none.gpl", "list.csv"},
            "",
            "Unable to load forced palette none.gpl\r\n",
            2},
           {"replacement unreadable",
            {"-r", "none.png", "list.csv"},
            "",
            "Unable to load replacement palette none.png\r\n",
            2},
           {"variant unreadable",
            {"-p", "none.png", "list.csv"},
            "",
            "Unable to load variant palette none.png\r\n",
            2},
           {"option files load when met",
            {"-f", "none.gpl", "-x"},
            "",
            "Unable to load forced palette none.gpl\r\n",
            2},
           {"flags are checked in order", {"-x", "-f", "none.gpl"}, "", "Unknown flag 'x'\r\n", 2},
       }) {
    check(c);
  }
}

// The list is loaded before the inputs, so the absent a.png is not mentioned. A bad row yields two
// lines, the row's own complaint and then the general one, while a list with only comments yields
// just the general one.
TEST_F(CommandLineTest, AreaListFailures) {
  for (const CommandCase& c : std::vector<CommandCase>{
           {"missing list", {"none.csv", "out.png", "a.png"}, "", "Unable to load none.csv\r\n", 2},
           {"bad row",
            {"bad.csv", "out.png", "a.png"},
            "",
            "Line 2: unknown operator 'q'\r\nUnable to load bad.csv\r\n",
            2},
           {"no rows", {"empty.csv", "out.png", "a.png"}, "", "Unable to load empty.csv\r\n", 2},
       }) {
    check(c);
  }
}

TEST_F(CommandLineTest, SizeRulesBeforeAnyImageIsRead) {
  dir.write("wide.csv", "16385,8,0,0,0,0\n");
  // 16384 is the largest side allowed. At four bytes a pixel this square takes 2^30 bytes.
  dir.write("largest.csv", "16384,16384,0,0,0,0,1\n");
  // The one-pixel area at x = 536870911 makes the "big" image 536870912 pixels wide, and four
  // bytes for each come to exactly 2^31.
  dir.write("bigsecond.csv", "8,8,0,0,0,0,1\n1,1,0,0,536870911,0,0,,big\n");
  // One pixel less gives 536870911 * 4 = 2147483644 bytes, which passes. The limit of 16384 on a
  // side is thus not applied to a suffixed image.
  dir.write("okseco.csv", "8,8,0,0,0,0,1\n1,1,0,0,536870910,0,0,,big\n");
  // Serves as the sign that the size was accepted: inputs are counted only after the sizes are
  // checked, and these lists need two but get one.
  const std::string two = "Not enough input images, 2 required for this CSV\r\n";
  // 4294967304 is 2^32 + 8 and would look like a valid 8 in 32 bits. A zero in -s drops the whole
  // option, so the 99999 beside it is never judged. A calculated size of 8 is raised to a minimum
  // of 16, but a requested 8 is refused.
  for (const CommandCase& c : std::vector<CommandCase>{
           {"first image too wide", {"wide.csv", "out.png", "a.png"}, "", kNoDims, 2},
           {"largest first image passes", {"largest.csv", "out.png", "a.png"}, "", two, 2},
           {"requested size too high",
            {"-s", "8,16385", "list.csv", "out.png", "a.png"},
            "",
            kNoDims,
            2},
           {"requested size beyond 32 bits",
            {"-s", "4294967304,8", "list.csv", "out.png", "a.png"},
            "",
            kNoDims,
            2},
           {"zero in -s ignores it", {"-s", "0,99999", "two.csv", "out.png", "a.png"}, "", two, 2},
           {"one -s number gives both",
            {"-s", "16385", "two.csv", "out.png", "a.png"},
            "",
            kNoDims,
            2},
           {"requested size below the minimum",
            {"-m", "16", "-s", "8", "two.csv", "out.png", "a"},
            "",
            kNoDims,
            2},
           {"rounding lifts to the minimum",
            {"-m", "16", "two.csv", "out.png", "a.png"},
            "",
            two,
            2},
           {"negative requested size",
            {"-s", "8,-8", "two.csv", "out.png", "a.png"},
            "",
            kNoDims,
            2},
           {"second image of 2^31 bytes", {"bigsecond.csv", "out.png", "a.png"}, "", kNoDims, 2},
           {"second image just below 2^31 bytes", {"okseco.csv", "out.png", "a.png"}, "", two, 2},
       }) {
    check(c);
  }
}

// The number required is the highest input index plus one, so index 2 asks for three images.
TEST_F(CommandLineTest, InputCount) {
  dir.write("three.csv", "8,8,0,0,0,0,2\n");
  check({"two of three",
         {"three.csv", "out.png", "a.png", "b.png"},
         "",
         "Not enough input images, 3 required for this CSV\r\n",
         2});
  // This index is the largest signed 32-bit number. The count in the message is one more, so it
  // needs a wider or unsigned type to come out as 2147483648.
  dir.write("huge.csv", "8,8,0,0,0,0,2147483647\n");
  check({"largest input index",
         {"huge.csv", "out.png", "a.png"},
         "",
         "Not enough input images, 2147483648 required for this CSV\r\n",
         2});
}

// An input that fails does not stop the next from being tried: the second run names both files,
// though the list uses only the first. Standard output has one "\r\n" for each input before the
// line about out.png, and that line ends in a bare "\n".
TEST_F(CommandLineTest, EveryInputFailing) {
  check({"one unreadable input",
         {"list.csv", "out.png", "none.png"},
         "\r\n\rout.png... FAILED\n",
         "Unable to load none.png\r\n",
         2});
  check({"two unreadable inputs",
         {"list.csv", "out.png", "a.png", "b.png"},
         "\r\n\r\n\rout.png... FAILED\n",
         "Unable to load a.png\r\nUnable to load b.png\r\n",
         2});
  EXPECT_FALSE(file_exists(dir.path("out.png")));
}

}  // namespace
