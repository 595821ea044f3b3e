#include "pack/frames/frame_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pack/frames/frame_duplicates.h"

namespace {

std::vector<InputFile> inputs_named(const std::vector<std::string>& names) {
  std::vector<InputFile> inputs;
  for (const std::string& name : names) inputs.push_back(InputFile{"spr/" + name + ".png", name});
  return inputs;
}

TEST(FrameRecords, AnInputIsTrustedOnlyWhenItsPathNameAndStampAreRecordedAndOlderThanTheList) {
  const int64_t list = 1000;
  const std::vector<InputRecord> recorded = {{"spr/a.png", "a", {10, 500}},
                                             {"spr/b.png", "b", {10, 1000}},
                                             {"spr/c.png", "c", {10, 999}},
                                             {"spr/d.png", "d", {10, 500}},
                                             {"spr/e.png", "old/e", {10, 500}}};
  const struct {
    std::string name;
    FileStamp now;
    int32_t trusted;
  } cases[] = {
      {"a", {10, 500}, 0},    // as recorded, long before the list
      {"b", {10, 1000}, -1},  // in the list's own tick
      {"c", {10, 999}, 2},    // just before it
      {"d", {11, 500}, -1},   // another size
      {"d", {10, 501}, -1},   // another time
      {"e", {10, 500}, -1},   // found from another folder, its frames named anew
      {"f", {10, 500}, -1},   // not recorded
      {"a", {-1, 0}, -1},     // cannot be stat'ed
  };
  for (const auto& c : cases) {
    const std::vector<int32_t> trusted =
        frames_trusted_inputs(inputs_named({c.name}), {c.now}, recorded, list);
    EXPECT_EQ(trusted, std::vector<int32_t>{c.trusted}) << c.name << " " << c.now.mtime_ns;
  }
}

// The records are matched by path wherever they stand: in the inputs' own order (a rerun with
// nothing changed), in another, with inputs come or gone, or (a list written by hand) with a
// path twice, its first record then taken (for an input named twice too).
TEST(FrameRecords, EachInputIsMatchedToTheFirstRecordOfItsPath) {
  const auto record = [](const std::string& name, int64_t size) {
    return InputRecord{"spr/" + name + ".png", name, {size, 5}};
  };
  const struct {
    std::vector<std::string> inputs;
    std::vector<InputRecord> recorded;
    std::vector<int32_t> trusted;
  } cases[] = {
      {{"a", "b", "c"}, {record("a", 1), record("b", 1), record("c", 1)}, {0, 1, 2}},
      {{"a", "b", "c"}, {record("c", 1), record("a", 1), record("b", 1)}, {1, 2, 0}},
      {{"a", "c"}, {record("a", 1), record("b", 1)}, {0, -1}},
      {{"a", "b"}, {record("a", 1), InputRecord{"spr2/b.png", "b", {1, 5}}}, {0, -1}},
      {{"a", "b"}, {record("a", 1), record("b", 1), record("c", 1)}, {0, 1}},
      {{"a", "b"}, {record("a", 1), record("a", 2)}, {0, -1}},
      {{"a", "b"}, {record("a", 2), record("a", 1), record("b", 1)}, {-1, 2}},
      {{"a", "a"}, {record("a", 1), record("a", 1)}, {0, 0}},
  };
  for (const auto& c : cases) {
    const std::vector<FileStamp> now(c.inputs.size(), FileStamp{1, 5});
    EXPECT_EQ(frames_trusted_inputs(inputs_named(c.inputs), now, c.recorded, 1000), c.trusted)
        << c.recorded.size() << " records, the first " << c.recorded[0].path;
  }
}

Frame decoded_frame(const std::string& name, int32_t input, uint8_t value) {
  Frame f;
  f.name = name, f.input = input;
  f.source = f.box = FrameRect{0, 0, 1, 1};
  f.pixels = {value, value, value, 255};
  return f;
}

// A frame set as frames_read makes it: the frames with their hashes.
FrameSet decoded_set(std::vector<Frame> frames) {
  FrameSet set;
  for (const Frame& f : frames) set.hashes.push_back(frames_box_hash_of(f));
  set.frames = std::move(frames);
  return set;
}

TEST(FrameRecords, MergedFramesKeepTheRunsOrderAndFindRepeatsAcrossRecordsAndDecoding) {
  const Frame same = decoded_frame("x", 0, 7);
  const PixelHash seven = frames_hash_box(1, 1, same.pixels.data(), same.pixels.size());
  // Input 0 recorded (its frame has seven's pixels), input 1 decoded with the same pixels and
  // another frame, input 2 recorded.
  const std::vector<FrameRecord> records = {
      {0, {0, 0, 1, 1}, {0, 0, 1, 1}, 0, seven, "a"},
      {5, {0, 0, 1, 1}, {0, 0, 1, 1}, 40, PixelHash{1, 2}, "c"},
  };
  const FrameSet decoded = decoded_set({decoded_frame("b_0", 0, 7), decoded_frame("b_1", 0, 9)});
  std::vector<Frame> frames;
  std::vector<PixelHash> hashes;
  ASSERT_TRUE(frames_merge({0, -1, 5}, records, decoded, &frames, &hashes));
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0].name, "a");
  EXPECT_EQ(frames[1].name, "b_0");
  EXPECT_EQ(frames[2].name, "b_1");
  EXPECT_EQ(frames[3].name, "c");
  EXPECT_EQ(frames[1].input, 1);
  EXPECT_EQ(frames[3].input, 2);
  EXPECT_EQ(frames[3].duration_ms, 40);
  // b_0 repeats a, which had no pixels: it has b_0's now.
  EXPECT_EQ(frames[1].duplicate_of, 0);
  EXPECT_EQ(frames[0].pixels, same.pixels);
  EXPECT_TRUE(frames[1].pixels.empty());
  EXPECT_EQ(frames[2].duplicate_of, -1);
  EXPECT_TRUE(hashes[0] == hashes[1]);
}

TEST(FrameRecords, TwoInputsGivingOneNameAreLeftToAFullRead) {
  const std::vector<FrameRecord> records = {{0, {0, 0, 1, 1}, {0, 0, 1, 1}, 0, {1, 1}, "a"}};
  const FrameSet decoded = decoded_set({decoded_frame("a", 0, 3)});
  std::vector<Frame> frames;
  std::vector<PixelHash> hashes;
  EXPECT_FALSE(frames_merge({0, -1}, records, decoded, &frames, &hashes));
}

TEST(FrameRecords, ARecordedInputGivenToTwoInputsGivesItsNamesToBoth) {
  // Both inputs then give the frame "a", which a full read would not: the merge is refused
  // rather than one of them left with a name taken by the other.
  const std::vector<FrameRecord> records = {{0, {0, 0, 1, 1}, {0, 0, 1, 1}, 0, {1, 1}, "a"}};
  std::vector<Frame> frames;
  std::vector<PixelHash> hashes;
  EXPECT_FALSE(frames_merge({0, 0}, records, FrameSet{}, &frames, &hashes));
}

TEST(FrameRecords, PixelsReadLaterMustHashAsRecorded) {
  const FrameSet first = decoded_set({decoded_frame("a", 0, 3)});
  std::vector<Frame> frames = first.frames;
  frames[0].pixels.clear();
  const std::vector<PixelHash>& hashes = first.hashes;
  FrameSet again = first;
  ASSERT_TRUE(frames_fill_pixels(again, {0}, hashes, &frames));
  EXPECT_EQ(frames[0].pixels, first.frames[0].pixels);
  frames[0].pixels.clear();
  const FrameSet changed = decoded_set({decoded_frame("a", 0, 4)});
  EXPECT_FALSE(frames_fill_pixels(changed, {0}, hashes, &frames));
}

}  // namespace
