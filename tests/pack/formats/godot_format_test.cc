/*
 * Checks the SpriteFrames resource that format_godot writes, as exact text for Godot 4 and Godot 3
 * and, for Godot 4, by parsing it and following its references. The fixture holds four frames on
 * two sheets; a test changes its fields first and then calls make() or made(), which build the
 * input from them at that moment and leave the result in `files`. sections_of and attribute are a
 * small reader for the format, used to check that ids are unique, that references name a resource
 * and that load_steps adds up.
 */
#include "pack/formats/godot_format.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// Two sheets: a trimmed frame and its duplicate on the first, an untrimmed one and one whose
// name needs escaping on the second.
class GodotFormatTest : public ::testing::Test {
 protected:
  GodotFormatTest() {
    frames.resize(4);
    frames[0].name = "walk_0";
    frames[0].source = {0, 0, 10, 12};
    frames[0].box = {2, 3, 5, 6};
    frames[1].name = "walk_1";
    frames[1].source = frames[1].box = {0, 0, 8, 8};
    frames[2].name = "walk_2";
    frames[2].source = frames[0].source;
    frames[2].box = frames[0].box;
    // The duplicate has the place of frame 0, and both must refer to one AtlasTexture: four frames
    // give three sub-resources.
    frames[2].duplicate_of = 0;
    frames[3].name = "say \"hi\"\\";
    frames[3].source = frames[3].box = {0, 0, 4, 4};
    places = {{0, 1, 1, false}, {1, 0, 0, false}, {0, 1, 1, false}, {1, 9, 0, false}};
    sheets = {{16, 16}, {16, 16}};
  }

  Status make(DataForm form) {
    // The data files lie in /out/data and the sheets in /out, so the texture paths have to come
    // out relative to the resource, as ../hero.png.
    const FormatInput input{.frames = frames,
                            .places = places,
                            .sheets = sheets,
                            .sheet_files = {"/out/hero.png", "/out/hero-1.png"},
                            .data_files = {"/out/data/hero.tres", "/out/data/hero-1.tres"},
                            .version = "1.0",
                            .form = form,
                            .animations = animations,
                            .fps = 10,
                            .premultiplied = premultiplied};
    return format_godot(input, &files);
  }

  std::string made(DataForm form) {
    const Status status = make(form);
    EXPECT_TRUE(status.ok()) << status.detail;
    // Two data files are named in the input, but one resource covers both sheets.
    EXPECT_EQ(files.size(), 1u);
    // EXPECT_EQ does not stop the test, so an empty list must not be indexed.
    return files.empty() ? "" : files[0].bytes;
  }

  std::vector<Frame> frames;
  std::vector<FramePlace> places;
  std::vector<SheetSize> sheets;
  std::vector<FormatFile> files;
  bool animations = true, premultiplied = false;
};

// load_steps is the two textures, the three AtlasTextures and the resource itself, 2 + 3 + 1 = 6.
// The trimmed frame's margin starts at its box's offset, 2, 3, and its size is what the source has
// beyond the box: 10 - 5 = 5 and 12 - 6 = 6. Untrimmed frames have no margin line.
const char kGodot4[] = R"([gd_resource type="SpriteFrames" load_steps=6 format=3]

[ext_resource type="Texture2D" path="../hero.png" id="1"]
[ext_resource type="Texture2D" path="../hero-1.png" id="2"]

[sub_resource type="AtlasTexture" id="AtlasTexture_1"]
atlas = ExtResource("1")
region = Rect2(1, 1, 5, 6)
margin = Rect2(2, 3, 5, 6)

[sub_resource type="AtlasTexture" id="AtlasTexture_2"]
atlas = ExtResource("2")
region = Rect2(0, 0, 8, 8)

[sub_resource type="AtlasTexture" id="AtlasTexture_3"]
atlas = ExtResource("2")
region = Rect2(9, 0, 4, 4)

[resource]
animations = [{
"frames": [{
"duration": 1.0,
"texture": SubResource("AtlasTexture_1")
}, {
"duration": 2.0,
"texture": SubResource("AtlasTexture_2")
}, {
"duration": 1.0,
"texture": SubResource("AtlasTexture_1")
}],
"loop": true,
"name": &"walk",
"speed": 20.0
}, {
"frames": [{
"duration": 1.0,
"texture": SubResource("AtlasTexture_3")
}],
"loop": true,
"name": &"say \"hi\"\\",
"speed": 10.0
}]
)";

const char kGodot3[] = R"([gd_resource type="SpriteFrames" load_steps=6 format=2]

[ext_resource path="../hero.png" type="Texture" id=1]
[ext_resource path="../hero-1.png" type="Texture" id=2]

[sub_resource type="AtlasTexture" id=1]
atlas = ExtResource( 1 )
region = Rect2( 1, 1, 5, 6 )
margin = Rect2( 2, 3, 5, 6 )

[sub_resource type="AtlasTexture" id=2]
atlas = ExtResource( 2 )
region = Rect2( 0, 0, 8, 8 )

[sub_resource type="AtlasTexture" id=3]
atlas = ExtResource( 2 )
region = Rect2( 9, 0, 4, 4 )

[resource]
animations = [ {
"frames": [ SubResource( 1 ), SubResource( 2 ), SubResource( 1 ) ],
"loop": true,
"name": "walk",
"speed": 15.0
}, {
"frames": [ SubResource( 3 ) ],
"loop": true,
"name": "say \"hi\"\\",
"speed": 10.0
} ]
)";

TEST_F(GodotFormatTest, TheBytesOfEachVersion) {
  // Delays of their own: 50, 100 and 50 ms.
  frames[0].duration_ms = frames[2].duration_ms = 50;
  // The delays have 50 ms as their common divisor, so Godot 4 gets speed 1000 / 50 = 20 with
  // durations 1, 2 and 1. Godot 3 gets a single speed: 3 frames in 200 ms are 15 a second. The
  // fourth frame has no delay of its own and plays at the fps of 10.
  frames[1].duration_ms = 100;
  EXPECT_EQ(made(DataForm::kGodot4), kGodot4);
  EXPECT_EQ(files[0].name, "/out/data/hero.tres");
  EXPECT_EQ(made(DataForm::kGodot3), kGodot3);
}

TEST_F(GodotFormatTest, WithoutAnimationsEveryFrameIsOne) {
  animations = false;
  const std::string text = made(DataForm::kGodot3);
  for (const char* name : {"\"walk_0\"", "\"walk_1\"", "\"walk_2\"", "\"say \\\"hi\\\"\\\\\""})
    EXPECT_NE(text.find(std::string("\"name\": ") + name), std::string::npos) << name;
  // The closing quote keeps this from matching walk_0 and the others.
  EXPECT_EQ(text.find("\"name\": \"walk\""), std::string::npos);
}

TEST_F(GodotFormatTest, PremultipliedColoursChangeNothingItCanHold) {
  const std::string plain = made(DataForm::kGodot4);
  premultiplied = true;
  EXPECT_EQ(made(DataForm::kGodot4), plain);
}

TEST_F(GodotFormatTest, RefusesWhatGodotCannotRead) {
  const struct {
    std::string name;
    std::string detail;
  } cases[] = {
      {"walk\xff", "walk\xff is not UTF-8, which a Godot resource must be"},
      {"walk",
       "walk is a frame's name and an animation's, which a SpriteFrames resource "
       "cannot hold twice: rename the frame or give --no-animations"},
  };
  for (const auto& c : cases) {
    // The plain name walk is refused because frames 0 to 2 already form a group of that name.
    frames[3].name = c.name;
    const Status status = make(DataForm::kGodot4);
    EXPECT_EQ(status.kind, StatusKind::kBadInput);
    EXPECT_EQ(status.path, "/out/data/hero.tres");
    EXPECT_EQ(status.detail, c.detail);
    EXPECT_TRUE(files.empty());
  }
}

// Godot 4's text read as its documentation describes it: a header tag, then tagged sections
// ("[ext_resource ...]", "[sub_resource ...]", "[resource]") each followed by "key = value"
// lines, a value running on until its brackets close.
struct Section {
  std::string tag;                            // the text between [ and ]
  std::map<std::string, std::string> values;  // key -> value text
};

// Relies on each line ending in a newline and on a tag coming before the first value.
std::vector<Section> sections_of(const std::string& text) {
  std::vector<Section> sections;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    if (line.empty()) {
      at = end + 1;
      continue;
    }
    if (line.front() == '[') {
      sections.push_back({line.substr(1, line.size() - 2), {}});
      at = end + 1;
      continue;
    }
    const size_t equals = line.find(" = ");
    size_t stop = at + equals + 3;
    int depth = 0;
    bool quoted = false;
    // Scans the whole text rather than `line`, as a value such as the animations list runs over
    // many lines. A newline ends it only outside quotes and brackets.
    for (; stop < text.size(); ++stop) {
      const char c = text[stop];
      if (quoted) {
        // Steps over the escaped byte as well, so that \" does not end the string; `c` is still
        // the backslash, which keeps `quoted` true.
        if (c == '\\') ++stop;
        quoted = c != '"';
      } else if (c == '"') {
        quoted = true;
      } else if (c == '[' || c == '{' || c == '(') {
        ++depth;
      } else if (c == ']' || c == '}' || c == ')') {
        --depth;
      } else if (c == '\n' && depth == 0) {
        break;
      }
    }
    sections.back().values[line.substr(0, equals)] =
        text.substr(at + equals + 3, stop - at - equals - 3);
    at = stop + 1;
  }
  return sections;
}

std::string attribute(const std::string& tag, const std::string& name) {
  std::smatch m;
  // The leading space keeps a name from matching the end of a longer one. A quoted value keeps its
  // quotes, which lets ids compare equal to the quoted ids in the references.
  const std::regex pattern(" " + name + "=(\"[^\"]*\"|[0-9]+)");
  return std::regex_search(tag, m, pattern) ? m[1].str() : "";
}

TEST_F(GodotFormatTest, Godot4TextParsesAndItsReferencesResolve) {
  frames[1].duration_ms = 100;  // walk: 100 ms for walk_1, 1000 / 10 for the others
  const std::vector<Section> sections = sections_of(made(DataForm::kGodot4));
  ASSERT_GE(sections.size(), 2u);
  EXPECT_EQ(sections[0].tag.rfind("gd_resource type=\"SpriteFrames\"", 0), 0u);
  EXPECT_EQ(attribute(sections[0].tag, "format"), "3");
  std::set<std::string> ext, sub;
  for (const Section& s : sections) {
    std::set<std::string>* ids = s.tag.rfind("ext_resource ", 0) == 0   ? &ext
                                 : s.tag.rfind("sub_resource ", 0) == 0 ? &sub
                                                                        : nullptr;
    if (ids) {
      // insert() reports false for an id already seen, so a repeated id fails.
      EXPECT_TRUE(ids->insert(attribute(s.tag, "id")).second) << s.tag;
    }
  }
  EXPECT_EQ(attribute(sections[0].tag, "load_steps"), std::to_string(ext.size() + sub.size() + 1));
  const std::regex reference("(Ext|Sub)Resource\\((\"[^\"]*\")\\)");
  size_t references = 0;
  for (const Section& s : sections) {
    for (const auto& [key, value] : s.values) {
      for (std::sregex_iterator m(value.begin(), value.end(), reference), e; m != e; ++m) {
        EXPECT_TRUE(((*m)[1] == "Ext" ? ext : sub).count((*m)[2].str())) << (*m)[0];
        ++references;
      }
    }
  }
  EXPECT_EQ(references, 3u + 4u);  // each AtlasTexture's atlas, each animation frame
  const Section& resource = sections.back();
  ASSERT_EQ(resource.tag, "resource");
  const std::string& list = resource.values.at("animations");
  // All three frames of walk last 100 ms, so that is the unit: speed 1000 / 100 = 10, and
  // durations of 1.
  EXPECT_NE(list.find("\"name\": &\"walk\",\n\"speed\": 10.0"), std::string::npos) << list;
  EXPECT_NE(list.find("\"duration\": 1.0,\n\"texture\": SubResource(\"AtlasTexture_2\")"),
            std::string::npos);
  // Every trimmed frame's margin gives back its untrimmed size.
  const Section& atlas = sections[3];
  // Section 3 is the first AtlasTexture: 0 is the header, 1 and 2 are the sheets' textures.
  EXPECT_EQ(atlas.values.at("region"), "Rect2(1, 1, 5, 6)");
  EXPECT_EQ(atlas.values.at("margin"), "Rect2(2, 3, 5, 6)");
}

}  // namespace
