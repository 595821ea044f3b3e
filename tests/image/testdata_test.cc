// The loader against real files that other programs made: the PNG suite (every colour type
// and depth, and its corrupt files) and a suite of animated GIFs. Skipped when the folder of
// real files is absent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/memory.h"
#include "image/gif_frames.h"
#include "image/image_loader.h"
#include "support/png_support.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Looks in `dir` itself, not in its subfolders, and throws when the folder does not exist.
// `extension` includes the dot.
std::vector<fs::path> files_in(const fs::path& dir, const std::string& extension) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == extension) files.push_back(entry.path());
  // A directory is listed in no particular order; sorting makes the files run, and fail, in the
  // same order each time.
  std::sort(files.begin(), files.end());
  return files;
}

// Decodes the file at `path`: its pixels (null when it does not decode) and size.
uint8_t* decode_path(const char* path, int32_t* width, int32_t* height) {
  // Must outlive the decoding, which reads from this string's memory.
  const std::string bytes = read_file(path);
  DecodedImage decoded;
  img_decode_file(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &decoded);
  // Callers want just the pixels, so the comment is freed here. The pixels pass to the caller, who
  // frees them with std::free.
  std::free(decoded.comment);
  *width = decoded.image.width;
  *height = decoded.image.height;
  return decoded.image.pixels;
}

// A skip in SetUp keeps gtest from running the test's body, so the tests use `root` without
// checking it again.
class RealFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testdata_dir();
    if (root.empty()) GTEST_SKIP() << "the real test files (../shared/testdata) are absent";
  }
  fs::path root;
  TempDir dir;
};

TEST_F(RealFilesTest, PngSuiteCopiesGiveTheReferencePixels) {
  std::vector<fs::path> files = files_in(root / "pngsuite/primary", ".png");
  // With no files the loop would pass without having checked anything.
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    std::string out = dir.path("out.png");
    ToolRun r = run_tool({"-t", "-e", "-", out, file.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    PngRead got = read_png(out);
    // The reference picture has the same file name in a sibling folder. Both files are read by the
    // same reader, so what is compared is pixels and not how the files are encoded.
    PngRead expected = read_png((root / "pngsuite/primary_check" / file.filename()).string());
    ASSERT_TRUE(got.ok);
    ASSERT_TRUE(expected.ok);
    EXPECT_TRUE(got.rgba == expected.rgba);
  }
}

// The decoder's own verdicts on the corrupt files: the error column of its reference results.
std::map<std::string, bool> corrupt_verdicts(const fs::path& csv) {
  std::map<std::string, bool> fails;
  std::ifstream in(csv);
  std::string line;
  while (std::getline(in, line)) {
    // rfind from position 0 can match nowhere but at the start, so this keeps the rows of the
    // corrupt folder and drops the heading and other folders.
    if (line.rfind("pngsuite/corrupt/", 0) != 0) continue;
    std::vector<std::string> fields;
    std::stringstream row(line);
    for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
    // The fifth field is the error: a row "pngsuite/corrupt/a.png,1,2,3,bad" gives a.png true, and
    // with nothing between the fourth and fifth commas it would give false. Rows with fewer than
    // five fields are left out.
    if (fields.size() >= 5) fails[fs::path(fields[0]).filename().string()] = !fields[4].empty();
  }
  return fails;
}

// Checks both directions, so the tool may be neither stricter nor laxer than the decoder: a
// refused file gives the message and exit status 2, an accepted one loads without a word on
// stderr.
TEST_F(RealFilesTest, CorruptPngsFailToLoadAsTheDecoderDecides) {
  std::map<std::string, bool> fails = corrupt_verdicts(root / "pngsuite/ref_results.csv");
  ASSERT_FALSE(fails.empty());
  dir.write("list.csv", "1,1,0,0,0,0\n");
  for (const auto& [name, should_fail] : fails) {
    SCOPED_TRACE(name);
    std::string file = (root / "pngsuite/corrupt" / name).string();
    ToolRun r = run_tool({"-e", dir.path("list.csv"), dir.path("out.png"), file});
    if (should_fail) {
      EXPECT_EQ(r.err, "Unable to load " + file + "\r\n");
      EXPECT_EQ(r.status, 2);
    } else {
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.status, 0);
    }
  }
}

// Asks no more than that the decoder returns pixels; their values are not compared. EXPECT lets
// the remaining files be tried after a failure, and std::free accepts the null pointer of a file
// that did not decode.
TEST_F(RealFilesTest, EveryPngOfTheSuiteLoads) {
  for (const char* folder : {"pngsuite/16bit", "pngsuite/iphone", "pngsuite/unused"}) {
    for (const fs::path& file : files_in(root / folder, ".png")) {
      SCOPED_TRACE(file.string());
      int32_t w = 0, h = 0;
      uint8_t* pixels = decode_path(file.c_str(), &w, &h);
      EXPECT_NE(pixels, nullptr);
      std::free(pixels);
    }
  }
}

TEST_F(RealFilesTest, PortableMapsLoadUnlessTheirSamplesAreWide) {
  for (const fs::path& file : files_in(root / "pngsuite/pbm", ".pgm")) {
    SCOPED_TRACE(file.string());
    int32_t w = 0, h = 0;
    uint8_t* pixels = decode_path(file.c_str(), &w, &h);
    // The file name tells the sample width: "16" in it means the loader must refuse the file, and
    // any other must decode.
    bool wide = file.filename().string().find("16") != std::string::npos;
    EXPECT_EQ(pixels == nullptr, wide);
    std::free(pixels);
  }
}

// The composed frames the suite expects for `gif`, in order.
std::vector<PngRead> expected_frames(const fs::path& gif) {
  // A still image has one picture, name.png; an animation has name-0.png, name-1.png and so on,
  // read up to the first number that is missing. With neither, the result is empty, which the
  // caller must check.
  std::vector<PngRead> frames;
  fs::path dir = gif.parent_path() / "frames";
  if (fs::exists(dir / (gif.stem().string() + ".png"))) {
    frames.push_back(read_png((dir / (gif.stem().string() + ".png")).string()));
  }
  for (int i = 0; fs::exists(dir / (gif.stem().string() + "-" + std::to_string(i) + ".png")); ++i) {
    frames.push_back(
        read_png((dir / (gif.stem().string() + "-" + std::to_string(i) + ".png")).string()));
  }
  return frames;
}

TEST_F(RealFilesTest, GifSuiteLoadsWithEveryFrameStacked) {
  std::vector<fs::path> files = files_in(root / "gif-suite/gifs", ".gif");
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    int32_t w = 0, h = 0;
    // Owned from here on, so that the `continue` and the returns inside the ASSERT macros free the
    // pixels too.
    HeapPtr<uint8_t> pixels(decode_path(file.c_str(), &w, &h));
    if (file.stem() == "animated_transparent_loop_frames_out_of_bounds") {
      EXPECT_EQ(pixels, nullptr);  // the decoder refuses frames outside the canvas
      continue;
    }
    ASSERT_NE(pixels, nullptr);
    std::vector<PngRead> frames = expected_frames(file);
    ASSERT_FALSE(frames.empty());
    const int fw = frames[0].width, fh = frames[0].height;
    ASSERT_EQ(w, fw);
    // Frames lie one below another: the width is that of one frame and the height is the sum of
    // them all.
    ASSERT_EQ(h, fh * int(frames.size()));
    // Where nothing is transparent, how to compose frames is not in doubt: every frame matches.
    if (file.stem().string().find("transparent") != std::string::npos) continue;
    for (size_t f = 0; f < frames.size(); ++f) {
      Rgba frame(fw, fh);
      // Full-width frames are contiguous in memory, so frame f starts at byte f * fw * fh * 4:
      // with frames of 2 x 3 pixels, frame 1 is bytes 24 to 47.
      std::copy(pixels.get() + f * fw * fh * 4, pixels.get() + (f + 1) * fw * fh * 4,
                frame.pixels.begin());
      EXPECT_TRUE(frame == frames[f].rgba) << "frame " << f;
    }
  }
}

// The suite's script gives its frames these delays (in hundredths), the still images none;
// every other animation of it shows each frame for 100.
TEST_F(RealFilesTest, GifSuiteDelaysAreTheOnesItsFramesWereMadeWith) {
  // Holds the exceptions alone. A file not listed is expected to have four frames of 100, so a new
  // file with other timing needs an entry here; a still image counts as one frame with delay 0.
  const std::map<std::string, std::vector<int32_t>> made = {
      {"animated_loop_variable_delay", {100, 100, 10, 100}},
      {"static_nontransparent", {0}},
      {"static_transparent", {0}},
  };
  std::vector<fs::path> files = files_in(root / "gif-suite/gifs", ".gif");
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::string bytes = read_file(file.string());
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto listed = made.find(file.stem().string());
    const std::vector<int32_t> delays =
        listed != made.end() ? listed->second : std::vector<int32_t>(4, 100);
    EXPECT_EQ(img_gif_frame_delays(data, bytes.size()), delays);
  }
}

}  // namespace
