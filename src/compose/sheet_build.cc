#include "compose/sheet_build.h"

#include <cstdlib>

#include "base/memory.h"
#include "compose/area_copy.h"

ColorPasses compose_color_passes(const SheetColors& colors, int32_t width, int32_t height) {
  const bool forced = colors.forced && colors.forced->count > 0;
  const bool replacement = colors.replacement && colors.replacement->pixels;
  const bool variant = colors.variant && colors.variant->pixels && width > 8 && height > 16;
  return ColorPasses{forced ? colors.forced : nullptr, replacement ? colors.replacement : nullptr,
                     variant ? colors.variant : nullptr};
}

void compose_run_passes(Image* image, const SheetColors& colors) {
  const ColorPasses passes = compose_color_passes(colors, image->width, image->height);
  pal_passes(image, &passes);
}

Status compose_allocate(Table<OutputImage>* outputs) {
  for (int32_t i = 0; i < outputs->count; ++i) {
    OutputImage& image = outputs->items[i];
    image.pixels = static_cast<uint8_t*>(
        mem_calloc(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), 4));
    if (!image.pixels) return status_no_memory();
  }
  return status_ok();
}

namespace {

// Draws the areas of input `index` (its pixels `input`); `done` counts the areas of the
// inputs drawn before it, for the progress.
Status draw_input(const Table<Area>& areas, Table<OutputImage>* outputs, const Image& input,
                  int32_t index, int64_t done, int64_t total, const SheetInputs& inputs,
                  int* last_told) {
  for (int32_t k = 0; k < areas.count; ++k) {
    const int percent = static_cast<int>((done + k) * 100 / total);
    if (percent != *last_told) {
      if (inputs.progress) inputs.progress(percent);
      *last_told = percent;
    }
    const Area& area = areas.items[k];
    if (area.inputidx != index || area.outidx < 0 || area.outidx >= outputs->count) continue;
    OutputImage& out = outputs->items[area.outidx];
    Image output{out.pixels, out.width, out.height};
    Status status = img_copy_area(&input, &area, &output);
    if (!status.ok()) return status;
  }
  return status_ok();
}

}  // namespace

Status compose_draw(const Table<Area>& areas, Table<OutputImage>* outputs,
                    const SheetInputs& inputs, int32_t* failures) {
  *failures = 0;
  const int64_t total = int64_t{inputs.count} * areas.count;
  int64_t done = 0;
  int last_told = -1;
  for (int32_t j = 0; j < inputs.count; ++j) {
    Image input{};
    if (!inputs.load(j, &input)) {
      if (inputs.load_failed) inputs.load_failed(j);
      ++*failures;
      continue;
    }
    Status status = draw_input(areas, outputs, input, j, done, total, inputs, &last_told);
    if (!status.ok()) return status;
    done += areas.count;
  }
  return status_ok();
}

bool compose_write(Table<OutputImage>* outputs, const SheetColors& colors,
                   const SheetWriter& writer) {
  const auto tell = [&](int32_t index, SheetStage stage) {
    if (writer.stage) writer.stage(index, stage);
  };
  bool all_written = true;
  for (int32_t i = 0; i < outputs->count; ++i) {
    OutputImage& out = outputs->items[i];
    Image image{out.pixels, out.width, out.height};
    tell(i, SheetStage::kPalettes);
    compose_run_passes(&image, colors);
    tell(i, SheetStage::kSaving);
    const bool written = writer.write(i, image);
    tell(i, written ? SheetStage::kSaved : SheetStage::kFailed);
    all_written = all_written && written;
    std::free(out.pixels);
    out.pixels = nullptr;
  }
  return all_written;
}
