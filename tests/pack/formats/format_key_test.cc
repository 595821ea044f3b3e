/*
 * Checks that format_input_key gives equal keys for equal input and a different key once a part of
 * the input changes. Given holds a complete input as plain values that a case can alter, and its
 * key() assembles the FormatInput and hashes it. The table test builds a fresh Given per case,
 * applies one change and compares the key with that of the unchanged input.
 */
#include "pack/formats/format_key.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// What a format is given, in parts a case can change.
struct Given {
  std::vector<Frame> frames;
  std::vector<FramePlace> places = {FramePlace{0, 1, 1, false}, FramePlace{0, 6, 1, true}};
  std::vector<SheetSize> sheets = {SheetSize{16, 8}};
  std::vector<std::string> sheet_files = {"out/s.png"};
  std::vector<std::string> data_files = {"out/s.json"};
  DataForm form = DataForm::kJsonHash;
  std::string exact_palette;
  int32_t bit_depth = 8;
  bool multi_atlas = false, animations = true, premultiplied = false;
  std::optional<FramePivot> pivot;
  int32_t fps = 10;
  std::string css_prefix;

  Given() {
    frames.resize(2);
    frames[0].name = "walk_0";
    frames[1].name = "walk_1";
    // The case that sets this input to 0 needs another value here to be a change.
    frames[1].input = 1;
    for (Frame& f : frames) f.source = FrameRect{0, 0, 4, 4}, f.box = FrameRect{1, 1, 2, 3};
  }

  PixelHash key() const {
    // Each field of Given has to be passed on here; one that is left out could not reach the key,
    // and its case below would fail. The version is fixed, as no case changes it.
    return format_input_key(FormatInput{.frames = frames,
                                        .places = places,
                                        .sheets = sheets,
                                        .sheet_files = sheet_files,
                                        .data_files = data_files,
                                        .version = "1.0",
                                        .form = form,
                                        .exact_palette = exact_palette,
                                        .bit_depth = bit_depth,
                                        .multi_atlas = multi_atlas,
                                        .animations = animations,
                                        .pivot = pivot,
                                        .fps = fps,
                                        .premultiplied = premultiplied,
                                        .css_prefix = css_prefix});
  }
};

TEST(FormatKey, TheSameInputHasTheSameKey) {
  // Two inputs built apart, with their vectors and strings in different memory: the key has to
  // come from the contents, not the addresses.
  EXPECT_TRUE(Given().key() == Given().key());
}

// Every part of the input that some format writes changes the key, so that a rerun never keeps
// a data file that the format would now write otherwise.
TEST(FormatKey, EveryPartAFormatReadsChangesTheKey) {
  // A case need not leave an input that fits together: one more frame gives three frames for two
  // places, and a place can point to sheet 1 where only sheet 0 exists. The key must be made all
  // the same.
  const struct {
    const char* what;
    std::function<void(Given*)> change;
  } cases[] = {
      {"a frame's name", [](Given* g) { g->frames[0].name = "walk_00"; }},
      {"names moved between frames",
       [](Given* g) {
         // Joined, the names read walk_0walk_1 both before and after, so a key over the bare bytes
         // would not change; the boundary between the names has to count too.
         g->frames[0].name = "walk_";
         g->frames[1].name = "0walk_1";
       }},
      {"a frame's input", [](Given* g) { g->frames[1].input = 0; }},
      {"a frame's source", [](Given* g) { g->frames[0].source.h = 5; }},
      {"a frame's box", [](Given* g) { g->frames[0].box.x = 0; }},
      {"a repeat", [](Given* g) { g->frames[1].duplicate_of = 0; }},
      {"a duration", [](Given* g) { g->frames[1].duration_ms = 120; }},
      {"a frame more", [](Given* g) { g->frames.push_back(g->frames[0]); }},
      {"a place", [](Given* g) { g->places[1].y = 2; }},
      {"a turn", [](Given* g) { g->places[1].rotated = false; }},
      {"a place's sheet", [](Given* g) { g->places[1].sheet = 1; }},
      {"a sheet's size", [](Given* g) { g->sheets[0].height = 16; }},
      {"a sheet's file", [](Given* g) { g->sheet_files[0] = "out/t.png"; }},
      {"a data file", [](Given* g) { g->data_files[0] = "out/t.json"; }},
      {"the form", [](Given* g) { g->form = DataForm::kJsonArray; }},
      {"the exact palette", [](Given* g) { g->exact_palette = "p.gpl"; }},
      {"the bit depth", [](Given* g) { g->bit_depth = 4; }},
      {"multi-atlas", [](Given* g) { g->multi_atlas = true; }},
      {"animations", [](Given* g) { g->animations = false; }},
      {"a pivot",
       [](Given* g) {
         // No pivot and a pivot at 0, 0 must give different keys, so whether there is one has to
         // count, not just its numbers.
         g->pivot = FramePivot{0, 0};
       }},
      {"the pivot's x",
       [](Given* g) {
         g->pivot = FramePivot{0.5, 0};
       }},
      {"the pivot's y",
       [](Given* g) {
         g->pivot = FramePivot{0, 0.5};
       }},
      {"the frame rate", [](Given* g) { g->fps = 12; }},
      {"premultiplied", [](Given* g) { g->premultiplied = true; }},
      {"the CSS prefix", [](Given* g) { g->css_prefix = "s-"; }},
  };
  const PixelHash base = Given().key();
  for (const auto& c : cases) {
    Given changed;
    c.change(&changed);
    EXPECT_FALSE(changed.key() == base) << c.what;
  }
}

}  // namespace
