/*
 * Compares the JSON that format_json_sheet and format_json_multi_atlas write with the exact text
 * expected, and checks what they report for input they refuse. Small builders make a sheet and its
 * options; sheet_file runs the writer and hands back the text. Each golden case starts from the
 * same one-frame sheet, changes the input and lists the edits that turn kBase into the text due,
 * so a case shows just what its input changes. Refusal tests fill the output with a marker first,
 * since a failed call must leave it as it was.
 */
#include "pack/formats/data_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A whole frame, and one trimmed to a 10 x 14 box that lies rotated; "walk" comes first so
// that any sorting of the frames shows.
DataFrame walk() {
  // The box is as large as the source, so the file must say "trimmed": false; the place keeps its
  // defaults, which come out as x 0, y 0 and not rotated.
  DataFrame frame;
  frame.name = "walk";
  frame.box.w = frame.source.w = 16;
  frame.box.h = frame.source.h = 24;
  return frame;
}

DataFrame idle() {
  DataFrame frame;
  frame.name = "idle";
  frame.place.x = 16;
  // The box cuts the 16 x 24 source on each side: 3 + 10 = 13 leaves 3 columns at the right, and 5
  // + 14 = 19 leaves 5 rows below. The frame is written as 10 x 14 although it is rotated: the
  // size is that before the turn.
  frame.box.w = 10;
  frame.box.h = 14;
  frame.place.rotated = true;
  frame.box.x = 3;
  frame.box.y = 5;
  frame.source.w = 16;
  frame.source.h = 24;
  return frame;
}

DataSheet hero(std::vector<DataFrame> frames) {
  DataSheet sheet;
  sheet.image = "hero.png";
  sheet.width = 64;
  sheet.height = 32;
  sheet.frames = std::move(frames);
  return sheet;
}

DataFileOptions options(FrameListing listing) {
  DataFileOptions options;
  options.listing = listing;
  options.version = "1.0";
  return options;
}

// EXPECT_TRUE rather than ASSERT_TRUE, because the ASSERT macros can only be used in functions
// that return void. After a failure the caller still gets whatever `out` holds, and its own
// comparison runs too.
std::string sheet_file(const DataSheet& sheet, const DataFileOptions& options) {
  std::string out;
  const Status status = format_json_sheet(sheet, options, &out);
  EXPECT_TRUE(status.ok()) << status.detail;
  return out;
}

// The file of one sheet holding idle(), listed by name: every golden case below is this text
// with the changes its input change makes.
const std::string kBase = R"({
  "frames": {
    "idle": {
      "frame": {
        "x": 16,
        "y": 0,
        "w": 10,
        "h": 14
      },
      "rotated": true,
      "trimmed": true,
      "spriteSourceSize": {
        "x": 3,
        "y": 5,
        "w": 10,
        "h": 14
      },
      "sourceSize": {
        "w": 16,
        "h": 24
      }
    }
  },
  "meta": {
    "app": "tavrolin-pack",
    "version": "1.0",
    "image": "hero.png",
    "format": "RGBA8888",
    "size": {
      "w": 64,
      "h": 32
    },
    "scale": "1"
  }
}
)";

// A change to the text: the bytes from `from` up to `until` (or `from` alone when `until` is
// empty) become `with`.
struct TextEdit {
  // `until` itself stays in the text, so it can mark the end of a stretch too long to quote;
  // `from` is taken where it first occurs.
  std::string from, until, with;
};

struct GoldenCase {
  const char* name;
  void (*change)(DataSheet* sheet, DataFileOptions* options);
  std::vector<TextEdit> edits;
};

// Edits run in order, each on the text the one before left. Indentation is part of each `from` and
// helps decide which line is found. A case with no edits expects kBase itself, which is how an
// option is shown to have no effect.
const std::vector<GoldenCase> kGoldenCases = {
    {"one frame, by name", [](DataSheet*, DataFileOptions*) {}, {}},
    {"frames keyed by name in the order given",
     [](DataSheet* sheet, DataFileOptions*) {
       sheet->frames = {walk(), idle()};
     },
     {{"    \"idle\": {\n", "", R"(    "walk": {
      "frame": {
        "x": 0,
        "y": 0,
        "w": 16,
        "h": 24
      },
      "rotated": false,
      "trimmed": false,
      "spriteSourceSize": {
        "x": 0,
        "y": 0,
        "w": 16,
        "h": 24
      },
      "sourceSize": {
        "w": 16,
        "h": 24
      }
    },
    "idle": {
)"}}},
    {"an array lists frames each with its filename",
     [](DataSheet*, DataFileOptions* options) { options->listing = FrameListing::kArray; },
     {{"  \"frames\": {\n    \"idle\": {\n", "",
       "  \"frames\": [\n    {\n      \"filename\": \"idle\",\n"},
      {"    }\n  },\n  \"meta\"", "", "    }\n  ],\n  \"meta\""}}},
    {"a palette and related packs end the meta",
     [](DataSheet* sheet, DataFileOptions* options) {
       // With no frames the object must close at once as {}. The first edit cuts from "frames" up
       // to the "meta" key, which stays because `until` is not replaced.
       sheet->frames.clear();
       sheet->palette = DataPalette{"../palettes/gb.hex", 2};
       options->related_packs = {"hero-1.json", "hero-2.json"};
     },
     {{"  \"frames\": {\n", "  \"meta\"", "  \"frames\": {},\n"},
      {"    \"scale\": \"1\"\n", "", R"(    "scale": "1",
    "palette": "../palettes/gb.hex",
    "bitDepth": 2,
    "related_multi_packs": [
      "hero-1.json",
      "hero-2.json"
    ]
)"}}},
    {"a pivot ends each frame as its pivot",
     [](DataSheet*, DataFileOptions* options) {
       // The whole number 1 must come out as 1.0. The edit finds the source's height, 24; the
       // frame and its box are 14 high, so they cannot match by mistake.
       options->pivot = FramePivot{0.5, 1};
     },
     {{"        \"h\": 24\n      }\n", "", R"(        "h": 24
      },
      "pivot": {
        "x": 0.5,
        "y": 1.0
      }
)"}}},
    {"an array frame also takes the pivot",
     [](DataSheet*, DataFileOptions* options) {
       options->listing = FrameListing::kArray;
       options->pivot = FramePivot{0.25, 0};
     },
     {{"  \"frames\": {\n    \"idle\": {\n", "",
       "  \"frames\": [\n    {\n      \"filename\": \"idle\",\n"},
      {"        \"h\": 24\n      }\n", "",
       "        \"h\": 24\n      },\n      \"pivot\": {\n        \"x\": 0.25,\n        \"y\": "
       "0.0\n      }\n"},
      {"    }\n  },\n  \"meta\"", "", "    }\n  ],\n  \"meta\""}}},
    {"the pixi form writes the pivot as the anchor",
     [](DataSheet*, DataFileOptions* options) {
       options->listing = FrameListing::kPixi;
       options->pivot = FramePivot{0.5, 0.5};
     },
     {{"        \"h\": 24\n      }\n", "",
       "        \"h\": 24\n      },\n      \"anchor\": {\n        \"x\": 0.5,\n        \"y\": "
       "0.5\n      }\n"}}},
    {"the pixi form's animations come between the frames and the meta",
     [](DataSheet*, DataFileOptions* options) {
       options->listing = FrameListing::kPixi;
       // The groups must stand in the order given, walk before run, and so must the frames in
       // each; sorted as text, run10 would come before run9.
       options->animations = {{"walk", {"walk_0", "walk_1"}}, {"run", {"run9", "run10"}}};
     },
     {{"  },\n  \"meta\"", "", R"(  },
  "animations": {
    "walk": [
      "walk_0",
      "walk_1"
    ],
    "run": [
      "run9",
      "run10"
    ]
  },
  "meta")"}}},
    {"the hash form writes no animations",
     [](DataSheet*, DataFileOptions* options) {
       options->animations = {{"walk", {"walk_0", "walk_1"}}};
     },
     {}},
    {"the pixi form without animations or pivot is the hash form",
     [](DataSheet*, DataFileOptions* options) { options->listing = FrameListing::kPixi; },
     {}},
    {"Aseprite's form keys by place, with each frame's duration and the tags",
     [](DataSheet* sheet, DataFileOptions* options) {
       // Here the key is the frame's place in the list, "0", and the name idle appears only as the
       // name of the tag, whose two zeros come out as "from" and "to".
       options->listing = FrameListing::kAseprite;
       sheet->frames[0].duration_ms = 70;
       options->tags = {{"idle", 0, 0}};
     },
     {{"    \"idle\": {\n", "", "    \"0\": {\n"},
      {"        \"h\": 24\n      }\n    }", "",
       "        \"h\": 24\n      },\n      \"duration\": 70\n    }"},
      {"    \"scale\": \"1\"\n", "", R"(    "scale": "1",
    "frameTags": [
      {
        "name": "idle",
        "from": 0,
        "to": 0,
        "direction": "forward"
      }
    ]
)"}}},
    {"Aseprite's form writes its tags when there are none, and no PixiJS animations",
     [](DataSheet*, DataFileOptions* options) {
       options->listing = FrameListing::kAseprite;
       // The frame keeps its default duration, which is still written, as 0, and an empty list of
       // tags is written as [].
       options->animations = {{"walk", {"walk_0", "walk_1"}}};
     },
     {{"    \"idle\": {\n", "", "    \"0\": {\n"},
      {"        \"h\": 24\n      }\n    }", "",
       "        \"h\": 24\n      },\n      \"duration\": 0\n    }"},
      {"    \"scale\": \"1\"\n", "", "    \"scale\": \"1\",\n    \"frameTags\": []\n"}}},
    {"the other forms write no durations or tags",
     [](DataSheet* sheet, DataFileOptions* options) {
       sheet->frames[0].duration_ms = 70;
       options->tags = {{"idle", 0, 0}};
     },
     {}},
    {"premultiplied sheets say so in meta",
     [](DataSheet*, DataFileOptions* options) { options->premultiplied = true; },
     {{"    \"scale\": \"1\"\n", "", "    \"scale\": \"1\",\n    \"premultiplied\": true\n"}}},
};

// `text` with `edit` made; a failure when its bytes are not there.
std::string edited(std::string text, const TextEdit& edit) {
  // Both searches run before either result is looked at. If `from` is missing, `at` is npos and
  // `end` may have wrapped round to a small number (npos + 5 is 4), so `at` has to be tested as
  // well as `end`. The text is then returned unedited.
  const size_t at = text.find(edit.from);
  const size_t end = edit.until.empty() ? at + edit.from.size() : text.find(edit.until, at);
  if (at == std::string::npos || end == std::string::npos) {
    ADD_FAILURE() << "not in the text: " << edit.from;
    return text;
  }
  return text.replace(at, end - at, edit.with);
}

TEST(DataFileTest, SheetFilesAgainstTheBaseText) {
  for (const GoldenCase& c : kGoldenCases) {
    SCOPED_TRACE(c.name);
    // Sheet and options are built anew for each case, so no change carries over to the next.
    DataSheet sheet = hero({idle()});
    DataFileOptions changed = options(FrameListing::kHash);
    c.change(&sheet, &changed);
    std::string expected = kBase;
    for (const TextEdit& edit : c.edits) expected = edited(expected, edit);
    EXPECT_EQ(sheet_file(sheet, changed), expected);
  }
}

// Unlike a single sheet's file, each texture has its own format, size, scale and palette, the
// scale is the number 1 and not the string "1", and the frames are an array with filenames. The
// meta holds just the app and the version.
TEST(DataFileTest, MultiAtlasListsEverySheetUnderTextures) {
  DataSheet second;
  second.image = "hero-1.png";
  second.width = second.height = 8;
  second.palette = DataPalette{"gb.hex", 8};
  DataFrame dust;
  dust.name = "dust";
  dust.box.w = dust.box.h = dust.source.w = dust.source.h = 8;
  second.frames = {dust};
  std::string out;
  const Status status = format_json_multi_atlas({hero({idle()}), second}, "1.0", &out);
  ASSERT_TRUE(status.ok()) << status.detail;
  EXPECT_EQ(out, R"({
  "textures": [
    {
      "image": "hero.png",
      "format": "RGBA8888",
      "size": {
        "w": 64,
        "h": 32
      },
      "scale": 1,
      "frames": [
        {
          "filename": "idle",
          "frame": {
            "x": 16,
            "y": 0,
            "w": 10,
            "h": 14
          },
          "rotated": true,
          "trimmed": true,
          "spriteSourceSize": {
            "x": 3,
            "y": 5,
            "w": 10,
            "h": 14
          },
          "sourceSize": {
            "w": 16,
            "h": 24
          }
        }
      ]
    },
    {
      "image": "hero-1.png",
      "format": "RGBA8888",
      "size": {
        "w": 8,
        "h": 8
      },
      "scale": 1,
      "palette": "gb.hex",
      "bitDepth": 8,
      "frames": [
        {
          "filename": "dust",
          "frame": {
            "x": 0,
            "y": 0,
            "w": 8,
            "h": 8
          },
          "rotated": false,
          "trimmed": false,
          "spriteSourceSize": {
            "x": 0,
            "y": 0,
            "w": 8,
            "h": 8
          },
          "sourceSize": {
            "w": 8,
            "h": 8
          }
        }
      ]
    }
  ],
  "meta": {
    "app": "tavrolin-pack",
    "version": "1.0"
  }
}
)");
}

struct EscapeCase {
  std::string name;
  std::string written;  // between the quotes of the key
};

const EscapeCase kEscapeCases[] = {
    {"say \"hi\"", R"(say \"hi\")"},
    {R"(back\slash)", R"(back\\slash)"},
    {"folder/file", "folder/file"},
    {"tab\there\nline", R"(tab\there\nline)"},
    {"bell\x01\x1f", R"(bell\u0001\u001f)"},
    {"h\xc3\xa9ros \xe2\x9c\x93 \xf0\x9f\x90\x89", "h\xc3\xa9ros \xe2\x9c\x93 \xf0\x9f\x90\x89"},
    {"del\x7f", "del\x7f"},
};

TEST(DataFileTest, NamesAreEscapedAsJsonAndUtf8IsKept) {
  for (const EscapeCase& c : kEscapeCases) {
    SCOPED_TRACE(c.written);
    DataFrame frame = walk();
    frame.name = c.name;
    DataSheet sheet = hero({frame});
    sheet.image = c.name;
    const std::string file = sheet_file(sheet, options(FrameListing::kHash));
    // The line break and four spaces before the quote tie each match to the start of a line, and
    // the text after the name ties it to the name's end.
    EXPECT_NE(file.find("\n    \"" + c.written + "\": {\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\n    \"image\": \"" + c.written + "\",\n"), std::string::npos) << file;
  }
}

// Why a data file is refused, and the detail that says so of `text`.
enum class DataFileProblem { kNotUtf8, kDuplicateName };
std::string refusal(DataFileProblem problem, const std::string& text) {
  return problem == DataFileProblem::kNotUtf8
             ? text + " is not UTF-8, which a JSON data file must be"
             : "two frames are named " + text;
}

struct FailureCase {
  const char* what;
  std::vector<std::string> names;  // the frames' names, in one sheet
  std::string image;
  std::string related_pack;
  DataFileProblem problem;
  std::string text;
};

// Where "ok" stands beside the bad string, the check has to go past a valid one. The two frames
// named a have b between them, so comparing neighbours alone would miss the repeat.
const FailureCase kFailureCases[] = {
    {"a stray continuation byte", {"a\x80"}, "hero.png", "", DataFileProblem::kNotUtf8, "a\x80"},
    {"a cut-off sequence", {"ok", "\xc3"}, "hero.png", "", DataFileProblem::kNotUtf8, "\xc3"},
    {"an overlong '/'", {"\xc0\xaf"}, "hero.png", "", DataFileProblem::kNotUtf8, "\xc0\xaf"},
    {"a surrogate", {"\xed\xa0\x80"}, "hero.png", "", DataFileProblem::kNotUtf8, "\xed\xa0\x80"},
    {"past U+10FFFF",
     {"\xf4\x90\x80\x80"},
     "hero.png",
     "",
     DataFileProblem::kNotUtf8,
     "\xf4\x90\x80\x80"},
    {"in the image's name", {"ok"}, "h\xffro.png", "", DataFileProblem::kNotUtf8, "h\xffro.png"},
    {"in a related pack", {"ok"}, "hero.png", "\xfe.json", DataFileProblem::kNotUtf8, "\xfe.json"},
    {"a name twice", {"a", "b", "a"}, "hero.png", "", DataFileProblem::kDuplicateName, "a"},
};

TEST(DataFileTest, TextThatJsonCannotHoldAndRepeatedNamesFail) {
  for (const FailureCase& c : kFailureCases) {
    SCOPED_TRACE(c.what);
    std::vector<DataFrame> frames;
    for (const std::string& name : c.names) {
      frames.push_back(walk());
      frames.back().name = name;
    }
    DataSheet sheet = hero(frames);
    sheet.image = c.image;
    // The array and Aseprite forms do not use the names as keys, yet a repeated name must be
    // refused there too, with the same detail.
    for (FrameListing listing :
         {FrameListing::kHash, FrameListing::kArray, FrameListing::kAseprite}) {
      DataFileOptions with_pack = options(listing);
      if (!c.related_pack.empty()) with_pack.related_packs = {c.related_pack};
      std::string out = "untouched";
      const Status status = format_json_sheet(sheet, with_pack, &out);
      EXPECT_EQ(status.kind, StatusKind::kBadInput);
      EXPECT_EQ(status.detail, refusal(c.problem, c.text));
      EXPECT_EQ(out, "untouched");
    }
  }
}

TEST(DataFileTest, ATagThatIsNotUtf8Fails) {
  DataFileOptions aseprite = options(FrameListing::kAseprite);
  // The literal is split after \xff because a hex escape takes in every hex digit that follows,
  // and the a of "alk" is one. The first tag is valid, so the second has to be reached.
  aseprite.tags = {{"ok", 0, 0},
                   {"w\xff"
                    "alk",
                    0, 0}};
  std::string out = "untouched";
  const Status status = format_json_sheet(hero({idle()}), aseprite, &out);
  EXPECT_EQ(status.kind, StatusKind::kBadInput);
  EXPECT_EQ(status.detail, refusal(DataFileProblem::kNotUtf8,
                                   "w\xff"
                                   "alk"));
  EXPECT_EQ(out, "untouched");
}

TEST(DataFileTest, APremultipliedMultiAtlasSaysSoInMeta) {
  std::string out;
  ASSERT_TRUE(format_json_multi_atlas({hero({idle()})}, "1.0", &out, {}, true).ok());
  const std::string meta =
      "  \"meta\": {\n    \"app\": \"tavrolin-pack\",\n    \"version\": \"1.0\",\n"
      "    \"premultiplied\": true\n  }\n}\n";
  // Taking the smaller size keeps the start from passing below zero: for 10 bytes of output it is
  // 10 - 10 = 0, so a short output fails the comparison instead of making substr throw.
  EXPECT_EQ(out.substr(out.size() - std::min(out.size(), meta.size())), meta) << out;
}

// The engine keeps the frames of every texture of a multi-atlas under one key.
TEST(DataFileTest, MultiAtlasFailsForANameInTwoSheets) {
  // Neither sheet repeats a name by itself; walk is in both, so the names must be compared across
  // the sheets of the atlas.
  DataSheet second = hero({walk()});
  second.image = "hero-1.png";
  std::string out = "untouched";
  const Status status = format_json_multi_atlas({hero({idle(), walk()}), second}, "1.0", &out);
  EXPECT_EQ(status.kind, StatusKind::kBadInput);
  EXPECT_EQ(status.detail, refusal(DataFileProblem::kDuplicateName, "walk"));
  EXPECT_EQ(out, "untouched");
}

}  // namespace
