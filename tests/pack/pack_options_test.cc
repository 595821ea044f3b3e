/*
 * Feeds command lines to the option parser and checks either the filled PackCommand or the exact
 * wording of the refusal. The tests go through one helper that folds the parser's status and its
 * chosen action into a single string, so success, help, version and errors are all compared the
 * same way. Several tests parse repeatedly into one PackCommand, and their expectations hold only
 * if each parse replaces what the former one left. The files named in the arguments are never
 * created, so parsing must succeed without opening them.
 */
#include "pack/pack_options.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

// Parses `args` (after the program's name); returns the error, or "" for a run.
std::string parse(std::vector<std::string> args, PackCommand* command) {
  // Must come before the pointers are taken below, since inserting moves the strings and would
  // leave the pointers dangling.
  args.insert(args.begin(), "tavrolin-pack");
  std::vector<char*> argv;
  // The pointers reach into this function's own copy of the arguments, which is writable and lives
  // until the return.
  for (std::string& a : args) argv.push_back(a.data());
  // Ends the array with a null pointer as main's argv does; the count passed on is that of the
  // strings alone.
  argv.push_back(nullptr);
  CommandAction action = CommandAction::kRun;
  const Status status = pack_parse_command(int(args.size()), argv.data(), command, &action);
  // An error takes precedence over the action, which is read only after a successful parse.
  if (!status.ok()) return status_message(status);
  switch (action) {
    case CommandAction::kRun:
      return "";
    case CommandAction::kHelp:
      return "help";
    case CommandAction::kVersion:
      return "version";
  }
  // Reached only by an action outside the three above; no expected string equals it, so such a
  // value fails the test.
  return "?";
}

TEST(PackOptions, ValuesAndInputsInAnyOrder) {
  PackCommand c;
  // Mixes "--name value" with "--name=value" and puts inputs before, between and after options;
  // the inputs must keep their relative order.
  ASSERT_EQ(parse({"sprites", "--sheet", "hero.png", "--padding", "2", "--max-size=1024x512",
                   "--grid", "32x16", "--grid", "8x8:walk/run.png", "--trim", "more.png", "-q"},
                  &c),
            "");
  EXPECT_EQ(c.inputs, (std::vector<std::string>{"sprites", "more.png"}));
  EXPECT_EQ(c.sheet, "hero.png");
  EXPECT_EQ(c.padding, 2);
  EXPECT_EQ(c.max_w, 1024);
  EXPECT_EQ(c.max_h, 512);
  ASSERT_EQ(c.grids.size(), 2u);
  // The second grid is "8x8:walk/run.png": the part after the colon becomes its path and the part
  // before it the size.
  EXPECT_EQ(c.grids[1].path, "walk/run.png");
  EXPECT_EQ(c.grids[1].w, 8);
  EXPECT_TRUE(c.trim);
  EXPECT_TRUE(c.quiet);
  // A single number sets both sides, so the height becomes 4096 instead of the earlier 512. After
  // "--" a word is an input even when it begins with dashes.
  ASSERT_EQ(parse({"--sheet", "a.png", "--max-size", "4096", "--", "--odd-name.png"}, &c), "");
  EXPECT_EQ(c.max_h, 4096);
  // Exactly one input: the two from the previous parse must be gone.
  EXPECT_EQ(c.inputs, std::vector<std::string>{"--odd-name.png"});
  ASSERT_EQ(parse({"--sheet", "a.png", "--exact-palette", "p.hex", "--transparent-index", "0",
                   "--bit-depth", "4", "--swap-lut", "lut.png", "--swap-palette", "night.hex",
                   "--swap-palette", "dawn.hex", "--strict-palette", "s"},
                  &c),
            "");
  EXPECT_EQ(c.exact_palette, "p.hex");
  EXPECT_EQ(c.transparent_index, 0);
  EXPECT_EQ(c.bit_depth, 4);
  EXPECT_TRUE(c.strict_palette);
  // A repeated --swap-palette adds to the list in the order given, where a repeated --jobs
  // replaces the value.
  EXPECT_EQ(c.swap_palettes, (std::vector<std::string>{"night.hex", "dawn.hex"}));
  ASSERT_EQ(parse({"--sheet", "a.png", "--quantize", "--premultiply", "s"}, &c), "");
  EXPECT_TRUE(c.quantize && c.premultiply && !c.bleed);
  ASSERT_EQ(parse({"--sheet", "a.png", "--bleed", "s"}, &c), "");
  // Also shows that quantize and premultiply, set by the parse before, are back to false.
  EXPECT_TRUE(c.bleed && !c.quantize && !c.premultiply);
}

TEST(PackOptions, JobsAndCompression) {
  PackCommand c;
  ASSERT_EQ(parse({"--sheet", "a.png", "s"}, &c), "");
  // Zero stands for no --jobs given. It cannot be confused with a typed value, as a typed 0 is
  // refused below.
  EXPECT_EQ(c.jobs, 0);
  EXPECT_EQ(c.compress, SheetCompression::kDefault);
  ASSERT_EQ(parse({"--sheet", "a.png", "-j", "3", "--compress", "fast", "s"}, &c), "");
  EXPECT_EQ(c.jobs, 3);
  EXPECT_EQ(c.compress, SheetCompression::kFast);
  // The short option takes its value joined on, and the later --jobs=1024 overrides it. 1024 is
  // itself the highest count accepted.
  ASSERT_EQ(parse({"--sheet", "a.png", "-j1", "--jobs=1024", "--compress=best", "s"}, &c), "");
  EXPECT_EQ(c.jobs, 1024);
  EXPECT_EQ(c.compress, SheetCompression::kBest);
  // Covers one step outside each end of the range, a word, and an empty value, which counts as a
  // bad value and not as a missing one.
  for (const std::string text : {"0", "1025", "x", ""}) {
    EXPECT_EQ(parse({"--sheet", "a.png", "--jobs", text, "s"}, &c),
              "--jobs: '" + text + "' is not a number from 1 to 1024");
  }
  EXPECT_EQ(parse({"--sheet", "a.png", "--compress", "zopfli", "s"}, &c),
            "--compress: 'zopfli' is not default, fast or best");
}

TEST(PackOptions, MaxInputPixels) {
  PackCommand c;
  ASSERT_EQ(parse({"--sheet", "a.png", "s"}, &c), "");
  // The default is 2^28, the same as 16384 x 16384.
  EXPECT_EQ(c.max_input_pixels, 268435456);
  // 4294967296 is 2^32, one more than 32 bits can hold, so a narrower field would fail here. The
  // last value, 2^40, is the upper limit itself.
  for (const auto& [text, value] :
       std::vector<std::pair<std::string, int64_t>>{{"1", 1},
                                                    {"4096", 4096},
                                                    {"4294967296", 4294967296},
                                                    {"1099511627776", 1099511627776}}) {
    ASSERT_EQ(parse({"--sheet", "a.png", "--max-input-pixels", text, "s"}, &c), "") << text;
    EXPECT_EQ(c.max_input_pixels, value);
  }
  // The twenty-digit number does not fit in 64 bits and must be refused like the others, not
  // wrapped into range. "12k" shows that digits followed by other text are no number.
  for (const std::string text : {"0", "-5", "1099511627777", "99999999999999999999", "12k", ""}) {
    EXPECT_EQ(parse({"--sheet", "a.png", "--max-input-pixels", text, "s"}, &c),
              "--max-input-pixels: '" + text + "' is not a number from 1 to 1099511627776");
  }
}

TEST(PackOptions, DataFileForms) {
  PackCommand c;
  ASSERT_EQ(parse({"--sheet", "a.png", "s"}, &c), "");
  EXPECT_TRUE(c.data.empty());
  EXPECT_TRUE(c.animations);
  EXPECT_FALSE(c.pivot.has_value());
  // A --format with no data file to apply to is accepted.
  ASSERT_EQ(parse({"--sheet", "a.png", "--format", "pixi", "--no-animations", "s"}, &c), "");
  EXPECT_FALSE(c.animations);
  using F = DataForm;
  // Each .json takes the last --format before it; one before any takes the first after it.
  const struct {
    std::vector<std::string> args;
    // The requests expected, in the order of their --data options.
    std::vector<DataRequest> data;
  } cases[] = {
      {{"--data", "a.json"}, {{"a.json", F::kJsonHash}}},
      {{"--data", "atlas", "--data", "a.txt"}, {{"atlas", F::kJsonHash}, {"a.txt", F::kJsonHash}}},
      {{"--data", "a.JSON", "--format", "array"}, {{"a.JSON", F::kJsonArray}}},
      {{"--format", "pixi", "--format", "array", "--data", "a.json"}, {{"a.json", F::kJsonArray}}},
      {{"--data", "a.json", "--format", "array", "--data", "b.json", "--format", "pixi", "--data",
        "c.json"},
       {{"a.json", F::kJsonArray}, {"b.json", F::kJsonArray}, {"c.json", F::kPixi}}},
      {{"--format", "pixi", "--data", "a.json", "--format", "hash", "--data", "b.json"},
       {{"a.json", F::kPixi}, {"b.json", F::kJsonHash}}},
  };
  // In the case with three files, a.json has no format before it and takes the first one after,
  // array; b.json takes array as the last before it; c.json comes after pixi and takes that.
  for (const auto& test : cases) {
    std::vector<std::string> args = {"--sheet", "a.png"};
    args.insert(args.end(), test.args.begin(), test.args.end());
    args.push_back("s");
    // args[3] labels the failure: it is the value of the case's first option, after "--sheet",
    // "a.png" and the option's name. Every case must therefore hold at least two words.
    ASSERT_EQ(parse(args, &c), "") << args[3];
    EXPECT_EQ(c.data, test.data) << args[3];
  }
}

TEST(PackOptions, Pivot) {
  // These fractions are exact in binary, so the doubles can be compared with plain equality.
  for (const auto& [text, x, y] : std::vector<std::tuple<std::string, double, double>>{
           {"0.5,1", 0.5, 1}, {"0,0", 0, 0}, {"1,0.25", 1, 0.25}, {"0.125,0.0", 0.125, 0}}) {
    PackCommand c;
    ASSERT_EQ(parse({"--sheet", "a.png", "--pivot", text, "s"}, &c), "") << text;
    ASSERT_TRUE(c.pivot.has_value());
    EXPECT_EQ(c.pivot->x, x) << text;
    EXPECT_EQ(c.pivot->y, y) << text;
  }
  // The form is stricter than the range: "-0" and "1e-1" are values between 0 and 1, yet signs and
  // exponents are refused, and a dot needs digits on both sides.
  for (const std::string text : {"0.5", "0.5,", ",0.5", "1.5,0", "0,-0", "-0.5,0", ".5,0", "0.,0",
                                 "0.5,0.5,0", "1e-1,0", "0.5;0.5", "inf,0", ""}) {
    PackCommand c;
    EXPECT_EQ(parse({"--sheet", "a.png", "--pivot", text, "s"}, &c),
              "--pivot: '" + text + "' is not X,Y with each a number from 0 to 1");
  }
}

TEST(PackOptions, Refusals) {
  const struct {
    std::vector<std::string> args;
    // The whole text expected from parse, which for the two cases without an error is "help" or
    // "version".
    std::string error;
  } cases[] = {
      {{"--sheet", "a.png", "--padding", "x", "s"},
       "--padding: 'x' is not a number from 0 to 1024"},
      {{"--sheet", "a.png", "--border", "-1", "s"},
       "--border: '-1' is not a number from 0 to 1024"},
      {{"--sheet", "a.png", "--max-size", "16385", "s"},
       "--max-size: '16385' is not a size N or WxH from 1 to 16384"},
      {{"--sheet", "a.png", "--grid", "0x8", "s"},
       "--grid: '0x8' is not WxH or WxH:PATH with sizes from 1 to 16384"},
      {{"--sheet", "a.png", "--grid", "8x8:", "s"},
       "--grid: '8x8:' is not WxH or WxH:PATH with sizes from 1 to 16384"},
      {{"--sheet", "a.png", "--format", "xml", "s"},
       "--format: 'xml' is not hash, array, pixi or aseprite"},
      {{"--sheet", "a.png", "--frobnicate", "s"}, "unknown option '--frobnicate' (see --help)"},
      {{"--sheet", "a.png", "-x", "s"}, "unknown option '-x' (see --help)"},
      {{"s", "--sheet"}, "--sheet: needs a value"},
      {{"s"}, "no --sheet given: name the first sheet to write (see --help)"},
      {{"--sheet", "a.png"}, "no input given: name sprite files or folders (see --help)"},
      {{"--sheet", "a.png", "--bit-depth", "3", "s"}, "--bit-depth: '3' is not 1, 2, 4 or 8"},
      {{"--sheet", "a.png", "--bit-depth", "16", "s"}, "--bit-depth: '16' is not 1, 2, 4 or 8"},
      {{"--sheet", "a.png", "--transparent-index", "256", "s"},
       "--transparent-index: '256' is not a number from 0 to 255"},
      {{"--sheet", "a.png", "--exact-palette", "p.hex", "--palette", "q.hex", "s"},
       "--exact-palette and --palette cannot be used together: give one palette"},
      {{"--sheet", "a.png", "--exact-palette", "p.hex", "--truecolor", "s"},
       "--exact-palette makes indexed sheets and --truecolor RGBA ones: give one"},
      {{"--sheet", "a.png", "--exact-palette", "p.hex", "--swap-palette", "q.hex", "s"},
       "--swap-palette needs --swap-lut, the image its rows go into"},
      {{"--sheet", "a.png", "--quantize", "--truecolor", "s"},
       "--quantize makes indexed sheets and --truecolor RGBA ones: give one"},
      {{"--sheet", "a.png", "--bleed", "--premultiply", "s"},
       "--premultiply turns the colours --bleed gives transparent pixels back to black: give "
       "one (premultiplied sheets need no bleeding)"},
      {{"--sheet", "a.png", "--exact-palette", "p.hex", "--quantize", "s"},
       "--exact-palette and --quantize cannot be used together: give one palette"},
      {{"--sheet", "a.png", "--exact-palette", "p.hex", "--premultiply", "s"},
       "--exact-palette and --premultiply cannot be used together: premultiplied colours would "
       "no longer be the palette's entries"},
      {{"--sheet", "a.png", "--exact-palette", "p.hex", "--bleed", "s"},
       "--exact-palette and --bleed cannot be used together: every transparent pixel takes the "
       "palette's transparent entry"},
      {{"--sheet", "a.png", "--strict-palette", "s"}, "--strict-palette needs --exact-palette"},
      {{"--sheet", "a.png", "--bit-depth", "4", "s"}, "--bit-depth needs --exact-palette"},
      {{"--sheet", "a.png", "--swap-lut", "l.png", "s"}, "--swap-lut needs --exact-palette"},
      {{"--help", "--padding", "x"}, "help"},
      {{"-V"}, "version"},
      {{"--sheet", "a.png", "--format", "pixi", "--data", "a.json", "--multi-atlas", "s"},
       "--format pixi writes one data file per sheet and --multi-atlas one for all: give one"},
      {{"--sheet", "a.png", "--skip-empty", "--keep-empty", "s"},
       "--keep-empty and --skip-empty cannot be used together: give one"},
  };
  // Most range cases sit just past a limit, such as 16385 against 16384 or 256 against 255. The
  // "-1" after --border must be read as its value, not as an unknown option, and --help must win
  // although a bad --padding follows it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    // A fresh command for each case, so nothing set by an earlier one can affect which rule is
    // reported.
    PackCommand command;
    EXPECT_EQ(parse(c.args, &command), c.error);
  }
}

}  // namespace
