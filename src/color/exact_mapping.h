// The rule that maps pixels onto an exact palette: which entry stands for transparency, and
// which entry each pixel takes. This is the rule as it reads, one pixel at a time; faster
// searches stand beside it and give its answers.
#pragma once

#include <cstdint>

#include "base/image.h"
#include "color/exact_palette.h"
#include "color/nearest_cells.h"

/// The entry that transparent pixels take: `requested` when it is 0 or more (its range is the
/// caller's to check), else the first entry whose alpha is 0, else -1 for none.
int pal_exact_transparent(const ExactPalette* palette, int requested);

/// The entry that the packed colour `rgba` takes in `palette` (1..256 entries), where
/// `transparent_index` is pal_exact_transparent's answer: a colour of alpha 0 takes the
/// transparent entry; any other colour, or every colour when there is none (-1), takes the
/// nearest entry other than the transparent one by the sum of the squared differences of R,
/// G, B and A, the lowest index winning a tie. A palette whose one entry is the transparent
/// one gives that entry to every colour.
int pal_exact_index_plain(const ExactPalette* palette, int transparent_index, uint32_t rgba);

/// Why an image could not be mapped.
enum class ExactMapProblem {
  kNone,
  kNoTransparentEntry,  ///< a pixel has alpha 0 and the palette has no transparent entry
  kNotAnEntry,          ///< strict mapping: a pixel of alpha above 0 is not exactly an entry
  kNoVisibleEntry,      ///< a pixel has alpha above 0 and the palette's only entry is the
                        ///< transparent one, which would hide it
};

/// How pal_map_exact ended: the problem and the first pixel (in row order) that has it.
struct ExactMapOutcome {
  ExactMapProblem problem = ExactMapProblem::kNone;
  int32_t x = 0, y = 0;
  uint32_t color = 0;  ///< that pixel's packed colour
};

/// Writes into `indexes` (width * height bytes, rows top to bottom) the entry each pixel of
/// `image` takes by pal_exact_index_plain's rule, `transparent_index` being
/// pal_exact_transparent's answer. Stops at the first pixel of alpha 0 when there is no
/// transparent entry, at the first pixel of alpha above 0 when the transparent entry is the
/// only one and, with `strict`, at the first pixel of alpha above 0 whose colour is
/// not exactly that of the entry it takes; `indexes` then holds the answers up to it.
ExactMapOutcome pal_map_exact(const Image* image, const ExactPalette* palette,
                              int transparent_index, bool strict, uint8_t* indexes);

/// What maps images onto one exact palette: the palette, its transparent entry and the cells
/// of RGBA space made so far, which the images after keep using. Fill it with
/// pal_exact_mapper_init; the fields are pal_exact_map's.
struct ExactMapper {
  const ExactPalette* palette;
  int transparent_index;
  bool with_cells;  // false: every colour takes the plain rule
  PalCells cells;
};

/// Prepares to map onto `palette` (kept by address) with `transparent_index`, as for
/// pal_map_exact, no cell made yet. Where there is no memory for the cells, or no entry besides
/// the transparent one, the colours take the plain rule, with the same answers.
void pal_exact_mapper_init(ExactMapper* mapper, const ExactPalette* palette, int transparent_index);

/// Releases the mapper's cells.
void pal_exact_mapper_free(ExactMapper* mapper);

/// pal_map_exact of `image` through the mapper.
ExactMapOutcome pal_exact_map(ExactMapper* mapper, const Image* image, bool strict,
                              uint8_t* indexes);
