#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pack/formats/format.h"

namespace {

// Two sheets, a frame on each; the files in a folder of their own.
class JsonFormatTest : public ::testing::Test {
 protected:
  JsonFormatTest() {
    frames.resize(2);
    frames[0].name = "walk";
    frames[1].name = "idle";
    for (Frame& f : frames) f.box = f.source = FrameRect{0, 0, 4, 4};
    places = {FramePlace{0, 1, 1, false}, FramePlace{1, 2, 2, true}};
    sheets = {SheetSize{8, 8}, SheetSize{8, 8}};
  }

  Status make(bool multi_atlas) {
    const FormatInput input{.frames = frames,
                            .places = places,
                            .sheets = sheets,
                            .sheet_files = {"/out/hero.png", "/out/hero-1.png"},
                            .data_files = {"/out/data/hero.json", "/out/data/hero-1.json"},
                            .version = "1.0",
                            .form = pixi ? DataForm::kPixi : DataForm::kJsonHash,
                            .multi_atlas = multi_atlas,
                            .pivot = pivot,
                            .premultiplied = premultiplied};
    return format_json(input, &files);
  }

  std::vector<Frame> frames;
  std::vector<FramePlace> places;
  std::vector<SheetSize> sheets;
  std::vector<FormatFile> files;
  bool pixi = false;
  std::optional<FramePivot> pivot;
  bool premultiplied = false;
};

TEST_F(JsonFormatTest, OneFilePerSheetEachNamingTheOthers) {
  ASSERT_TRUE(make(false).ok());
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].name, "/out/data/hero.json");
  EXPECT_EQ(files[1].name, "/out/data/hero-1.json");
  // The images as the data file's folder reaches them, each file's frame on its own sheet.
  EXPECT_NE(files[0].bytes.find("\"image\": \"../hero.png\""), std::string::npos);
  EXPECT_NE(files[1].bytes.find("\"image\": \"../hero-1.png\""), std::string::npos);
  EXPECT_NE(files[0].bytes.find("\"walk\""), std::string::npos);
  EXPECT_EQ(files[0].bytes.find("\"idle\""), std::string::npos);
  EXPECT_NE(files[1].bytes.find("\"idle\""), std::string::npos);
  EXPECT_NE(files[0].bytes.find("\"related_multi_packs\": [\n      \"hero-1.json\"\n    ]"),
            std::string::npos)
      << files[0].bytes;
}

TEST_F(JsonFormatTest, AMultiAtlasIsOneFileUnderTheFirstName) {
  ASSERT_TRUE(make(true).ok());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, "/out/data/hero.json");
  EXPECT_NE(files[0].bytes.find("\"textures\""), std::string::npos);
}

// PixiJS finds an animation's frames in the sheet whose file names it, so each file names
// the animations of its own frames; frames of one name on two sheets make two.
TEST_F(JsonFormatTest, ThePixiFormNamesEachSheetsOwnAnimations) {
  frames.resize(5);
  const char* names[] = {"walk_1", "walk_0", "walk_2", "walk_3", "idle"};
  for (size_t i = 0; i < frames.size(); ++i) {
    frames[i].name = names[i];
    frames[i].box = frames[i].source = FrameRect{0, 0, 4, 4};
  }
  places = {FramePlace{0, 0, 0, false}, FramePlace{0, 4, 0, false}, FramePlace{1, 0, 0, false},
            FramePlace{1, 4, 0, false}, FramePlace{1, 0, 4, false}};
  pixi = true;
  pivot = FramePivot{0.5, 0.5};
  ASSERT_TRUE(make(false).ok());
  ASSERT_EQ(files.size(), 2u);
  const std::string first =
      "\"animations\": {\n    \"walk\": [\n      \"walk_0\",\n      \"walk_1\"\n    ]\n  }";
  const std::string second =
      "\"animations\": {\n    \"walk\": [\n      \"walk_2\",\n      \"walk_3\"\n    ]\n  }";
  EXPECT_NE(files[0].bytes.find(first), std::string::npos) << files[0].bytes;
  EXPECT_NE(files[1].bytes.find(second), std::string::npos) << files[1].bytes;
  EXPECT_NE(files[1].bytes.find("\"anchor\""), std::string::npos);
  EXPECT_EQ(files[1].bytes.find("\"pivot\""), std::string::npos);
}

// Premultiplied sheets are said to be so in every file's meta, and nowhere otherwise.
TEST_F(JsonFormatTest, PremultipliedSheetsSaySoInEveryFile) {
  for (const bool multi_atlas : {false, true}) {
    for (const bool set : {false, true}) {
      SCOPED_TRACE(std::string(multi_atlas ? "multi-atlas" : "per sheet") + (set ? ", set" : ""));
      premultiplied = set;
      ASSERT_TRUE(make(multi_atlas).ok());
      for (const FormatFile& file : files) {
        const size_t meta = file.bytes.find("\"meta\"");
        const size_t said = file.bytes.find("\"premultiplied\": true");
        EXPECT_EQ(said != std::string::npos, set) << file.bytes;
        if (set) {
          EXPECT_GT(said, meta);
        }
      }
    }
  }
}

// The files before the one refused are made all the same: the writer writes them.
TEST_F(JsonFormatTest, ARefusedFileIsNamedAndTheOnesBeforeItKept) {
  frames[1].name = "id\xffle";
  const Status status = make(false);
  EXPECT_EQ(status.kind, StatusKind::kBadInput);
  EXPECT_EQ(status_message(status),
            "/out/data/hero-1.json: id\xffle is not UTF-8, which a JSON data file must be");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, "/out/data/hero.json");
}

}  // namespace
