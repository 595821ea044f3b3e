/*
 * Runs frames_read on small images written to a scratch folder and checks the frames, or the error
 * message, that come back. The fixture's input() writes a file and returns its entry, read()
 * passes a list of entries on and keeps the resulting set and message, and described() turns the
 * frames into lines of text that the tests compare with lists. The set and message belong to the
 * latest read, so a test copies out what it needs before reading again. Pixels are checked against
 * the source picture, usually through crop().
 */
#include "pack/frames/frames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/memory.h"
#include "support/image_fixtures.h"
#include "support/png_support.h"
#include "support/test_support.h"

namespace {

// A frame as one line: its name, its rectangle in the input, its placed box, and "=k" for a
// duplicate of frame k.
std::string describe(const Frame& f) {
  std::string text = f.name + " @" + std::to_string(f.source.x) + "," + std::to_string(f.source.y) +
                     " " + std::to_string(f.source.w) + "x" + std::to_string(f.source.h) + " box " +
                     std::to_string(f.box.x) + "," + std::to_string(f.box.y) + " " +
                     std::to_string(f.box.w) + "x" + std::to_string(f.box.h);
  // Frame 0 can be an original too, and a frame that repeats nothing holds -1, so the test is for
  // zero or more.
  if (f.duplicate_of >= 0) text += " =" + std::to_string(f.duplicate_of);
  return text;
}

// The bytes of the w x h box at (x, y) of `image`, row by row.
std::vector<uint8_t> crop(const Rgba& image, int x, int y, int w, int h) {
  // The box must lie within the image. Pixels take 4 bytes each: for the 2x1 box at (2, 1) of a
  // picture 4 wide, the copy starts at byte (1 * 4 + 2) * 4 = 24 and takes 8 bytes.
  std::vector<uint8_t> bytes;
  for (int row = y; row < y + h; ++row) {
    const auto start = image.pixels.begin() + (row * image.width + x) * 4;
    bytes.insert(bytes.end(), start, start + w * 4);
  }
  return bytes;
}

// A w x h picture whose every pixel is opaque and differs from the others (`seed` varies it).
Rgba distinct(int w, int h, uint32_t seed = 0) {
  // The first channel steps by 30 across and the second by 40 down, both fitting a byte up to 9x7.
  // The seed fills the third, so pictures of different seeds share no pixel and do not turn up as
  // duplicates of each other.
  Rgba image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.set(x, y, pack(uint32_t(x * 30), uint32_t(y * 40), seed, 255));
  return image;
}

// Colours of the GIF tests' global table, and the same colours decoded.
const std::vector<uint32_t> kGifColors = {pack(255, 0, 0, 0), pack(0, 255, 0, 0),
                                          pack(0, 0, 255, 0)};
// Entry 1 of the table as it looks once decoded: the alpha is 255, where the table's own entry has
// 0.
constexpr uint32_t kGreen = 0xff00ff00;

// Covers the canvas from its top left corner with a single colour index. Delay, disposal and
// transparent index keep their defaults; tests that need others set them on the result.
GifFrame full_frame(int w, int h, uint8_t index) {
  return GifFrame{0, 0, w, h, std::vector<uint8_t>(size_t(w) * h, index)};
}

// Options with a default grid and grids by path.
FrameOptions gridded(GridSize grid, std::vector<PathGrid> path_grids = {}) {
  // An empty GridSize leaves an input uncut. The order of path_grids matters, as the last entry
  // that matches an input decides.
  FrameOptions options;
  options.grid = grid;
  options.path_grids = std::move(path_grids);
  return options;
}

// Chooses only between dropping empty frames and keeping them whole; tests of
// EmptyFrames::kOnePixel set that option themselves.
FrameOptions trimming(bool trim, bool keep_empty, GridSize grid = {}) {
  FrameOptions options = gridded(grid);
  options.trim = trim;
  options.empty = keep_empty ? EmptyFrames::kWhole : EmptyFrames::kDropped;
  return options;
}

// Gives each test its own scratch folder and keeps the outcome of the latest read. Tests refer to
// inputs by the paths input() returns, since error messages and path grids are matched on those.
class FramesTest : public ::testing::Test {
 protected:
  // Writes `bytes` as the file `file` of the scratch folder; the input's name is `name`, or
  // the file name without its extension.
  InputFile input(const std::string& file, const std::string& bytes, std::string name = "") {
    // The file may be given with a folder, as in "sprites/a.png", which has to exist before the
    // write.
    std::filesystem::create_directories(std::filesystem::path(dir.path(file)).parent_path());
    // Only the last part of the path counts, so "in/105.png" is named "105" and two files in
    // different folders can clash.
    if (name.empty()) name = std::filesystem::path(file).stem().string();
    return InputFile{dir.write(file, bytes), name};
  }
  // How a read ended, as the cases tell them apart; `error` is its message.
  enum class FramesResult { kRead, kFailed, kNoMemory };
  // The message is stored for every outcome, so that a failed expectation can print it. Running
  // out of memory is kept apart from other failures because callers would otherwise see only that
  // the read did not succeed.
  FramesResult read(const std::vector<InputFile>& inputs, const FrameOptions& options = {}) {
    const Status status = frames_read(inputs, options, &set);
    error = status_message(status);
    if (status.ok()) return FramesResult::kRead;
    return status.kind == StatusKind::kNoMemory ? FramesResult::kNoMemory : FramesResult::kFailed;
  }
  std::vector<std::string> described() const {
    std::vector<std::string> lines;
    for (const Frame& frame : set.frames) lines.push_back(describe(frame));
    return lines;
  }
  // The pointer leads into `set` and does not outlast the next read; it is null when no frame has
  // the name.
  const Frame* frame_named(const std::string& name) const {
    for (const Frame& frame : set.frames)
      if (frame.name == name) return &frame;
    return nullptr;
  }

  TempDir dir;
  FrameSet set;
  std::string error;
};

// Two inputs carry comments and the earlier one, "first", must win. The second read has inputs
// without comments, which must clear the value left by the first read rather than keep it.
TEST_F(FramesTest, WholeInputsInOrderWithTheFirstComment) {
  // The seed keeps b's pixels apart from a's.
  const Rgba a = distinct(3, 2), b = distinct(2, 2, 7);
  const std::vector<InputFile> inputs = {
      input("a.png", png_file(a)),
      input("b.png", png_file(b, {ztxt_chunk("Comment", "first")})),
      input("c.bmp", bmp_file(distinct(1, 1))),
      input("d.png", png_file(distinct(1, 2), {ztxt_chunk("Comment", "second")})),
  };
  ASSERT_EQ(read(inputs), FramesResult::kRead) << error;
  EXPECT_EQ(described(),
            (std::vector<std::string>{"a @0,0 3x2 box 0,0 3x2", "b @0,0 2x2 box 0,0 2x2",
                                      "c @0,0 1x1 box 0,0 1x1", "d @0,0 1x2 box 0,0 1x2"}));
  EXPECT_EQ(set.frames[1].input, 1);
  EXPECT_EQ(set.frames[0].pixels, a.pixels);
  EXPECT_EQ(set.frames[1].pixels, b.pixels);
  EXPECT_EQ(set.comment, "first");
  ASSERT_EQ(read({inputs[0], inputs[2]}), FramesResult::kRead) << error;
  EXPECT_EQ(set.comment, std::nullopt);
}

TEST_F(FramesTest, GridsCutInReadingOrder) {
  const Rgba image = distinct(4, 2);
  const InputFile a = input("sprites/a.png", png_file(image));
  // This folder's name begins with the whole of "sprites", so a grid for that folder would reach b
  // if paths were compared letter by letter without regard to where a folder name ends.
  const InputFile b = input("spritesheet/b.png", png_file(distinct(4, 2, 9)));
  const std::string sprites = dir.path("sprites"), file = dir.path("sprites/a.png");
  struct Case {
    const char* what;
    FrameOptions options;
    std::vector<std::string> frames;
  };
  const std::vector<std::string> uncut_b = {"b @0,0 4x2 box 0,0 4x2"};
  // A 1x2 grid on the 4x2 picture gives four columns. b has no matching path grid and no default
  // one here, so it stays whole and its name gets no number.
  const std::vector<std::string> a_in_columns = {
      "a_0 @0,0 1x2 box 0,0 1x2", "a_1 @1,0 1x2 box 0,0 1x2", "a_2 @2,0 1x2 box 0,0 1x2",
      "a_3 @3,0 1x2 box 0,0 1x2", "b @0,0 4x2 box 0,0 4x2"};
  const std::vector<std::string> a_in_halves = {"a_0 @0,0 2x2 box 0,0 2x2",
                                                "a_1 @2,0 2x2 box 0,0 2x2", uncut_b[0]};
  // Cells are numbered from 0, left to right and then down: with 2x1 cells the second row of a 4x2
  // picture starts at a_2. The two "last match wins" cases hold the same pair of grids in opposite
  // order, so neither the file's grid nor the folder's wins by being more or less specific.
  for (const Case& c : std::vector<Case>{
           {"no grid", gridded({}), {"a @0,0 4x2 box 0,0 4x2", uncut_b[0]}},
           {"default grid",
            gridded({2, 1}),
            {"a_0 @0,0 2x1 box 0,0 2x1", "a_1 @2,0 2x1 box 0,0 2x1", "a_2 @0,1 2x1 box 0,0 2x1",
             "a_3 @2,1 2x1 box 0,0 2x1", "b_0 @0,0 2x1 box 0,0 2x1", "b_1 @2,0 2x1 box 0,0 2x1",
             "b_2 @0,1 2x1 box 0,0 2x1", "b_3 @2,1 2x1 box 0,0 2x1"}},
           {"one cell still adds its number",
            gridded({4, 2}),
            {"a_0 @0,0 4x2 box 0,0 4x2", "b_0 @0,0 4x2 box 0,0 4x2"}},
           {"folder grid, not for a folder whose name it starts", gridded({}, {{{2, 2}, sprites}}),
            a_in_halves},
           {"file grid over the default",
            gridded({4, 1}, {{{1, 2}, file}}),
            {a_in_columns[0], a_in_columns[1], a_in_columns[2], a_in_columns[3],
             "b_0 @0,0 4x1 box 0,0 4x1", "b_1 @0,1 4x1 box 0,0 4x1"}},
           {"last match wins: the file", gridded({}, {{{2, 2}, sprites + "/"}, {{1, 2}, file}}),
            a_in_columns},
           {"last match wins: the folder", gridded({}, {{{1, 2}, file}, {{2, 2}, sprites}}),
            a_in_halves},
           {"paths compared normalised",
            gridded({}, {{{2, 2}, dir.path("spritesheet/../sprites/./a.png")}}), a_in_halves},
       }) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(read({a, b}, c.options), FramesResult::kRead) << error;
    EXPECT_EQ(described(), c.frames);
  }
  ASSERT_EQ(read({a}, gridded({2, 1})), FramesResult::kRead);
  // Cell 3 of the 2x1 grid is the second cell of the second row, so its pixels begin at (2, 1) in
  // the picture.
  EXPECT_EQ(frame_named("a_3")->pixels, crop(image, 2, 1, 2, 1));
}

TEST_F(FramesTest, GridThatDoesNotDivideTheImage) {
  const InputFile image = input("a.png", png_file(distinct(4, 2)));
  // Two frames of 2x2 stacked would be 2x4, which the 2x4 grid below divides. The refusal shows
  // that a grid is measured against one GIF frame and not against the stack.
  const InputFile gif =
      input("g.gif", gif_file(2, 2, kGifColors, {full_frame(2, 2, 0), full_frame(2, 2, 1)}));
  struct Case {
    InputFile input;
    FrameOptions options;
    std::string error;
  };
  for (const Case& c : std::vector<Case>{
           {image, gridded({3, 2}), image.path + ": 4x2 is not a multiple of the grid 3x2"},
           {image, gridded({}, {{{4, 3}, image.path}}),
            image.path + ": 4x2 is not a multiple of the grid 4x3"},
           {image, gridded({8, 2}), image.path + ": 4x2 is not a multiple of the grid 8x2"},
           {gif, gridded({2, 4}), gif.path + ": 2x2 is not a multiple of the grid 2x4"},
       }) {
    EXPECT_EQ(read({c.input}, c.options), FramesResult::kFailed);
    EXPECT_EQ(error, c.error);
    // A failed read leaves no frames behind, not even part of a list.
    EXPECT_TRUE(set.frames.empty());
  }
}

// Frames of a GIF are treated as stacked downwards, so frame 2 of a GIF 2 high has its source at y
// = 4. The GIF frame's number comes before the cell's in a name, g_2_1 being cell 1 of frame 2. A
// GIF with a single frame gets no frame number, only a cell number if there is a grid.
TEST_F(FramesTest, AnimatedGifGivesAFramePerGifFrame) {
  const std::string three =
      gif_file(2, 2, kGifColors, {full_frame(2, 2, 0), full_frame(2, 2, 1), full_frame(2, 2, 2)});
  const InputFile g = input("g.gif", three);
  const InputFile one = input("one.gif", gif_file(2, 2, kGifColors, {full_frame(2, 2, 1)}));
  struct Case {
    InputFile input;
    GridSize grid;
    std::vector<std::string> frames;
  };
  // Every GIF frame here is one flat colour, so its two 1x2 halves are equal and the right one is
  // marked as a repeat of the left. The number after "=" is an index into the whole list: g_1_1
  // points at 2, which is g_1_0.
  for (const Case& c : std::vector<Case>{
           {g,
            {},
            {"g_0 @0,0 2x2 box 0,0 2x2", "g_1 @0,2 2x2 box 0,0 2x2", "g_2 @0,4 2x2 box 0,0 2x2"}},
           {g,
            {1, 2},
            {"g_0_0 @0,0 1x2 box 0,0 1x2", "g_0_1 @1,0 1x2 box 0,0 1x2 =0",
             "g_1_0 @0,2 1x2 box 0,0 1x2", "g_1_1 @1,2 1x2 box 0,0 1x2 =2",
             "g_2_0 @0,4 1x2 box 0,0 1x2", "g_2_1 @1,4 1x2 box 0,0 1x2 =4"}},
           {g,
            {2, 2},
            {"g_0_0 @0,0 2x2 box 0,0 2x2", "g_1_0 @0,2 2x2 box 0,0 2x2",
             "g_2_0 @0,4 2x2 box 0,0 2x2"}},
           {one, {}, {"one @0,0 2x2 box 0,0 2x2"}},
           {one, {2, 2}, {"one_0 @0,0 2x2 box 0,0 2x2"}},
           {one, {1, 2}, {"one_0 @0,0 1x2 box 0,0 1x2", "one_1 @1,0 1x2 box 0,0 1x2 =0"}},
       }) {
    ASSERT_EQ(read({c.input}, gridded(c.grid)), FramesResult::kRead) << error;
    EXPECT_EQ(described(), c.frames);
  }
  ASSERT_EQ(read({g}), FramesResult::kRead) << error;
  // The table's index 1 is green, which ties the second frame's pixels to its number as well as
  // its name.
  EXPECT_EQ(set.frames[1].pixels, Rgba(2, 2, kGreen).pixels);
}

// Only alpha decides whether a pixel shows: alpha 1 is enough, and colour under alpha 0 is not.
// Dropping an empty cell leaves a gap in the numbers, a_0 being followed by a_2, so a cell's name
// does not depend on what its neighbours hold.
TEST_F(FramesTest, EmptyFramesAndTrimming) {
  // Three 2 x 2 cells: one opaque pixel at 1,1; nothing visible (colour but alpha 0); one
  // pixel of alpha 1 at 0,0.
  Rgba image(6, 2, pack(9, 9, 9, 0));
  image.set(1, 1, pack(200, 0, 0, 255));
  image.set(4, 0, pack(0, 0, 200, 1));
  const InputFile a = input("a.png", png_file(image));
  // The hidden colour differs from the one in a.png. With equal colours the kept empty cells would
  // be repeats, and the expected lines would need a "=".
  const InputFile clear = input("clear.png", png_file(Rgba(2, 2, pack(1, 2, 3, 0))));
  struct Case {
    bool trim, keep_empty;
    std::vector<std::string> frames;
  };
  for (const Case& c : std::vector<Case>{
           {false, false, {"a_0 @0,0 2x2 box 0,0 2x2", "a_2 @4,0 2x2 box 0,0 2x2"}},
           {true, false, {"a_0 @0,0 2x2 box 1,1 1x1", "a_2 @4,0 2x2 box 0,0 1x1"}},
           {false,
            true,
            {"a_0 @0,0 2x2 box 0,0 2x2", "a_1 @2,0 2x2 box 0,0 2x2", "a_2 @4,0 2x2 box 0,0 2x2",
             "clear_0 @0,0 2x2 box 0,0 2x2"}},
           {true,
            true,
            {"a_0 @0,0 2x2 box 1,1 1x1", "a_1 @2,0 2x2 box 0,0 1x1", "a_2 @4,0 2x2 box 0,0 1x1",
             "clear_0 @0,0 2x2 box 0,0 1x1"}},
       }) {
    SCOPED_TRACE(testing::Message() << "trim " << c.trim << " keep_empty " << c.keep_empty);
    ASSERT_EQ(read({a, clear}, trimming(c.trim, c.keep_empty, {2, 2})), FramesResult::kRead)
        << error;
    EXPECT_EQ(described(), c.frames);
    for (const Frame& f : set.frames) {
      // The source's y is left out because the pictures are one cell high, so it is 0 throughout.
      // No frame here is a repeat, so each has pixels to compare.
      EXPECT_EQ(f.pixels, crop(f.input == 0 ? image : Rgba(2, 2, pack(1, 2, 3, 0)),
                               f.source.x + f.box.x, f.box.y, f.box.w, f.box.h))
          << f.name;
    }
  }
}

// With kOnePixel an empty frame shrinks to a 1x1 box even when nothing else is trimmed, while its
// source keeps the full size of the cell. Trimming with kWhole ends in the same list as trimming
// with kOnePixel.
TEST_F(FramesTest, EmptyFramesKeepTheirNamesAsTheirFirstPixel) {
  // Cells of 2 x 2: a shows at 1,1, nothing in a_1 (hidden colour 0), a_2 shows a faint pixel
  // at 0,0; a clear file; a GIF whose second frame clears the first away; a clear file of
  // another hidden colour. The empty frames of one hidden colour share one pixel, across
  // inputs, GIF frames and grids.
  Rgba image(6, 2);
  image.set(1, 1, pack(200, 0, 0, 255));
  image.set(4, 0, pack(0, 0, 200, 1));
  // The second GIF frame consists of one pixel in the colour index declared transparent, so it
  // draws nothing. Together with the first frame's disposal this leaves the second picture wholly
  // clear.
  GifFrame shown = full_frame(2, 2, 1), nothing = full_frame(1, 1, 2);
  shown.disposal = 2;  // back to the transparent background after it
  nothing.transparent = 2;
  const std::vector<InputFile> inputs = {
      input("a.png", png_file(image)),
      input("clear.png", png_file(Rgba(2, 2))),
      input("g.gif", gif_file(2, 2, kGifColors, {shown, nothing})),
      input("tinted.png", png_file(Rgba(4, 1, pack(1, 2, 3, 0)))),
  };
  // The clear cells of the first three inputs all point at a_1, index 1, the first of them. tinted
  // has another hidden colour, so tinted_0 at index 6 starts a group of its own and tinted_1
  // points there.
  const std::vector<std::string> trimmed = {
      "a_0 @0,0 2x2 box 1,1 1x1",      "a_1 @2,0 2x2 box 0,0 1x1",
      "a_2 @4,0 2x2 box 0,0 1x1",      "clear_0 @0,0 2x2 box 0,0 1x1 =1",
      "g_0_0 @0,0 2x2 box 0,0 2x2",    "g_1_0 @0,2 2x2 box 0,0 1x1 =1",
      "tinted_0 @0,0 2x1 box 0,0 1x1", "tinted_1 @2,0 2x1 box 0,0 1x1 =6"};
  // Only a_0 and a_2 are partly clear, so they alone differ without trimming; g_0_0 is filled to
  // its edges either way.
  std::vector<std::string> untrimmed = trimmed;
  untrimmed[0] = "a_0 @0,0 2x2 box 0,0 2x2";
  untrimmed[2] = "a_2 @4,0 2x2 box 0,0 2x2";
  struct Case {
    bool trim;
    EmptyFrames empty;
    std::vector<std::string> frames;
  };
  for (const Case& c : std::vector<Case>{
           {false, EmptyFrames::kOnePixel, untrimmed},
           {true, EmptyFrames::kOnePixel, trimmed},
           {true, EmptyFrames::kWhole, trimmed},
       }) {
    SCOPED_TRACE(testing::Message() << "trim " << c.trim << " empty " << int(c.empty));
    // The grids are given by path because the inputs need different ones: tinted.png is only 1
    // high and is cut into 2x1 cells.
    FrameOptions options = gridded({}, {{{2, 2}, inputs[0].path},
                                        {{2, 2}, inputs[1].path},
                                        {{2, 2}, inputs[2].path},
                                        {{2, 1}, inputs[3].path}});
    options.trim = c.trim;
    options.empty = c.empty;
    ASSERT_EQ(read(inputs, options), FramesResult::kRead) << error;
    EXPECT_EQ(described(), c.frames);
    // The first pixel, hidden colour and all: what tavrolin copies from the input when it
    // rebuilds the sheet from the area list.
    EXPECT_EQ(set.frames[1].pixels, std::vector<uint8_t>(4, 0));
    EXPECT_EQ(set.frames[6].pixels, (std::vector<uint8_t>{1, 2, 3, 0}));
  }
}

// GIF delays count hundredths of a second and durations milliseconds, so 250 becomes 2500. A delay
// of -1 ends as 0, just like a delay of 0, and so does a still picture. All cells of a GIF frame
// get its full duration, including a cell that repeats another, and a GIF of one frame keeps its
// delay.
TEST_F(FramesTest, GifDelaysBecomeTheDurationsOfTheirFramesCells) {
  GifFrame slow = full_frame(2, 2, 0), quick = full_frame(2, 2, 1), unmarked = full_frame(2, 2, 2);
  slow.delay = 250, quick.delay = 0, unmarked.delay = -1;
  const InputFile g = input("g.gif", gif_file(2, 2, kGifColors, {slow, quick, unmarked}));
  const InputFile one = input("one.gif", gif_file(2, 2, kGifColors, {slow}));
  const InputFile still = input("still.png", png_file(distinct(2, 2)));
  ASSERT_EQ(read({g, one, still}, gridded({}, {{{1, 2}, g.path}})), FramesResult::kRead) << error;
  std::vector<std::string> durations;
  for (const Frame& f : set.frames)
    durations.push_back(f.name + " " + std::to_string(f.duration_ms));
  EXPECT_EQ(durations, (std::vector<std::string>{"g_0_0 2500", "g_0_1 2500", "g_1_0 0", "g_1_1 0",
                                                 "g_2_0 0", "g_2_1 0", "one 2500", "still 0"}));
}

// The box runs from the least to the greatest x and y shown, both included: pixels at (1, 0) and
// (3, 2) give a width of 3 - 1 + 1 = 3. The third case shows the other diagonal of the same box,
// where no pixel sits at the box's own top left corner.
TEST_F(FramesTest, TrimBoxIsTheBoundsOfWhatShows) {
  struct Case {
    std::vector<std::pair<int, int>> shown;
    const char* box;
  };
  for (const Case& c : std::vector<Case>{
           {{{2, 1}}, "box 2,1 1x1"},
           {{{1, 0}, {3, 2}}, "box 1,0 3x3"},
           {{{3, 0}, {1, 2}}, "box 1,0 3x3"},
           {{{0, 3}, {4, 0}}, "box 0,0 5x4"},
           {{{4, 3}}, "box 4,3 1x1"},
           {{{0, 1}, {0, 2}}, "box 0,1 1x2"},
       }) {
    // The picture starts out wholly clear, and the pixels set below have alpha 128, so a half
    // transparent pixel counts as shown.
    Rgba image(5, 4);
    for (const auto& [x, y] : c.shown) image.set(x, y, pack(uint32_t(x * 50), uint32_t(y), 7, 128));
    ASSERT_EQ(read({input("t.png", png_file(image))}, trimming(true, false)), FramesResult::kRead)
        << error;
    ASSERT_EQ(set.frames.size(), 1u);
    const Frame& f = set.frames[0];
    EXPECT_EQ(describe(f), std::string("t @0,0 5x4 ") + c.box);
    EXPECT_EQ(f.pixels, crop(image, f.box.x, f.box.y, f.box.w, f.box.h)) << c.box;
  }
}

TEST_F(FramesTest, RepeatedPixelsPointAtTheirFirstFrame) {
  Rgba pair(2, 1), other(2, 1), upright(1, 2), padded(4, 3);
  pair.set(0, 0, pack(10, 20, 30, 255));
  pair.set(1, 0, pack(40, 50, 60, 255));
  other = pair;
  // One channel differs by 1, the smallest change there can be, and that must be enough to keep b
  // a frame of its own.
  other.set(1, 0, pack(40, 50, 61, 255));
  // d therefore checks that a repeat needs equal width and height as well as equal bytes.
  upright.pixels = pair.pixels;  // the same bytes in another shape
  padded.set(2, 1, pair.at(0, 0));
  padded.set(3, 1, pair.at(1, 0));
  const std::vector<InputFile> inputs = {
      input("a.png", png_file(pair)),   input("b.png", png_file(other)),
      input("c.png", png_file(pair)),   input("d.png", png_file(upright)),
      input("e.png", png_file(padded)), input("f.png", png_file(pair)),
  };
  ASSERT_EQ(read(inputs, trimming(true, false)), FramesResult::kRead) << error;
  // Each repeat points straight at frame 0: f names a and not c or e, which are repeats
  // themselves. e becomes one only because trimming cuts its 4x3 picture down to the pair at (2,
  // 1).
  EXPECT_EQ(described(),
            (std::vector<std::string>{"a @0,0 2x1 box 0,0 2x1", "b @0,0 2x1 box 0,0 2x1",
                                      "c @0,0 2x1 box 0,0 2x1 =0", "d @0,0 1x2 box 0,0 1x2",
                                      "e @0,0 4x3 box 2,1 2x1 =0", "f @0,0 2x1 box 0,0 2x1 =0"}));
  // A repeat gives up its pixels, so code that needs them must go to the frame it points at.
  EXPECT_TRUE(set.frames[2].pixels.empty());
  EXPECT_EQ(set.frames[0].pixels, pair.pixels);
  // Untrimmed, the padded picture is a frame of its own.
  ASSERT_EQ(read(inputs), FramesResult::kRead) << error;
  EXPECT_EQ(set.frames[4].duplicate_of, -1);
  // f still equals a untrimmed, so repeats are looked for whether or not trimming is on.
  EXPECT_EQ(set.frames[5].duplicate_of, 0);
}

TEST_F(FramesTest, FrameNamesMustBeUtf8WithoutControls) {
  const std::string png = png_file(distinct(1, 1));
  const char* const kNotUtf8 = ": the frame name is not valid UTF-8";
  const char* const kControl = ": the frame name holds a control character";
  // The name is a std::string so that the last case can hold a NUL byte, which a plain C string
  // would end at. U+FFFF passes, since it is well formed UTF-8 even though it is a noncharacter.
  struct Case {
    std::string name;
    const char* problem;  // null for a name that is fine
  };
  for (const Case& c : std::vector<Case>{
           {"caf\xc3\xa9", nullptr},
           {"sub/\xe6\x97\xa5\xe6\x9c\xac", nullptr},
           {"\xf0\x9f\x98\x80 smile~", nullptr},
           {"\xef\xbf\xbf", nullptr},
           {"bad\xff", kNotUtf8},
           {"\xc0\xaf", kNotUtf8},          // an overlong "/"
           {"\xe0\x80\xaf", kNotUtf8},      // another
           {"\xed\xa0\x80", kNotUtf8},      // a surrogate
           {"\xf4\x90\x80\x80", kNotUtf8},  // beyond U+10FFFF
           {"cut\xe2\x82", kNotUtf8},       // a sequence cut short
           {"\x80", kNotUtf8},
           {"tab\there", kControl},
           {"a\x01", kControl},
           {"del\x7f", kControl},
           {std::string("nul\0", 4), kControl},
       }) {
    // The name is given apart from the file, so the odd bytes never reach the file system.
    const InputFile file = input("x.png", png, c.name);
    const FramesResult result = read({file});
    if (!c.problem) {
      EXPECT_EQ(result, FramesResult::kRead) << error;
      ASSERT_EQ(set.frames.size(), 1u);
      EXPECT_EQ(set.frames[0].name, c.name);
    } else {
      EXPECT_EQ(result, FramesResult::kFailed) << c.name;
      EXPECT_EQ(error, file.path + c.problem);
    }
  }
}

// The message names both inputs in the order they were listed. Clashes are judged on the finished
// frame names, not the input names: a.png cut into 1x1 cells gives a_0 and a_1, and the second
// collides with the uncut input a_1.
TEST_F(FramesTest, TwoFramesOfOneNameFail) {
  const InputFile png = input("a.png", png_file(distinct(2, 1)));
  const InputFile gif = input("a.gif", gif_file(1, 1, kGifColors, {full_frame(1, 1, 0)}));
  const InputFile cut_name = input("a_1.png", png_file(distinct(1, 1, 3)));
  EXPECT_EQ(read({gif, png}), FramesResult::kFailed);
  EXPECT_EQ(error, gif.path + " and " + png.path + " both give the frame name \"a\"");
  EXPECT_TRUE(set.frames.empty());
  EXPECT_EQ(read({png, cut_name}, gridded({}, {{{1, 1}, png.path}})), FramesResult::kFailed);
  EXPECT_EQ(error, png.path + " and " + cut_name.path + " both give the frame name \"a_1\"");
  // A dropped empty frame takes no name; a kept one does.
  const InputFile clear = input("b.png", png_file(Rgba(1, 1, 0)), "a_1");
  FrameOptions dropping = gridded({1, 1});
  dropping.empty = EmptyFrames::kDropped;
  EXPECT_EQ(read({clear, cut_name}, dropping), FramesResult::kRead) << error;
  EXPECT_EQ(read({clear, cut_name}, gridded({1, 1})), FramesResult::kFailed);
  EXPECT_EQ(error, clear.path + " and " + cut_name.path + " both give the frame name \"a_1_0\"");
}

TEST_F(FramesTest, InputsThatCannotBeReadFailTheRun) {
  // A readable input stands first in every case, so the checks also show that its frames are
  // discarded when a later input fails.
  const InputFile good = input("good.png", png_file(distinct(1, 1)));
  const InputFile text = input("notes.png", "not an image");
  const InputFile empty = input("empty.png", "");
  // Built by hand, because input() would create the file.
  const InputFile missing{dir.path("missing.png"), "missing"};
  const InputFile folder{dir.root().string(), "folder"};
  struct Case {
    InputFile input;
    const char* reason;
  };
  for (const Case& c : std::vector<Case>{
           {text, ": not an image this program reads"},
           {empty, ": not an image this program reads"},
           {missing, ": No such file or directory"},
           {folder, ": Is a directory"},
       }) {
    EXPECT_EQ(read({good, c.input}), FramesResult::kFailed);
    EXPECT_EQ(error, c.input.path + c.reason);
    EXPECT_TRUE(set.frames.empty());
  }
}

// Inputs read side by side give the frames, repeats and comment of inputs read in turn, and
// the failure that reading in turn meets first: a name taken twice before an input that
// cannot be decoded, or the other way about.
TEST_F(FramesTest, ThreadsReadAsOneThreadDoes) {
  std::vector<InputFile> inputs;
  for (int i = 0; i < 40; ++i) {
    // The pictures at i = 3, 10, 17 and so on are blank and get dropped, so the number of frames
    // differs from the number of inputs. The others vary in width from 1 to 5.
    const Rgba image = i % 7 == 3 ? Rgba(3, 3, 0) : distinct(1 + i % 5, 2, uint32_t(i % 9));
    // Only inputs with i above 20 carry a comment, which makes c21 the first in list order. A
    // thread that finishes a later input sooner must not put its comment in instead.
    const std::vector<PngChunk> chunks = {ztxt_chunk("Comment", "c" + std::to_string(i))};
    inputs.push_back(input("in/" + std::to_string(100 + i) + ".png",
                           png_file(image, i > 20 ? chunks : std::vector<PngChunk>{})));
  }
  inputs.push_back(
      input("walk.gif", gif_file(2, 2, kGifColors, {full_frame(2, 2, 1), full_frame(2, 2, 2)})));
  // Takes the name that inputs[5], written as in/105.png, already has.
  const InputFile clash = input("again.png", png_file(distinct(1, 1)), "105");
  const InputFile broken = input("broken.png", "not an image");
  for (const bool trim : {false, true}) {
    FrameOptions options = trimming(trim, false);
    // This read, with the job count untouched, sets the lines and the comment that the runs with
    // 2, 3 and 16 jobs must reproduce.
    ASSERT_EQ(read(inputs, options), FramesResult::kRead) << error;
    const std::vector<std::string> one = described();
    const std::optional<std::string> comment = set.comment;
    EXPECT_EQ(comment, "c21");
    for (const int32_t jobs : {2, 3, 16}) {
      SCOPED_TRACE(jobs);
      options.jobs = jobs;
      ASSERT_EQ(read(inputs, options), FramesResult::kRead) << error;
      EXPECT_EQ(described(), one);
      EXPECT_EQ(set.comment, comment);
      std::vector<InputFile> failing = inputs;
      // The second insert pushes the first one along, so clash ends at 20 and broken at 31. The
      // name is thus taken twice before the unreadable input comes up, and the clash is what must
      // be reported, however early a thread finds the broken file.
      failing.insert(failing.begin() + 30, broken);
      failing.insert(failing.begin() + 20, clash);
      EXPECT_EQ(read(failing, options), FramesResult::kFailed);
      EXPECT_EQ(error, inputs[5].path + " and " + clash.path + " both give the frame name \"105\"");
      EXPECT_TRUE(set.frames.empty());
      failing = inputs;
      // The same two inputs with their places exchanged: broken is now at 20 and clash at 31, so
      // the unreadable file is the one to report.
      failing.insert(failing.begin() + 30, clash);
      failing.insert(failing.begin() + 20, broken);
      EXPECT_EQ(read(failing, options), FramesResult::kFailed);
      EXPECT_EQ(error, broken.path + ": not an image this program reads");
    }
  }
}

// The limit itself is still allowed: a 4x2 picture passes at 8 and fails at 7. A GIF counts the
// pixels of all its frames, 3 * 2 * 2 = 12, so it fails at 11; with one frame the message gives
// only the size.
TEST_F(FramesTest, InputsPastThePixelLimitAreRefused) {
  const InputFile png = input("a.png", png_file(distinct(4, 2)));
  const InputFile gif = input(
      "g.gif",
      gif_file(2, 2, kGifColors, {full_frame(2, 2, 0), full_frame(2, 2, 1), full_frame(2, 2, 2)}));
  const InputFile one = input("one.gif", gif_file(2, 2, kGifColors, {full_frame(2, 2, 1)}));
  struct Case {
    InputFile input;
    int64_t limit;
    std::string error;  // "" for a read
  };
  for (const Case& c : std::vector<Case>{
           {png, 7, ": its header declares 4x2 pixels, beyond the limit of 7 pixels"},
           {png, 8, ""},
           {gif, 11, ": its header declares 3 frames of 2x2 pixels, beyond the limit of 11 pixels"},
           {gif, 12, ""},
           {one, 3, ": its header declares 2x2 pixels, beyond the limit of 3 pixels"},
           {one, 4, ""},
       }) {
    SCOPED_TRACE(testing::Message() << c.input.path << " " << c.limit);
    FrameOptions options;
    options.max_input_pixels = c.limit;
    if (c.error.empty()) {
      EXPECT_EQ(read({c.input}, options), FramesResult::kRead) << error;
    } else {
      EXPECT_EQ(read({c.input}, options), FramesResult::kFailed);
      // The message closes with the option that sets the limit, and no expected text in the table
      // repeats it.
      EXPECT_EQ(error, c.input.path + c.error + " (--max-input-pixels)");
      EXPECT_TRUE(set.frames.empty());
    }
  }
}

TEST_F(FramesTest, RunningOutOfMemoryIsItsOwnFailure) {
  const InputFile image = input("a.png", png_file(distinct(8, 8), {ztxt_chunk("Comment", "x")}));
  int exhausted = 0;
  // Each round moves the point of failure one step further into the read, so different allocations
  // are hit in turn. A round that still reads everything is passed over.
  for (long fail_after = 0; fail_after < 12; ++fail_after) {
    SCOPED_TRACE(fail_after);
    mem_fail_after(fail_after);
    const FramesResult result = read({image});
    // Reset before anything is checked, so that the expectations and the next round's setup do not
    // run with a failure pending.
    mem_fail_after(-1);
    if (result == FramesResult::kRead) continue;
    EXPECT_EQ(result, FramesResult::kNoMemory);
    EXPECT_EQ(error, image.path + ": out of memory");
    ++exhausted;
  }
  // Without this the test would also pass if no round had ever run out of memory.
  EXPECT_GT(exhausted, 0);
}

}  // namespace
