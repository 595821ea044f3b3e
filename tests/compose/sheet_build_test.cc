#include "compose/sheet_build.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/memory.h"
#include "support/png_support.h"

namespace {

TEST(SheetColorPasses, TheVariantImageOnlyAbove8By16) {
  const Palette none{};
  Palette forced{};
  forced.colors[forced.count++] = pack(1, 2, 3, 255);
  uint8_t pixel[4] = {};
  const Image rows{pixel, 1, 2}, variant{pixel, 8, 16}, empty{};
  struct Case {
    int32_t width, height;
    bool variant;
  };
  for (const Case& c : {Case{9, 17, true}, Case{8, 17, false}, Case{9, 16, false},
                        Case{8, 16, false}, Case{1000, 1000, true}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const ColorPasses passes =
        compose_color_passes(SheetColors{&forced, &rows, &variant}, c.width, c.height);
    EXPECT_EQ(passes.forced, &forced);
    EXPECT_EQ(passes.replacement, &rows);
    EXPECT_EQ(passes.variant, c.variant ? &variant : nullptr);
  }
  // An option that holds nothing is no pass; neither is one not given.
  const ColorPasses absent = compose_color_passes(SheetColors{&none, &empty, &empty}, 64, 64);
  EXPECT_EQ(absent.forced, nullptr);
  EXPECT_EQ(absent.replacement, nullptr);
  EXPECT_EQ(absent.variant, nullptr);
  const ColorPasses not_given = compose_color_passes(SheetColors{}, 64, 64);
  EXPECT_EQ(not_given.forced, nullptr);
  EXPECT_EQ(not_given.variant, nullptr);
}

// One 2 x 1 output image and areas that all copy one pixel of their input to (0, 0), and
// inputs of one colour each; input 1 cannot be had.
class SheetDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OutputImage* image = table_append(list.outputs);
    image->width = 2;
    image->height = 1;
    ASSERT_TRUE(compose_allocate(&list.outputs).ok());
    inputs.count = 3;
    inputs.load = [this](int32_t index, Image* image) {
      loaded.push_back(index);
      if (index == 1) return false;
      *image = Image{reinterpret_cast<uint8_t*>(&colors[index]), 1, 1};
      return true;
    };
    inputs.progress = [this](int percent) { told.push_back(percent); };
    inputs.load_failed = [this](int32_t index) { failed.push_back(index); };
  }
  void TearDown() override {
    mem_fail_after(-1);
    area_list_free(&list);
  }
  void add_area(int32_t input, const char* operators = "") {
    Area* area = table_append(list.areas);
    *area = Area{};
    area->width = area->height = 1;
    area->inputidx = input;
    std::strcpy(area->operators, operators);
  }
  uint32_t drawn() const { return pixel_at(list.outputs.items[0].pixels); }

  AreaList list;
  SheetInputs inputs;
  uint32_t colors[3] = {pack(255, 0, 0, 255), 0, pack(0, 0, 255, 255)};
  std::vector<int32_t> loaded, failed;
  std::vector<int> told;
};

TEST_F(SheetDrawTest, InputByInputEachLoadedOnce) {
  add_area(2);
  add_area(0);  // later in the list, but its input comes first: input 2's area stays on top
  int32_t failures = -1;
  ASSERT_TRUE(compose_draw(list.areas, &list.outputs, inputs, &failures).ok());
  EXPECT_EQ(loaded, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(failed, (std::vector<int32_t>{1}));
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(drawn(), colors[2]);
  // Before each area of the loaded inputs, when the share changed; an input that failed does
  // not count as done.
  EXPECT_EQ(told, (std::vector<int>{0, 16, 33, 50}));
}

// Without a progress callback the areas are found through their sorting by input: the same
// drawing, the later of one input's areas over the earlier, and an area naming no input (or no
// output image) passed over.
TEST_F(SheetDrawTest, WithoutProgressTheSameAreasAreDrawn) {
  inputs.progress = nullptr;
  struct Case {
    std::vector<int32_t> inputs;  // the areas' inputs, in list order
    int32_t outidx;               // of the last area
    uint32_t drawn;
  };
  for (const Case& c : {Case{{2, 0}, 0, colors[2]}, Case{{0, 2, 0}, 0, colors[2]},
                        Case{{2, 0, 7, -1}, 0, colors[2]}, Case{{0, 0}, 0, colors[0]},
                        Case{{0, 2}, 5, colors[0]}, Case{{1}, 0, 0u}}) {
    SCOPED_TRACE(::testing::PrintToString(c.inputs));
    table_free(list.areas);
    for (int32_t input : c.inputs) add_area(input);
    list.areas.items[list.areas.count - 1].outidx = c.outidx;
    std::memset(list.outputs.items[0].pixels, 0, 8);
    int32_t failures = -1;
    ASSERT_TRUE(compose_draw(list.areas, &list.outputs, inputs, &failures).ok());
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(drawn(), c.drawn);
  }
  EXPECT_TRUE(told.empty());
}

TEST_F(SheetDrawTest, OperatorsOutOfMemory) {
  add_area(0, "r");
  int32_t failures = -1;
  mem_fail_after(0);
  EXPECT_EQ(compose_draw(list.areas, &list.outputs, inputs, &failures).kind, StatusKind::kNoMemory);
  EXPECT_EQ(loaded, (std::vector<int32_t>{0}));  // drawing stopped there
}

TEST_F(SheetDrawTest, EveryImageIsWrittenInItsStages) {
  table_append(list.outputs)->width = 0;  // a second image, without pixels
  std::string stages;
  SheetWriter writer;
  writer.stage = [&](int32_t index, SheetStage stage) {
    stages += std::to_string(index) + "PSOF"[int(stage)];
  };
  writer.write = [&](int32_t index, const Image&) { return index != 0; };
  EXPECT_FALSE(compose_write(&list.outputs, SheetColors{}, writer));
  EXPECT_EQ(stages, "0P0S0F1P1S1O");  // the failed one does not stop the next
  EXPECT_EQ(list.outputs.items[0].pixels, nullptr);
  writer.write = [](int32_t, const Image&) { return true; };
  EXPECT_TRUE(compose_write(&list.outputs, SheetColors{}, writer));
}

TEST_F(SheetDrawTest, AWriterThatStopsAtAFailureLeavesTheRest) {
  OutputImage* second = table_append(list.outputs);
  second->width = second->height = 1;
  second->pixels = static_cast<uint8_t*>(mem_calloc(1, 4));
  ASSERT_NE(second->pixels, nullptr);
  std::string stages;
  SheetWriter writer;
  writer.stage = [&](int32_t index, SheetStage stage) {
    stages += std::to_string(index) + "PSOF"[int(stage)];
  };
  writer.write = [&](int32_t, const Image&) { return false; };
  writer.stop_at_failure = true;
  EXPECT_FALSE(compose_write(&list.outputs, SheetColors{}, writer));
  EXPECT_EQ(stages, "0P0S0F");
  EXPECT_EQ(list.outputs.items[0].pixels, nullptr);
  EXPECT_NE(list.outputs.items[1].pixels, nullptr);  // still the table's, for area_list_free
}

}  // namespace
