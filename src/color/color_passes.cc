#include "color/color_passes.h"

#include <cstring>
#include <utility>

#include "base/simd.h"
#include "color/color_memo.h"
#include "color/nearest_cells.h"

// Every pass answers one question per pixel that depends on the pixel's R, G and B alone, and
// so do the passes one after the other: a call makes one walk over the pixels with the
// composed answer, once per run of one colour. With a forced palette the nearest entry comes
// from the palette's cells (color/nearest_cells.h), made within the call, and what the later
// passes make of each entry is worked out once, so that a colour costs a cell's lookup: a
// sheet of millions of colours pays for the cells it touches, not for a search of each colour.
// Without the cells (no memory for them, or for a cell's list) a colour is searched in red
// order. The replacement is a map of its own, built once, and the variant colours are eight.

namespace {

constexpr size_t kMemoStart = size_t{1} << 12;

uint32_t rgb_of(const uint8_t* p) {
  return pixel_at(p) & 0xffffff;
}

const uint8_t* image_pixel(const Image* image, int64_t x, int64_t y) {
  return image->pixels + (y * image->width + x) * 4;
}

size_t pixel_count(const Image* image) {
  return size_t(image->width) * size_t(image->height);
}

constexpr uint32_t kKeep = 0xffffffff;

// The palette's entries in order of their red channel, for the nearest-colour search.
struct ByRed {
  int count;
  int red[256];
  int index[256];
};

ByRed sort_by_red(const Palette* palette) {
  ByRed sorted{};
  sorted.count = palette->count;
  for (int j = 0; j < palette->count; ++j) {
    const int red = int(palette->colors[j] & 255);
    int at = j;
    for (; at > 0 && sorted.red[at - 1] > red; --at) {
      sorted.red[at] = sorted.red[at - 1];
      sorted.index[at] = sorted.index[at - 1];
    }
    sorted.red[at] = red;
    sorted.index[at] = j;
  }
  return sorted;
}

// The nearest entry's colour: of the smallest distances, the lowest index (which is what the
// walk in palette order that stops at a distance of 0 finds). The search goes outwards from
// the colour's red in red order and stops on a side once the red difference alone is more
// than the best distance.
uint32_t nearest(const Palette* palette, const ByRed& sorted, uint32_t rgb) {
  const int r = int(rgb & 255), g = int(rgb >> 8 & 255), b = int(rgb >> 16 & 255);
  int best_distance = kFartherThanAnyDistance, best = 0;
  auto consider = [&](int at) {
    const int j = sorted.index[at];
    const uint32_t c = palette->colors[j];
    const int dr = r - int(c & 255), dg = g - int(c >> 8 & 255), db = b - int(c >> 16 & 255);
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance || (distance == best_distance && j < best)) {
      best_distance = distance;
      best = j;
    }
  };
  int high = 0;
  while (high < sorted.count && sorted.red[high] < r) ++high;
  int low = high - 1;
  for (;;) {
    const bool up =
        high < sorted.count && (sorted.red[high] - r) * (sorted.red[high] - r) <= best_distance;
    const bool down = low >= 0 && (r - sorted.red[low]) * (r - sorted.red[low]) <= best_distance;
    if (!up && !down) break;
    if (up) consider(high++);
    if (down) consider(low--);
  }
  return palette->colors[best] & 0xffffff;
}

// Calls `visit(from, to)` for each entry of the replacement image whose "from" and "to"
// colours are both opaque, rows from the top and columns from the left, until it returns true.
template <class Visit>
void visit_replacements(const Image* rows, Visit visit) {
  for (int32_t row = 1; row < rows->height; ++row) {
    for (int32_t column = 0; column < rows->width; ++column) {
      const uint8_t* to = image_pixel(rows, column, 0);
      const uint8_t* from = image_pixel(rows, column, row);
      if (to[3] == 255 && from[3] == 255 && visit(rgb_of(from), rgb_of(to))) return;
    }
  }
}

// The "to" colour of the first entry for this colour, or kKeep.
uint32_t replacement_for(const Image* rows, uint32_t rgb) {
  uint32_t found = kKeep;
  visit_replacements(rows, [&](uint32_t from, uint32_t to) {
    if (from == rgb) found = to;
    return from == rgb;
  });
  return found;
}

// The variant colours that take part (opaque ones) and their greys, in order.
struct Variants {
  int count = 0;
  uint32_t rgb[8];
  uint32_t grey[8];
};

Variants opaque_variants(const Image* variant) {
  Variants v;
  for (int i = 0; i < 8; ++i) {
    const uint8_t* color = image_pixel(variant, i, 0);
    if (color[3] != 255) continue;
    v.rgb[v.count] = rgb_of(color);
    v.grey[v.count++] = uint32_t(240 - 32 * i) * 0x010101u;
  }
  return v;
}

// A bit per hash of a set of colours: a clear bit means the colour is not among them.
struct ColorFilter {
  uint64_t bits[1024];
  static uint32_t slot(uint32_t rgb) { return (rgb * 0x9e3779b1u) >> 16; }
  void add(uint32_t rgb) { bits[slot(rgb) >> 6] |= uint64_t{1} << (slot(rgb) & 63); }
  bool may_hold(uint32_t rgb) const { return bits[slot(rgb) >> 6] >> (slot(rgb) & 63) & 1; }
};

// The whole mapping of the replacement image, "from" colour to "to" colour, the first entry
// of a colour winning, and the filter of its "from" colours; false when it does not fit in
// memory.
bool map_replacements(const Image* rows, ColorMemo* map, ColorFilter* filter) {
  const size_t entries = size_t(rows->width) * size_t(rows->height - 1);
  size_t capacity = kMemoStart;
  while (capacity < 2 * entries + 2) capacity *= 2;
  if (!memo_init(map, capacity, capacity)) return false;
  visit_replacements(rows, [map, filter](uint32_t from, uint32_t to) {
    uint32_t known;
    if (!memo_find(map, from, &known)) memo_add(map, from, to);
    filter->add(from);
    return false;
  });
  return true;
}

// The grey for `rgb`, or kKeep.
uint32_t grey_of(const Variants& v, uint32_t rgb) {
  for (int j = 0; j < v.count; ++j) {
    if (v.rgb[j] == rgb) return v.grey[j];
  }
  return kKeep;
}

// What a walk needs to answer a colour through every pass it makes: each pass's table,
// made once for the call.
struct PassTables {
  ColorPasses passes;
  ByRed sorted;   // the forced palette in red order
  ColorMemo map;  // the replacement, when it fits in memory (mapped)
  bool mapped;
  ColorFilter filter;  // the "from" colours (when mapped) and the variant colours
  bool filtered;       // whether the filter holds every colour that a pass changes
  Variants variants;
};

void tables_init(PassTables* t, const ColorPasses& passes) {
  *t = PassTables{};
  t->passes = passes;
  if (passes.forced) t->sorted = sort_by_red(passes.forced);
  if (passes.replacement) t->mapped = map_replacements(passes.replacement, &t->map, &t->filter);
  if (passes.variant) {
    t->variants = opaque_variants(passes.variant);
    for (int j = 0; j < t->variants.count; ++j) t->filter.add(t->variants.rgb[j]);
  }
  t->filtered = !passes.replacement || t->mapped;
}

void tables_free(PassTables* t) {
  if (t->mapped) memo_free(&t->map);
}

// The colour that the passes after the forcing, one after the other, make of `rgb`.
inline uint32_t unforced_answer(const PassTables& t, uint32_t rgb) {
  // Most colours are neither a "from" colour nor a variant one.
  if (t.filtered && !t.filter.may_hold(rgb)) return rgb;
  if (t.passes.replacement) {
    uint32_t to = kKeep;
    if (t.mapped)
      memo_find(&t.map, rgb, &to);
    else
      to = replacement_for(t.passes.replacement, rgb);
    if (to != kKeep) rgb = to;
  }
  if (t.passes.variant) {
    const uint32_t grey = grey_of(t.variants, rgb);
    if (grey != kKeep) rgb = grey;
  }
  return rgb;
}

// The colour that the passes, one after the other, make of `rgb`. Asked once a run of one
// colour, in the walk's loop, where GCC inlines it only when asked to.
inline uint32_t passes_answer(const PassTables& t, uint32_t rgb) {
  if (t.passes.forced) rgb = nearest(t.passes.forced, t.sorted, rgb);
  return unforced_answer(t, rgb);
}

// The forced palette's cells, and what the passes after the forcing make of each entry.
struct ForcedCells {
  PalCells cells;
  uint32_t answers[256];
};

// Makes the cells of the tables' forced palette and the entries' answers; false when the
// cells do not fit in memory.
bool cells_init(ForcedCells* f, const PassTables& t) {
  const Palette* palette = t.passes.forced;
  if (!pal_cells_init(&f->cells, palette->colors, palette->count, PalDistance::kRgb,
                      kPalNoExclusion))
    return false;
  for (int j = 0; j < palette->count; ++j)
    f->answers[j] = unforced_answer(t, palette->colors[j] & 0xffffff);
  return true;
}

// passes_answer through the cells; a colour whose cell cannot be made is searched in red
// order.
inline uint32_t celled_answer(ForcedCells* f, const PassTables& t, uint32_t rgb) {
  const int entry = pal_cells_nearest_rgb(&f->cells, rgb);
  return entry >= 0 ? f->answers[entry] : passes_answer(t, rgb);
}

#if TAVROLIN_SSE2
// Masks of the first n lanes of four.
alignas(16) constexpr int32_t kFirstLanes[4][4] = {
    {0, 0, 0, 0}, {-1, 0, 0, 0}, {-1, -1, 0, 0}, {-1, -1, -1, 0}};
#endif

// A colour's R, G and B and what the passes make of them.
struct Recolored {
  uint32_t rgb;
  uint32_t to;
};

// Noise goes back and forth between two colours: gives the pixels from `i` on whose R, G and
// B are those of `x` or `y` the colour the passes make of them; returns where they end. With
// SSE2, four pixels at a time, and one by one after the last window of four.
inline size_t recolor_runs_of_two(uint8_t* pixels, size_t count, size_t i, Recolored x,
                                  Recolored y) {
  auto recolor_one = [&](size_t at) {
    const uint32_t rgb = rgb_of(pixels + at * 4);
    const uint32_t to = rgb == x.rgb ? x.to : rgb == y.rgb ? y.to : kKeep;
    if (to == kKeep) return false;
    if (to != rgb) pixel_set(pixels + at * 4, (pixel_at(pixels + at * 4) & 0xff000000) | to);
    return true;
  };
  // The pixel at `i` is of `x`. Where the next is of neither, as in a picture without runs,
  // the windows are not worth setting up.
  if (i + 1 < count) {
    const uint32_t next = rgb_of(pixels + (i + 1) * 4);
    if (next != x.rgb && next != y.rgb) {
      recolor_one(i);
      return i + 1;
    }
  }
#if TAVROLIN_SSE2
  const __m128i rgb_mask = _mm_set1_epi32(0xffffff), alpha_mask = _mm_set1_epi32(int(0xff000000));
  const __m128i rgb_x = _mm_set1_epi32(int(x.rgb)), rgb_y = _mm_set1_epi32(int(y.rgb));
  const __m128i to_x = _mm_set1_epi32(int(x.to)), to_y = _mm_set1_epi32(int(y.to));
  const bool unchanged = x.to == x.rgb && y.to == y.rgb;
  // A window's pixels before the first of another colour are taken, and the walk ends there.
  for (; i + 4 <= count; i += 4) {
    __m128i* at = reinterpret_cast<__m128i*>(pixels + i * 4);
    const __m128i four = _mm_loadu_si128(at);
    const __m128i rgb = _mm_and_si128(four, rgb_mask);
    const __m128i is_x = _mm_cmpeq_epi32(rgb, rgb_x), is_y = _mm_cmpeq_epi32(rgb, rgb_y);
    const int lanes = _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(is_x, is_y)));
    if (unchanged) {
      if (lanes == 15) continue;
      return i + size_t(__builtin_ctz(~lanes));
    }
    const __m128i to = _mm_or_si128(_mm_and_si128(is_x, to_x), _mm_and_si128(is_y, to_y));
    const __m128i recolored = _mm_or_si128(_mm_and_si128(four, alpha_mask), to);
    if (lanes == 15) {
      _mm_storeu_si128(at, recolored);
      continue;
    }
    // Only the pixels taken change: one after another colour is not known to be of x or y
    // by the time the walk gets to it, once recoloured.
    const int taken = __builtin_ctz(~lanes);
    const __m128i take = _mm_load_si128(reinterpret_cast<const __m128i*>(kFirstLanes[taken]));
    _mm_storeu_si128(at,
                     _mm_or_si128(_mm_and_si128(take, recolored), _mm_andnot_si128(take, four)));
    return i + size_t(taken);
  }
#endif
  while (i < count && recolor_one(i)) ++i;
  return i;
}

// Gives every pixel the colour `answer` makes of its R, G and B, keeping its alpha. A run of
// one colour is answered once, and so is noise going back and forth between two colours: the
// pixels that follow in the colour of the run before take its answer again.
template <class Answer>
void recolor(Image* image, Answer answer) {
  uint8_t* const pixels = image->pixels;
  const size_t count = pixel_count(image);
  Recolored before{kKeep, kKeep};  // no pixel's R, G and B are kKeep
  for (size_t i = 0; i < count;) {
    const uint32_t rgb = rgb_of(pixels + i * 4);
    const Recolored now{rgb, answer(rgb)};
    i = recolor_runs_of_two(pixels, count, i, now, before);
    // Either may have come last; when both give one colour, either will do.
    if (rgb_of(pixels + (i - 1) * 4) == now.to) before = now;
  }
}

// The variant image goes into the bottom-right corner, so that the greyed sheet carries its
// palette variations with it.
void stamp_variant(Image* image, const Image* variant) {
  for (int y = 0; y < 16; ++y) {
    uint8_t* row =
        image->pixels + ((int64_t{image->height} - 16 + y) * image->width + image->width - 8) * 4;
    std::memcpy(row, image_pixel(variant, 0, y), 8 * 4);
  }
}

}  // namespace

void pal_passes(Image* image, const ColorPasses* passes) {
  if (passes->forced || passes->replacement || passes->variant) {
    PassTables tables;
    tables_init(&tables, *passes);
    ForcedCells forced;  // filled by cells_init, and only then
    if (passes->forced && cells_init(&forced, tables)) {
      recolor(image, [&](uint32_t rgb) { return celled_answer(&forced, tables, rgb); });
      pal_cells_free(&forced.cells);
    } else {
      recolor(image, [&](uint32_t rgb) { return passes_answer(tables, rgb); });
    }
    tables_free(&tables);
  }
  if (passes->variant) stamp_variant(image, passes->variant);
}

void pal_force(Image* image, const Palette* palette) {
  const ColorPasses passes{palette, nullptr, nullptr};
  pal_passes(image, &passes);
}

void pal_replace(Image* image, const Image* replacement) {
  const ColorPasses passes{nullptr, replacement, nullptr};
  pal_passes(image, &passes);
}

void pal_variant(Image* image, const Image* variant) {
  const ColorPasses passes{nullptr, nullptr, variant};
  pal_passes(image, &passes);
}
