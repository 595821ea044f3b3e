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

// Draws one area from `input` into the output image its outidx names, if there is one.
Status draw_area(const Area& area, const Image& input, Table<OutputImage>* outputs) {
  if (area.outidx < 0 || area.outidx >= outputs->count) return status_ok();
  OutputImage& out = outputs->items[area.outidx];
  Image output{out.pixels, out.width, out.height};
  return compose_copy_area(&input, &area, &output);
}

// Draws the areas of input `index` (its pixels `input`), going through the whole list for the
// progress; `done` counts the areas of the inputs drawn before it.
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
    if (area.inputidx != index) continue;
    Status status = draw_area(area, input, outputs);
    if (!status.ok()) return status;
  }
  return status_ok();
}

// The areas of each input in list order, so that an input's areas are found without going
// through the whole list: input j's are at positions[first[j]] .. positions[first[j + 1] - 1].
struct InputAreas {
  HeapPtr<int32_t> first;      // one per input, and one more
  HeapPtr<int32_t> positions;  // one per area that names an input
};

// Sorts the areas by input (a counting sort, list order kept). Returns kNoMemory when memory
// for the index runs out.
Status index_areas(const Table<Area>& areas, int32_t count, InputAreas* index) {
  const auto names_input = [&](const Area& area) {
    return area.inputidx >= 0 && area.inputidx < count;
  };
  index->first.reset(static_cast<int32_t*>(mem_calloc(size_t(count) + 1, sizeof(int32_t))));
  index->positions.reset(
      static_cast<int32_t*>(mem_alloc((size_t(areas.count) + 1) * sizeof(int32_t))));
  if (!index->first || !index->positions) return status_no_memory();
  int32_t* first = index->first.get();
  for (int32_t k = 0; k < areas.count; ++k) {
    if (names_input(areas.items[k])) ++first[areas.items[k].inputidx + 1];
  }
  for (int32_t j = 0; j < count; ++j) first[j + 1] += first[j];
  // Each placed area moves its input's start on; at the end first[j] is where j + 1 starts.
  for (int32_t k = 0; k < areas.count; ++k) {
    if (names_input(areas.items[k])) index->positions.get()[first[areas.items[k].inputidx]++] = k;
  }
  for (int32_t j = count; j > 0; --j) first[j] = first[j - 1];
  first[0] = 0;
  return status_ok();
}

// Draws the areas of input `index` as the index lists them.
Status draw_indexed(const Table<Area>& areas, const InputAreas& index, int32_t input_index,
                    const Image& input, Table<OutputImage>* outputs) {
  const int32_t* first = index.first.get();
  for (int32_t i = first[input_index]; i < first[input_index + 1]; ++i) {
    Status status = draw_area(areas.items[index.positions.get()[i]], input, outputs);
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
  // With no progress to tell, nothing needs the whole list for every input.
  InputAreas index;
  if (!inputs.progress) {
    Status indexed = index_areas(areas, inputs.count, &index);
    if (!indexed.ok()) return indexed;
  }
  for (int32_t j = 0; j < inputs.count; ++j) {
    Image input{};
    if (!inputs.load(j, &input)) {
      if (inputs.load_failed) inputs.load_failed(j);
      ++*failures;
      continue;
    }
    Status status = inputs.progress
                        ? draw_input(areas, outputs, input, j, done, total, inputs, &last_told)
                        : draw_indexed(areas, index, j, input, outputs);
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
    if (!written && writer.stop_at_failure) break;
  }
  return all_written;
}
