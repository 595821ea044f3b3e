#include "color/exact_mapping.h"

namespace {

int channel(uint32_t color, int shift) {
  return static_cast<int>(color >> shift & 0xff);
}

int distance(uint32_t a, uint32_t b) {
  int sum = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int d = channel(a, shift) - channel(b, shift);
    sum += d * d;
  }
  return sum;
}

}  // namespace

int pal_exact_transparent(const ExactPalette* palette, int requested) {
  if (requested >= 0) return requested;
  for (int i = 0; i < palette->count; ++i) {
    if (channel(palette->entries[i], 24) == 0) return i;
  }
  return -1;
}

int pal_exact_index_plain(const ExactPalette* palette, int transparent_index, uint32_t rgba) {
  if (transparent_index >= 0 && channel(rgba, 24) == 0) return transparent_index;
  int best = -1, best_distance = 0;
  for (int i = 0; i < palette->count; ++i) {
    if (i == transparent_index) continue;
    const int d = distance(palette->entries[i], rgba);
    if (best < 0 || d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best < 0 ? transparent_index : best;
}

namespace {

// The entry of one colour: for alpha 0 the transparent one (-1 when there is none, which
// leaves such a colour without an entry), else the nearest other through the cells (null when
// there are none) or, where a cell cannot be had, by the plain rule.
int entry_of(const ExactPalette* palette, int transparent_index, PalCells* cells, uint32_t color) {
  if (channel(color, 24) == 0) return transparent_index;
  const int index = cells ? pal_cells_nearest_rgba(cells, color) : kPalCellsNoMemory;
  return index != kPalCellsNoMemory ? index
                                    : pal_exact_index_plain(palette, transparent_index, color);
}

ExactMapOutcome map_pixels(const Image* image, const ExactPalette* palette, int transparent_index,
                           bool strict, PalCells* cells, uint8_t* indexes) {
  const uint8_t* pixels = image->pixels;
  const size_t width = size_t(image->width);
  const size_t count = width * size_t(image->height);
  ExactMapOutcome outcome;
  // Sheets are runs of one colour: a colour like the one before takes the same entry. The
  // first pixel differs from the colour the run starts with, so it is looked up.
  uint32_t run_color = count > 0 ? ~pixel_at(pixels) : 0;
  int run_index = 0;
  // A visible pixel that could only take the transparent entry would vanish from the sheet.
  const bool only_transparent = palette->count == 1 && transparent_index == 0;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t color = pixel_at(pixels + 4 * i);
    if (color != run_color) {
      const int index = entry_of(palette, transparent_index, cells, color);
      if (index < 0) {
        outcome.problem = ExactMapProblem::kNoTransparentEntry;
      } else if (only_transparent && channel(color, 24) != 0) {
        outcome.problem = ExactMapProblem::kNoVisibleEntry;
      } else if (strict && channel(color, 24) != 0 && palette->entries[index] != color) {
        outcome.problem = ExactMapProblem::kNotAnEntry;
      }
      if (outcome.problem != ExactMapProblem::kNone) {
        outcome.x = int32_t(i % width);
        outcome.y = int32_t(i / width);
        outcome.color = color;
        return outcome;
      }
      run_color = color;
      run_index = index;
    }
    indexes[i] = uint8_t(run_index);
  }
  return outcome;
}

}  // namespace

ExactMapOutcome pal_map_exact(const Image* image, const ExactPalette* palette,
                              int transparent_index, bool strict, uint8_t* indexes) {
  ExactMapper mapper;
  pal_exact_mapper_init(&mapper, palette, transparent_index);
  const ExactMapOutcome outcome = pal_exact_map(&mapper, image, strict, indexes);
  pal_exact_mapper_free(&mapper);
  return outcome;
}

void pal_exact_mapper_init(ExactMapper* mapper, const ExactPalette* palette,
                           int transparent_index) {
  mapper->palette = palette;
  mapper->transparent_index = transparent_index;
  // Cells need an entry besides the transparent one.
  const bool only_transparent = palette->count == 1 && transparent_index == 0;
  mapper->with_cells =
      !only_transparent &&
      pal_cells_init(&mapper->cells, palette->entries, palette->count, PalDistance::kRgba,
                     transparent_index >= 0 ? transparent_index : kPalNoExclusion);
}

void pal_exact_mapper_free(ExactMapper* mapper) {
  if (mapper->with_cells) pal_cells_free(&mapper->cells);
  mapper->with_cells = false;
}

ExactMapOutcome pal_exact_map(ExactMapper* mapper, const Image* image, bool strict,
                              uint8_t* indexes) {
  return map_pixels(image, mapper->palette, mapper->transparent_index, strict,
                    mapper->with_cells ? &mapper->cells : nullptr, indexes);
}
