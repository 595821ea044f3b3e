#include "color_passes.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "color_memo.h"

// Every pass answers one question per pixel that depends on the pixel's R, G and B alone, so
// each call keeps the answers it has found in a memo, created and released within the call:
// a colour is searched once. Without the memo (no memory for it) every pixel is searched.

namespace {

constexpr int kFarther = 50331649;  // larger than any distance of three 8-bit differences
constexpr size_t kMemoStart = size_t{1} << 12;
constexpr size_t kMemoLimit = size_t{1} << 20;

uint32_t rgb_of(const uint8_t* p) { return pixel_at(p) & 0xffffff; }

void set_rgb(uint8_t* p, uint32_t rgb) {
  p[0] = uint8_t(rgb);
  p[1] = uint8_t(rgb >> 8);
  p[2] = uint8_t(rgb >> 16);
}

const uint8_t* image_pixel(const Image* image, int64_t x, int64_t y) {
  return image->pixels + (y * image->width + x) * 4;
}

size_t pixel_count(const OutputImage* image) {
  return size_t(image->width) * size_t(image->height);
}

constexpr uint32_t kKeep = 0xffffffff;

// Gives every pixel the colour `lookup` (rgb -> new rgb, or kKeep) answers for it; a run of
// one colour is looked up once.
template <class Lookup>
void recolor(OutputImage* image, Lookup lookup) {
  const size_t count = pixel_count(image);
  uint32_t last_rgb = 0, result = 0;
  bool have_last = false;
  for (size_t i = 0; i < count; ++i) {
    uint8_t* p = image->pixels + i * 4;
    const uint32_t rgb = rgb_of(p);
    if (!have_last || rgb != last_rgb) {
      result = lookup(rgb);
      last_rgb = rgb;
      have_last = true;
    }
    if (result != kKeep) set_rgb(p, result);
  }
}

// recolor() with the answers of `answer`, a search, kept in a memo when there is one.
template <class Answer>
void remap(OutputImage* image, Answer answer) {
  ColorMemo memo;
  const bool memoised = memo_init(&memo, kMemoStart, kMemoLimit);
  recolor(image, [&](uint32_t rgb) {
    uint32_t result;
    if (memoised && memo_find(&memo, rgb, &result)) return result;
    result = answer(rgb);
    if (memoised) memo_add(&memo, rgb, result);
    return result;
  });
  if (memoised) memo_free(&memo);
}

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
  int best_distance = kFarther, best = 0;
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
    const bool up = high < sorted.count && (sorted.red[high] - r) * (sorted.red[high] - r) <= best_distance;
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

// A bit per hash of the "from" colours: a clear bit means the colour is not among them.
struct FromFilter {
  uint64_t bits[1024];
  static uint32_t slot(uint32_t rgb) { return (rgb * 0x9e3779b1u) >> 16; }
  void add(uint32_t rgb) { bits[slot(rgb) >> 6] |= uint64_t{1} << (slot(rgb) & 63); }
  bool may_hold(uint32_t rgb) const { return bits[slot(rgb) >> 6] >> (slot(rgb) & 63) & 1; }
};

// The whole mapping of the replacement image, "from" colour to "to" colour, the first entry
// of a colour winning, and the filter of its "from" colours; false when it does not fit in
// memory.
bool map_replacements(const Image* rows, ColorMemo* map, FromFilter* filter) {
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

void grey_pixel(const Variants& v, uint8_t* p) {
  const uint32_t grey = grey_of(v, rgb_of(p));
  if (grey != kKeep) set_rgb(p, grey);
}

}  // namespace

void pal_force(OutputImage* image, const Palette* palette) {
  const ByRed sorted = sort_by_red(palette);
  remap(image, [palette, &sorted](uint32_t rgb) { return nearest(palette, sorted, rgb); });
}

void pal_replace(OutputImage* image, const Image* replacement) {
  ColorMemo map;
  FromFilter filter{};
  if (!map_replacements(replacement, &map, &filter)) {
    remap(image, [replacement](uint32_t rgb) { return replacement_for(replacement, rgb); });
    return;
  }
  recolor(image, [&](uint32_t rgb) {
    uint32_t to;
    return filter.may_hold(rgb) && memo_find(&map, rgb, &to) ? to : kKeep;
  });
  memo_free(&map);
}

void pal_variant(OutputImage* image, const Image* variant) {
  // Eight comparisons at most a pixel, fewer than a memo's lookup costs; four pixels at a time
  // where none of them is a variant colour, which is mostly so.
  const Variants v = opaque_variants(variant);
  const size_t count = pixel_count(image);
  size_t i = 0;
#ifdef __SSE2__
  const __m128i rgb_mask = _mm_set1_epi32(0x00ffffff);
  __m128i colors[8];
  for (int j = 0; j < v.count; ++j) colors[j] = _mm_set1_epi32(int(v.rgb[j]));
  for (; i + 4 <= count; i += 4) {
    uint8_t* p = image->pixels + i * 4;
    const __m128i rgb = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), rgb_mask);
    __m128i any = _mm_setzero_si128();
    for (int j = 0; j < v.count; ++j) any = _mm_or_si128(any, _mm_cmpeq_epi32(rgb, colors[j]));
    if (_mm_movemask_epi8(any) == 0) continue;
    for (int k = 0; k < 4; ++k) grey_pixel(v, p + k * 4);
  }
#endif
  for (; i < count; ++i) grey_pixel(v, image->pixels + i * 4);
  // The variant image goes into the bottom-right corner, so that the greyed sheet carries
  // its palette variations with it.
  for (int y = 0; y < 16; ++y) {
    uint8_t* row = image->pixels + ((int64_t{image->height} - 16 + y) * image->width + image->width - 8) * 4;
    std::memcpy(row, image_pixel(variant, 0, y), 8 * 4);
  }
}
