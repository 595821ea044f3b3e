#include "pack/formats/aseprite_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Two sheets: on the first an animation whose frames come out of order, one with a delay of
// its own, and a trimmed frame in none; on the second one frame. The files in a folder of
// their own, so that the images are named relative to it.
// The first sheet's file: walk_0 (its own 70 ms) and walk_1 (1000 / 25 ms) under "walk", then
// idle, trimmed, under a tag of its own.
const char kFirstFile[] = R"({
  "frames": {
    "0": {
      "frame": {
        "x": 0,
        "y": 4,
        "w": 4,
        "h": 4
      },
      "rotated": false,
      "trimmed": false,
      "spriteSourceSize": {
        "x": 0,
        "y": 0,
        "w": 4,
        "h": 4
      },
      "sourceSize": {
        "w": 4,
        "h": 4
      },
      "duration": 70
    },
    "1": {
      "frame": {
        "x": 0,
        "y": 0,
        "w": 4,
        "h": 4
      },
      "rotated": false,
      "trimmed": false,
      "spriteSourceSize": {
        "x": 0,
        "y": 0,
        "w": 4,
        "h": 4
      },
      "sourceSize": {
        "w": 4,
        "h": 4
      },
      "duration": 40
    },
    "2": {
      "frame": {
        "x": 4,
        "y": 0,
        "w": 3,
        "h": 5
      },
      "rotated": false,
      "trimmed": true,
      "spriteSourceSize": {
        "x": 2,
        "y": 1,
        "w": 3,
        "h": 5
      },
      "sourceSize": {
        "w": 8,
        "h": 8
      },
      "duration": 40
    }
  },
  "meta": {
    "app": "tavrolin-pack",
    "version": "1.0",
    "image": "../hero.png",
    "format": "RGBA8888",
    "size": {
      "w": 8,
      "h": 8
    },
    "scale": "1",
    "frameTags": [
      {
        "name": "walk",
        "from": 0,
        "to": 1,
        "direction": "forward"
      },
      {
        "name": "idle",
        "from": 2,
        "to": 2,
        "direction": "forward"
      }
    ]
  }
}
)";

const char kSecondFile[] = R"({
  "frames": {
    "0": {
      "frame": {
        "x": 1,
        "y": 1,
        "w": 4,
        "h": 4
      },
      "rotated": false,
      "trimmed": false,
      "spriteSourceSize": {
        "x": 0,
        "y": 0,
        "w": 4,
        "h": 4
      },
      "sourceSize": {
        "w": 4,
        "h": 4
      },
      "duration": 40
    }
  },
  "meta": {
    "app": "tavrolin-pack",
    "version": "1.0",
    "image": "../hero-1.png",
    "format": "RGBA8888",
    "size": {
      "w": 6,
      "h": 6
    },
    "scale": "1",
    "frameTags": [
      {
        "name": "dust",
        "from": 0,
        "to": 0,
        "direction": "forward"
      }
    ]
  }
}
)";

class AsepriteFormatTest : public ::testing::Test {
 protected:
  AsepriteFormatTest() {
    add("walk_1", FramePlace{0, 0, 0, false});
    add("idle", FramePlace{0, 4, 0, false});
    frames.back().source = FrameRect{0, 0, 8, 8};
    frames.back().box = FrameRect{2, 1, 3, 5};
    add("walk_0", FramePlace{0, 0, 4, false});
    frames.back().duration_ms = 70;
    add("dust", FramePlace{1, 1, 1, false});
    sheets = {SheetSize{8, 8}, SheetSize{6, 6}};
  }

  void add(const std::string& name, FramePlace place) {
    Frame frame;
    frame.name = name;
    frame.box = frame.source = FrameRect{0, 0, 4, 4};
    frames.push_back(frame);
    places.push_back(place);
  }

  Status make() {
    const FormatInput input{.frames = frames,
                            .places = places,
                            .sheets = sheets,
                            .sheet_files = {"/out/hero.png", "/out/hero-1.png"},
                            .data_files = {"/out/data/hero.json", "/out/data/hero-1.json"},
                            .version = "1.0",
                            .form = DataForm::kAseprite,
                            .animations = animations,
                            .fps = 25,
                            .premultiplied = premultiplied};
    return format_aseprite(input, &files);
  }

  // The frame tags of file `f`, as "name from-to" lines.
  std::string tags(size_t f) const {
    std::string found;
    const std::string& text = files.at(f).bytes;
    for (size_t at = text.find("\"name\": \""); at != std::string::npos;
         at = text.find("\"name\": \"", at + 1)) {
      const size_t name = at + 9;
      const size_t from = text.find("\"from\": ", at) + 8;
      const size_t to = text.find("\"to\": ", at) + 6;
      found += text.substr(name, text.find('"', name) - name) + " " +
               text.substr(from, text.find(',', from) - from) + "-" +
               text.substr(to, text.find(',', to) - to) + "\n";
    }
    return found;
  }

  std::vector<Frame> frames;
  std::vector<FramePlace> places;
  std::vector<SheetSize> sheets;
  std::vector<FormatFile> files;
  bool animations = true;
  bool premultiplied = false;
};

TEST_F(AsepriteFormatTest, OneFilePerSheetKeyedByPlaceWithTheAnimationsFirst) {
  ASSERT_TRUE(make().ok());
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].name, "/out/data/hero.json");
  EXPECT_EQ(files[1].name, "/out/data/hero-1.json");
  EXPECT_EQ(files[0].bytes, kFirstFile);
  EXPECT_EQ(files[1].bytes, kSecondFile);
}

// Without animations every frame is a tag of its own, in the run's order.
TEST_F(AsepriteFormatTest, WithoutAnimationsEveryFrameIsATagOfItsOwn) {
  animations = false;
  ASSERT_TRUE(make().ok());
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(tags(0), "walk_1 0-0\nidle 1-1\nwalk_0 2-2\n");
  EXPECT_EQ(tags(1), "dust 0-0\n");
  EXPECT_NE(
      files[0].bytes.find("\"0\": {\n      \"frame\": {\n        \"x\": 0,\n        \"y\": 0,"),
      std::string::npos)
      << files[0].bytes;
}

// Tags of several animations, each of its frames in the numbers' order, and a frame of its
// own that sorts between them.
TEST_F(AsepriteFormatTest, AnimationsStandTogetherInTheOrderOfTheirFirstFrame) {
  add("run_1", FramePlace{0, 4, 4, false});
  add("run_0", FramePlace{0, 6, 6, false});
  add("a", FramePlace{0, 7, 7, false});
  ASSERT_TRUE(make().ok());
  EXPECT_EQ(tags(0), "walk 0-1\nrun 2-3\nidle 4-4\na 5-5\n");
}

TEST_F(AsepriteFormatTest, PremultipliedSheetsSaySoInEveryFile) {
  premultiplied = true;
  ASSERT_TRUE(make().ok());
  for (const FormatFile& file : files)
    EXPECT_NE(file.bytes.find("\"scale\": \"1\",\n    \"premultiplied\": true,\n    \"frameTags\""),
              std::string::npos)
        << file.bytes;
}

TEST_F(AsepriteFormatTest, NamesInTagsAreEscaped) {
  frames[1].name = "say \"hi\"";
  ASSERT_TRUE(make().ok());
  EXPECT_NE(files[0].bytes.find("\"name\": \"say \\\"hi\\\"\""), std::string::npos)
      << files[0].bytes;
}

// What cannot be written fails before any file is made, naming the first file, except a
// sheet's own fault, which names its file and keeps the files before it.
TEST_F(AsepriteFormatTest, Refusals) {
  const struct {
    const char* what;
    void (*change)(std::vector<Frame>* frames, std::vector<FramePlace>* places);
    std::string message;
    size_t kept;
  } cases[] = {
      {"an animation over two sheets",
       [](std::vector<Frame>*, std::vector<FramePlace>* places) { (*places)[2].sheet = 1; },
       "/out/data/hero.json: the animation walk has frames on two sheets, and an Aseprite "
       "file's tags reach its own sheet only: give a larger --max-size, or --no-animations",
       0},
      {"a frame named as an animation",
       [](std::vector<Frame>* frames, std::vector<FramePlace>*) { (*frames)[3].name = "walk"; },
       "/out/data/hero.json: walk names both a frame and an animation, which an Aseprite "
       "file's tags cannot tell apart",
       0},
      {"a name that is not UTF-8 on the second sheet",
       [](std::vector<Frame>* frames, std::vector<FramePlace>*) {
         (*frames)[3].name =
             "d\xff"
             "ust";
       },
       "/out/data/hero-1.json: d\xff"
       "ust is not UTF-8, which a JSON data file must be",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Frame> kept_frames = frames;
    const std::vector<FramePlace> kept_places = places;
    c.change(&frames, &places);
    files = {FormatFile{"stale", ""}};
    const Status status = make();
    EXPECT_EQ(status.kind, StatusKind::kBadInput);
    EXPECT_EQ(status_message(status), c.message);
    EXPECT_EQ(files.size(), c.kept);
    frames = kept_frames;
    places = kept_places;
  }
}

// Without animations the names that would clash are only frames.
TEST_F(AsepriteFormatTest, WithoutAnimationsNoAnimationIsRefused) {
  places[2].sheet = 1;
  frames[3].name = "walk";
  animations = false;
  ASSERT_TRUE(make().ok());
  EXPECT_EQ(tags(1), "walk_0 0-0\nwalk 1-1\n");
}

}  // namespace
