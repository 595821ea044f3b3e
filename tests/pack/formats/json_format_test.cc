#include <gtest/gtest.h>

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
    const FormatInput input{frames,
                            places,
                            sheets,
                            {"/out/hero.png", "/out/hero-1.png"},
                            {"/out/data/hero.json", "/out/data/hero-1.json"},
                            "1.0",
                            "",
                            8,
                            false,
                            multi_atlas,
                            false,
                            true,
                            {}};
    return format_json(input, &files);
  }

  std::vector<Frame> frames;
  std::vector<FramePlace> places;
  std::vector<SheetSize> sheets;
  std::vector<FormatFile> files;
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
