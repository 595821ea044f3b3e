// tavrolin-pack on several threads: every file it writes and everything it prints are what it
// writes and prints on one, for a corpus of a few hundred sprites spread over several sheets
// (repeats, empty frames, an animated GIF, a comment) and a run of option sets.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/image_fixtures.h"
#include "support/png_support.h"
#include "support/seeded_random.h"
#include "support/test_support.h"

namespace {

const int kJobs[] = {2, 3, 8};

// A sprite of a few hundred colours: a shaded shape inside a transparent margin.
Rgba sprite(SeededRandom& random, int w, int h) {
  Rgba image(w, h);
  const int margin_x = random.below(w / 3 + 1), margin_y = random.below(h / 3 + 1);
  const uint32_t r = uint32_t(random.below(16) * 16), g = uint32_t(random.below(16) * 16);
  for (int y = margin_y; y < h - margin_y; ++y)
    for (int x = margin_x; x < w - margin_x; ++x)
      image.set(x, y, pack(r + uint32_t(x % 4), g, uint32_t(y * 4 % 256), 255 - uint32_t(x % 2)));
  return image;
}

// Writes the corpus into `folder` of `dir`: `count` sprites, two repeats of one, three empty
// frames (two of the same hidden colour), an animated GIF and a sprite with a comment.
void corpus(const TempDir& dir, const std::string& folder, int count, uint64_t seed) {
  const std::string stem = folder + "/" + folder + "-";
  std::filesystem::create_directories(dir.path(folder));
  SeededRandom random(seed);
  for (int i = 0; i < count; ++i) {
    const int w = 3 + random.below(46), h = 3 + random.below(46);
    dir.write(stem + std::to_string(i) + ".png", png_file(sprite(random, w, h)));
  }
  const std::string first = read_file(dir.path(stem + "0.png"));
  dir.write(stem + "twin-a.png", first);
  dir.write(stem + "twin-b.png", first);
  dir.write(stem + "empty-a.png", png_file(Rgba(6, 5, pack(9, 9, 9, 0))));
  dir.write(stem + "empty-b.png", png_file(Rgba(2, 8, pack(9, 9, 9, 0))));
  dir.write(stem + "empty-c.png", png_file(Rgba(4, 4, pack(1, 2, 3, 0))));
  dir.write(stem + "7.png", png_file(sprite(random, 12, 9), {ztxt_chunk("Comment", "jobs")}));
  std::vector<GifFrame> frames;
  for (int k = 0; k < 3; ++k) {
    GifFrame frame{0, 0, 10, 6, std::vector<uint8_t>(60, uint8_t(k + 1)), 0, -1, 5 * (k + 1)};
    frame.indexes[size_t(k * 7)] = 0;
    frames.push_back(frame);
  }
  dir.write(stem + "walk.gif", gif_file(10, 6, {0x000000, 0xff0000, 0x00ff00, 0x0000ff}, frames));
}

// Every file under `root`, by its path relative to it.
std::map<std::string, std::string> files_under(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    files[std::filesystem::relative(entry.path(), root).string()] = read_file(entry.path());
  }
  return files;
}

// What one run left: what it printed and returned, and every file of its folder.
struct Outcome {
  ToolRun run;
  std::map<std::string, std::string> files;
};

void expect_same(const Outcome& one, const Outcome& many) {
  EXPECT_EQ(many.run.status, one.run.status);
  EXPECT_EQ(many.run.out, one.run.out);
  EXPECT_EQ(many.run.err, one.run.err);
  ASSERT_EQ(many.files.size(), one.files.size());
  for (const auto& [name, bytes] : one.files) {
    const auto found = many.files.find(name);
    ASSERT_NE(found, many.files.end()) << name;
    EXPECT_TRUE(found->second == bytes) << name << " differs";
  }
}

class PackJobsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    inputs = new TempDir;
    corpus(*inputs, "art", 300, 22);
    corpus(*inputs, "more", 30, 23);
    std::filesystem::create_directories(inputs->path("bad"));
    for (int i = 0; i < 12; ++i) {
      Rgba image(5, 5, pack(uint32_t(i * 20), 40, 40, 255));
      inputs->write("bad/b" + std::to_string(i) + ".png", png_file(image));
    }
    inputs->write("bad/b3x.png", "not an image at all");
    inputs->write("bad/b8x.png", "nor this");
    inputs->write("gb.hex", "#00000000\n0f380f\n306230\n8bac0f\n8b1010\nf0f0f0\n");
    inputs->write("night.hex", "#00000000\n000030\n101060\n6060c0\n600000\n303030\n");
  }
  static void TearDownTestSuite() {
    delete inputs;
    inputs = nullptr;
  }

  // Runs tavrolin-pack with -j `jobs` and `args` in a folder of its own (the same name for
  // every run, so that the files name the same paths), after `before` when there is one.
  Outcome packed(int jobs, const std::vector<std::string>& args,
                 const std::vector<std::string>& before = {}) {
    const std::filesystem::path folder = inputs->path("run");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto with_jobs = [&](std::vector<std::string> words) {
      words.insert(words.begin(), {"-j", std::to_string(jobs)});
      return words;
    };
    if (!before.empty()) {
      const ToolRun first = run_pack(with_jobs(before), folder.string());
      EXPECT_EQ(first.status, 0) << first.err;
    }
    Outcome outcome;
    outcome.run = run_pack(with_jobs(args), folder.string());
    outcome.files = files_under(folder);
    return outcome;
  }

  // The run of `args` on one thread, then on each of kJobs, each compared with it.
  void expect_same_on_every_count(const std::vector<std::string>& args,
                                  const std::vector<std::string>& before = {}) {
    const Outcome one = packed(1, args, before);
    EXPECT_EQ(one.run.status, 0) << one.run.err;
    for (const int jobs : kJobs) {
      SCOPED_TRACE("-j " + std::to_string(jobs));
      expect_same(one, packed(jobs, args, before));
    }
  }

  static TempDir* inputs;
};

TempDir* PackJobsTest::inputs = nullptr;

std::vector<std::string> with(std::vector<std::string> args) {
  const std::vector<std::string> common = {"--sheet", "s.png",  "--max-size",
                                           "256",     "--list", "s.csv"};
  args.insert(args.begin(), common.begin(), common.end());
  args.push_back("../art");
  return args;
}

TEST_F(PackJobsTest, TheCorpusFillsSeveralSheets) {
  const Outcome one = packed(1, with({}));
  ASSERT_EQ(one.run.status, 0) << one.run.err;
  EXPECT_TRUE(one.files.count("s-3.png"));
}

TEST_F(PackJobsTest, EveryOptionSetGivesTheSameFilesAndMessages) {
  const std::vector<std::vector<std::string>> cases = {
      with({"--data", "s.json"}),
      with({"--quantize", "--data", "s.json"}),
      with({"--truecolor", "--premultiply", "--depfile", "s.d"}),
      with({"--trim", "--rotate", "--padding", "2", "--extrude", "1", "--bleed", "--data",
            "s.json"}),
      with({"--trim", "--skip-empty", "--data", "s.atlas", "--data", "s.plist", "--data", "s.css",
            "--format", "array", "--data", "a.json", "--data", "s.tres", "--multi-atlas"}),
      with({"--exact-palette", "../gb.hex", "--swap-index", "i.png", "--swap-lut", "lut.png",
            "--swap-palette", "../night.hex", "--data", "s.json"}),
  };
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    expect_same_on_every_count(args);
  }
  // The notes of the quantised sheets come sheet by sheet, in order.
  const std::string err = packed(8, cases[1]).run.err;
  const size_t first = err.find("s.png: "), second = err.find("s-1.png: ");
  EXPECT_NE(first, std::string::npos) << err;
  EXPECT_LT(first, second) << err;
}

TEST_F(PackJobsTest, ARerunOfTheListGivesTheSameFilesAndMessages) {
  std::vector<std::string> rerun = with({"--trim", "--data", "s.json"});
  rerun.push_back("../more");
  expect_same_on_every_count(rerun, with({"--trim", "--data", "s.json"}));
}

TEST_F(PackJobsTest, TheFirstFailingInputInOrderIsTheOneReported) {
  std::vector<std::string> args = with({});
  args.back() = "../bad";
  const Outcome one = packed(1, args);
  EXPECT_NE(one.run.status, 0);
  EXPECT_NE(one.run.err.find("b3x.png"), std::string::npos) << one.run.err;
  for (const int jobs : kJobs) {
    SCOPED_TRACE("-j " + std::to_string(jobs));
    expect_same(one, packed(jobs, args));
  }
}

}  // namespace
