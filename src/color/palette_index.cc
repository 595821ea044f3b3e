#include "color/palette_index.h"

#include <cstdlib>
#include <cstring>

#include "base/image.h"
#include "base/memory.h"
#include "base/simd.h"

// An entry is a candidate at shift s when it agrees with the colour in every bit above the
// lowest s of each channel. For a colour and an entry, let the reach be the bit length of the
// differences of all four channels OR-ed together: the entry is a candidate exactly at the
// shifts from max(1, reach) up. So the first shift with a candidate is the smallest reach
// among the entries, and its candidates are the entries of that reach or less.
//
// The index groups the entries by the top bits of every channel ("buckets"), at depths 6, 4,
// 3, 2 and 1 bits. The entries of the colour's depth-6 bucket are those of reach 2 or less;
// when it is empty, those of the depth-4 bucket have a reach of 3 or 4 and are the only ones;
// when that is empty too, those of the depth-3 bucket all have a reach of exactly 5, and so on
// up to every entry at shift 8. Buckets of depth 6, 4 and 3 are many and short: lists in index
// order (depth 6 through a hash table). Buckets of depth 2 and 1 are few and long: sets of
// entries, walked in index order.
//
// A merge moves an entry halfway towards the colour, which changes only its lowest bits as a
// rule, so the coarser buckets seldom need to change.
//
// Most calls change nothing: they find an entry equal to the colour, or merge into an entry
// that the halving leaves as it was. Such answers are cached. A call's answer depends only on
// the entries of the colour's bucket at the depth of the shift that decided it (its
// candidates, and so which shift decides), so each answer is kept with the version of that
// bucket, and every change of an entry (append, merge) bumps the versions of the buckets it
// leaves and enters. Versions are kept per hash of the bucket, and for the even depths only:
// an answer decided at an odd depth goes by the bucket one coarser, which holds its bucket.
// Buckets that share a version only outdate each other's answers a little sooner.
//
// On a full palette the entries keep moving, and an answer is mostly out of date by the time
// its colour comes again, though the same entry would be chosen. When a bucket held one
// candidate only, the choice of it stands for as long as no entry enters or leaves that
// bucket: moves inside it do not matter, as nothing else is there to compare with. Such a
// choice is kept with a second counter of the bucket that only entering and leaving bump;
// the call then only makes the merge again. (A merge towards the colour cannot take the
// entry out of the colour's bucket: the mean of two numbers with the same top bits has them.)
//
// The calls for the pixels of one image run in one loop here, so that the common way through
// stays without calls.

#define TAVROLIN_INLINE __attribute__((always_inline)) inline
#define TAVROLIN_COLD __attribute__((noinline, cold))

namespace {

constexpr int kCacheSlots = 4096;
constexpr int kDeepSlots = 1024;  // depth-6 hash table, for at most 256 buckets in use
constexpr int16_t kNone = -1;

constexpr int kVersionBits = 10;

struct CacheSlot {
  uint32_t color;
  uint16_t index;
  uint16_t bucket;      // which bucket version the answer depends on
  uint32_t version;     // its change counter when the call changed nothing; kNever for none
  uint32_t membership;  // its membership counter when the call chose an only candidate;
                        // kNever for none
};

// A bucket's version is two counters: the low half counts every change of an entry in it, the
// high half only entries entering or leaving it. Neither wraps within one image.
constexpr uint64_t kChange = 1;
constexpr uint64_t kEnterOrLeave = (uint64_t{1} << 32) + 1;

uint32_t changes_of(uint64_t version) {
  return uint32_t(version);
}
uint32_t members_of(uint64_t version) {
  return uint32_t(version >> 32);
}

constexpr uint32_t kNever = 0xffffffff;  // no counter gets there within one image

// A set of entries, walked in index order.
struct EntrySet {
  uint64_t words[4];
  int count;
};

// The lists of one depth: the first entry of every bucket, and each entry's follower.
template <int Buckets>
struct BucketLists {
  int16_t heads[Buckets];
  int16_t next[256];
};

// A depth-6 bucket in use: its key and its list's first entry.
struct DeepSlot {
  uint32_t key;  // deep_key of the bucket's colours; 0 for a free slot
  int16_t head;
  int16_t count;
};

}  // namespace

struct PaletteIndex {
  EntrySet sets1[1 << 4], sets2[1 << 8];
  BucketLists<1 << 12> lists3;
  BucketLists<1 << 16> lists4;
  DeepSlot deep[kDeepSlots];
  int16_t next6[256];
  CacheSlot cache[kCacheSlots];
  // Per even depth 0..6, change counters of the buckets (by hash): depth d groups colours by
  // the top d bits of each channel, the candidates of shift 8 - d.
  uint64_t versions[4 << kVersionBits];
};

namespace {

// The top `depth` bits of every channel, for depths 0..7.
constexpr uint32_t kPrefixMasks[8] = {0x00000000, 0x80808080, 0xc0c0c0c0, 0xe0e0e0e0,
                                      0xf0f0f0f0, 0xf8f8f8f8, 0xfcfcfcfc, 0xfefefefe};

// Multipliers that gather the four fields of kPrefixMasks[D] into the top 4 * D bits of the
// product, each shifted copy landing where no other one reaches (the order of the fields does
// not matter, only that no two buckets share a number).
constexpr uint32_t kGathers[5] = {0, 0x204081, 0x401005, 0x82001, 0x1001};

// The bucket of `color` at depth D (at most 4): a number below 2^(4 D) that the top D bits
// of each channel make.
template <int D>
TAVROLIN_INLINE uint32_t bucket(uint32_t color) {
  static_assert(D >= 1 && D <= 4, "the gathers are for depths 1 to 4");
  return ((color & kPrefixMasks[D]) * kGathers[D]) >> (32 - 4 * D);
}

TAVROLIN_INLINE int reach(uint32_t color, uint32_t entry) {
  uint32_t x = color ^ entry;
  x = x | x >> 16;
  x = (x | x >> 8) & 0xff;
  return 31 - __builtin_clz(2 * x + 1);  // the bit length of x, 0 for 0
}

void add(EntrySet& set, int entry) {
  set.words[entry >> 6] |= uint64_t{1} << (entry & 63);
  ++set.count;
}

void remove(EntrySet& set, int entry) {
  set.words[entry >> 6] &= ~(uint64_t{1} << (entry & 63));
  --set.count;
}

// Inserts `entry` into the list starting at *head, keeping it in index order.
void link(int16_t* head, int16_t* next, int entry) {
  int16_t* slot = head;
  for (int j = *slot; j != kNone && j < entry; j = *slot) slot = &next[j & 255];
  next[entry & 255] = *slot;
  *slot = int16_t(entry);
}

void unlink(int16_t* head, int16_t* next, int entry) {
  int16_t* slot = head;
  for (int j = *slot; j != kNone && j != entry; j = *slot) slot = &next[j & 255];
  if (*slot == entry) *slot = next[entry & 255];
}

// A depth-6 bucket's key: the top 6 bits of every channel where they are, and a low bit set so
// that no key is 0, a free slot.
TAVROLIN_INLINE uint32_t deep_key(uint32_t color) {
  return (color & 0xfcfcfcfc) | 1;
}

TAVROLIN_INLINE uint32_t deep_home(uint32_t key) {
  return (key * 0x9e3779b1u) >> (32 - 10);
}

// The depth-6 bucket's slot, or null when no entry is in that bucket.
TAVROLIN_INLINE const DeepSlot* find_deep(const PaletteIndex* ix, uint32_t color) {
  const uint32_t key = deep_key(color);
  for (uint32_t slot = deep_home(key);; slot = (slot + 1) & (kDeepSlots - 1)) {
    if (ix->deep[slot].key == key) return &ix->deep[slot];
    if (ix->deep[slot].key == 0) return nullptr;
  }
}

void link_deep(PaletteIndex* ix, uint32_t color, int entry) {
  const uint32_t key = deep_key(color);
  uint32_t slot = deep_home(key);
  while (ix->deep[slot].key != key && ix->deep[slot].key != 0) slot = (slot + 1) & (kDeepSlots - 1);
  DeepSlot& deep = ix->deep[slot];
  if (deep.key == 0) deep = DeepSlot{key, kNone, 0};
  link(&deep.head, ix->next6, entry);
  ++deep.count;
}

// Frees a slot of the depth-6 table, moving later members of its probe chain into the gap.
void free_deep(PaletteIndex* ix, uint32_t gap) {
  for (uint32_t slot = (gap + 1) & (kDeepSlots - 1); ix->deep[slot].key;
       slot = (slot + 1) & (kDeepSlots - 1)) {
    const uint32_t home = deep_home(ix->deep[slot].key);
    const bool stays = gap < slot ? (home > gap && home <= slot) : (home > gap || home <= slot);
    if (!stays) {
      ix->deep[gap] = ix->deep[slot];
      gap = slot;
    }
  }
  ix->deep[gap] = DeepSlot{};
}

void unlink_deep(PaletteIndex* ix, uint32_t color, int entry) {
  DeepSlot* deep = const_cast<DeepSlot*>(find_deep(ix, color));
  unlink(&deep->head, ix->next6, entry);
  if (--deep->count == 0) free_deep(ix, uint32_t(deep - ix->deep));
}

void index_entry(PaletteIndex* ix, int entry, uint32_t color) {
  add(ix->sets1[bucket<1>(color)], entry);
  add(ix->sets2[bucket<2>(color)], entry);
  link(&ix->lists3.heads[bucket<3>(color)], ix->lists3.next, entry);
  link(&ix->lists4.heads[bucket<4>(color)], ix->lists4.next, entry);
  link_deep(ix, color, entry);
}

// Moves an entry whose colour changed in bit `changed` - 1 (2 or above) or below into its new
// buckets: buckets of depth d look at bits 8 - d and up.
TAVROLIN_COLD void move_entry(PaletteIndex* ix, int entry, uint32_t from, uint32_t to,
                              int changed) {
  unlink_deep(ix, from, entry);
  link_deep(ix, to, entry);
  if (changed < 5) return;
  unlink(&ix->lists4.heads[bucket<4>(from)], ix->lists4.next, entry);
  link(&ix->lists4.heads[bucket<4>(to)], ix->lists4.next, entry);
  if (changed < 6) return;
  unlink(&ix->lists3.heads[bucket<3>(from)], ix->lists3.next, entry);
  link(&ix->lists3.heads[bucket<3>(to)], ix->lists3.next, entry);
  if (changed < 7) return;
  remove(ix->sets2[bucket<2>(from)], entry);
  add(ix->sets2[bucket<2>(to)], entry);
  if (changed < 8) return;
  remove(ix->sets1[bucket<1>(from)], entry);
  add(ix->sets1[bucket<1>(to)], entry);
}

TAVROLIN_INLINE CacheSlot& cache_slot(PaletteIndex* ix, uint32_t color) {
  return ix->cache[(color * 0x9e3779b1u) >> (32 - 12)];
}

// The hash of the bucket of `color` at `depth`, among the version counters of that depth.
TAVROLIN_INLINE uint32_t version_hash(uint32_t color, int depth) {
  return ((color & kPrefixMasks[depth]) * 0x9e3779b1u) >> (32 - kVersionBits);
}

// The version counter of an answer decided at `depth`: its bucket's at an even depth, else
// the one coarser's.
TAVROLIN_INLINE uint32_t version_slot(uint32_t color, int depth) {
  const int even = depth >> 1;
  return uint32_t(even) << kVersionBits | version_hash(color, 2 * even);
}

// A new entry took `color`: it entered the colour's bucket at every depth.
TAVROLIN_INLINE void touch(PaletteIndex* ix, uint32_t color) {
  for (int depth = 0; depth < 8; depth += 2)
    ix->versions[version_slot(color, depth)] += kEnterOrLeave;
}

// The versions of the even depth `Depth` for an entry that moved from `from` to `to`, which
// differ in bit `changed` - 1 and below. Where both lie in one bucket one finer, the entry
// stayed in its bucket, whose version needs to change only once. Else it left and entered:
// of two buckets, or of one when only the finer one changed, which the answers of the odd
// depth that go by this bucket need to see.
template <int Depth>
TAVROLIN_INLINE void touch_depth(PaletteIndex* ix, uint32_t from, uint32_t to, int changed) {
  // Spelled as one index, the depth's offset is folded into the address; a pointer to the
  // depth's counters would be hoisted out of the pixel loop and kept on the stack.
  constexpr uint32_t offset = Depth / 2 << kVersionBits;
  if (changed <= 7 - Depth) {
    ix->versions[offset + version_hash(from, Depth)] += kChange;
  } else {
    ix->versions[offset + version_hash(from, Depth)] += kEnterOrLeave;
    ix->versions[offset + version_hash(to, Depth)] += kEnterOrLeave;
  }
}

TAVROLIN_INLINE void touch_move(PaletteIndex* ix, uint32_t from, uint32_t to, int changed) {
  touch_depth<0>(ix, from, to, changed);
  touch_depth<2>(ix, from, to, changed);
  touch_depth<4>(ix, from, to, changed);
  touch_depth<6>(ix, from, to, changed);
}

// Remembers in `slot` (the colour's) the answer of a call decided at `depth`: as the call's
// whole answer when it changed nothing (`unchanged`), as the choice of an entry when it was
// the only candidate (`sole`).
TAVROLIN_INLINE void remember(const PaletteIndex* ix, CacheSlot& slot, uint32_t color, int index,
                              int depth, bool unchanged, bool sole) {
  const uint32_t bucket = version_slot(color, depth);
  const uint64_t version = ix->versions[bucket];
  slot = CacheSlot{color, uint16_t(index), uint16_t(bucket),
                   unchanged ? changes_of(version) : kNever, sole ? members_of(version) : kNever};
}

TAVROLIN_COLD int append(Palette* p, PaletteIndex* ix, uint32_t color) {
  const int entry = p->count++;
  p->colors[entry] = color;
  index_entry(ix, entry, color);
  touch(ix, color);
  return entry;
}

// The state of pal_color's walk over one shift's candidates, fed in index order.
struct Walk {
  uint32_t color;
#if TAVROLIN_SSE2
  __m128i channels;  // R, G, B and A in 16-bit lanes
#else
  int r, g, b, a;
#endif
  int shift = 1;  // the shift whose candidates the walk takes
  int best_distance = kFartherThanAnyDistance;
  int best = -1;
  int exact = -1;
  bool sole = false;  // the candidates of the shift are one entry and nothing else
#if TAVROLIN_SSE2
  explicit Walk(uint32_t c) : color(c), channels(widen(c)) {}
  static __m128i widen(uint32_t c) {
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(c)), _mm_setzero_si128());
  }
  // The squares of the R, G and B differences and the alpha difference itself, summed: the
  // differences times themselves, but for alpha's, which is times 1.
  TAVROLIN_INLINE int distance_to(uint32_t e) const {
    const __m128i d = _mm_sub_epi16(channels, widen(e));
    const __m128i sums = _mm_madd_epi16(d, _mm_insert_epi16(d, 1, 3));
    return _mm_cvtsi128_si32(_mm_add_epi32(sums, _mm_shuffle_epi32(sums, 1)));
  }
#else
  static int channel(uint32_t c, int shift) {
    return int(c >> shift & 0xff);
  }
  explicit Walk(uint32_t c)
      : color(c), r(channel(c, 0)), g(channel(c, 8)), b(channel(c, 16)), a(channel(c, 24)) {}
  TAVROLIN_INLINE int distance_to(uint32_t e) const {
    const int dr = r - channel(e, 0), dg = g - channel(e, 8), db = b - channel(e, 16);
    return dr * dr + dg * dg + db * db + (a - channel(e, 24));
  }
#endif
  // Takes candidate j; returns false when the walk is over (an exact entry, or distance 0).
  TAVROLIN_INLINE bool take(const Palette* p, int j) {
    const uint32_t e = p->colors[j];
    if (e == color) {
      exact = j;
      return false;
    }
    const int distance = distance_to(e);
    if (distance < best_distance) {
      best_distance = distance;
      best = j;
    }
    return best_distance != 0;
  }
};

// Walks a list whose entries are all candidates.
TAVROLIN_INLINE void walk_list(Walk& w, const Palette* p, const int16_t* next, int first) {
  w.sole = next[first] == kNone;
  for (int j = first; j != kNone; j = next[j]) {
    if (!w.take(p, j)) return;
  }
}

// Walks a list, taking the entries that are candidates at the walk's shift: those of reach
// w.shift or less.
TAVROLIN_INLINE void walk_candidates(Walk& w, const Palette* p, const int16_t* next, int first) {
  int candidates = 0;
  for (int j = first; j != kNone; j = next[j]) {
    if (reach(w.color, p->colors[j]) > w.shift) continue;
    ++candidates;
    if (!w.take(p, j)) return;
  }
  w.sole = candidates == 1;
}

// Walks a list, taking the entries of the least reach among them (and any below `floor`).
TAVROLIN_INLINE void walk_nearest(Walk& w, const Palette* p, const int16_t* next, int first,
                                  int floor) {
  int least = 8;
  for (int j = first; j != kNone; j = next[j]) {
    const int r = reach(w.color, p->colors[j]);
    least = r < least ? r : least;
  }
  w.shift = least < floor ? floor : least;
  walk_candidates(w, p, next, first);
}

// Takes the one entry of a list, the only candidate of its shift.
TAVROLIN_INLINE void walk_one(Walk& w, const Palette* p, int j, int floor) {
  const int r = reach(w.color, p->colors[j]);
  w.shift = r < floor ? floor : r;
  w.sole = true;
  w.take(p, j);
}

void walk_set(Walk& w, const Palette* p, const EntrySet& set) {
  w.sole = set.count == 1;
  for (int word = 0; word < 4; ++word) {
    for (uint64_t bits = set.words[word]; bits; bits &= bits - 1) {
      if (!w.take(p, word * 64 + __builtin_ctzll(bits))) return;
    }
  }
}

// A full palette without an entry of reach 4 or less: the whole bucket of the deepest depth
// that has one is the candidates of shift 8 - depth.
TAVROLIN_COLD void walk_coarse(Walk& w, const PaletteIndex* ix, const Palette* p) {
  w.shift = 5;
  const int first3 = ix->lists3.heads[bucket<3>(w.color)];
  if (first3 != kNone) return walk_list(w, p, ix->lists3.next, first3);
  w.shift = 6;
  const EntrySet* set = &ix->sets2[bucket<2>(w.color)];
  if (set->count == 0) {
    w.shift = 7;
    set = &ix->sets1[bucket<1>(w.color)];
  }
  if (set->count != 0) return walk_set(w, p, *set);
  w.shift = 8;
  for (int j = 0; j < p->count; ++j) {
    if (!w.take(p, j)) return;
  }
}

// A full palette without an entry of reach 2 or less: the depth-4 bucket's entries reach 3
// or 4, and the walk takes those of the least reach.
TAVROLIN_COLD void walk_middle(Walk& w, const PaletteIndex* ix, const Palette* p) {
  const int first4 = ix->lists4.heads[bucket<4>(w.color)];
  if (first4 == kNone) return walk_coarse(w, ix, p);
  if (ix->lists4.next[first4] == kNone) return walk_one(w, p, first4, 3);
  walk_nearest(w, p, ix->lists4.next, first4, 3);
}

// pal_color's decision on a full palette: at the first shift that has a candidate.
TAVROLIN_INLINE void walk_first_shift(Walk& w, const PaletteIndex* ix, const Palette* p) {
  const DeepSlot* deep = find_deep(ix, w.color);
  if (!deep) return walk_middle(w, ix, p);
  if (deep->count == 1) return walk_one(w, p, deep->head, 1);
  walk_nearest(w, p, ix->next6, deep->head, 1);
}

// Added to a call's answer when the call changed the palette.
constexpr int kChanged = 256;

// pal_color's last step once the entry is chosen: an exact entry stays, another moves halfway
// to the colour (the floor of each channel's mean). Returns whether the palette changed.
TAVROLIN_INLINE bool settle(Palette* p, PaletteIndex* ix, uint32_t color, int entry) {
  const uint32_t old = p->colors[entry];
  // a + b is 2 (a & b) + (a ^ b) in each channel, so this is its half rounded down.
  const uint32_t merged = (old & color) + (((old ^ color) & 0xfefefefe) >> 1);
  if (merged == old) return false;  // an exact entry, or one that the halving leaves
  p->colors[entry] = merged;
  const int changed = reach(old, merged);
  if (changed > 2) move_entry(ix, entry, old, merged, changed);
  touch_move(ix, old, merged, changed);
  return true;
}

// A call whose cached answer is out of date: when it was the choice of the only candidate and
// no entry has entered or left that candidate's bucket since, the choice stands, though the
// entry may have moved within it; else pal_color's walk decides. A merge towards the colour
// keeps the entry in the colour's bucket at the deciding depth, so the choice outlives it.
TAVROLIN_INLINE int decide(Palette* p, PaletteIndex* ix, uint32_t color, CacheSlot& slot) {
  if (slot.color == color && members_of(ix->versions[slot.bucket]) == slot.membership) {
    const int entry = slot.index;
    const bool changed = settle(p, ix, color, entry);
    slot.version = changed ? kNever : changes_of(ix->versions[slot.bucket]);
    return changed ? entry + kChanged : entry;
  }
  if (__builtin_expect(p->count <= 0, 0)) {
    p->count = 0;
    return append(p, ix, color) + kChanged;
  }
  Walk w{color};
  if (p->count < 256) {
    // With room, pal_color decides at shift 1, appending when nothing is a candidate there:
    // the candidates are the entries of reach 1 or less, all in the depth-6 bucket.
    const DeepSlot* deep = find_deep(ix, color);
    if (deep) walk_candidates(w, p, ix->next6, deep->head);
    if (w.exact < 0 && w.best < 0) return append(p, ix, color) + kChanged;
  } else {
    walk_first_shift(w, ix, p);
  }
  const int entry = w.exact >= 0 ? w.exact : w.best;
  const bool changed = settle(p, ix, color, entry);
  if (!changed || w.sole) remember(ix, slot, color, entry, 8 - w.shift, !changed, w.sole);
  return changed ? entry + kChanged : entry;
}

// The cached answer for `color` when there is one that is up to date, else -1.
TAVROLIN_INLINE int cached_answer(const PaletteIndex* ix, const CacheSlot& slot, uint32_t color) {
  return slot.color == color && changes_of(ix->versions[slot.bucket]) == slot.version ? slot.index
                                                                                      : -1;
}

// Gives the pixels from `i` on that are of `color` its index; returns where they end.
TAVROLIN_INLINE size_t index_run(const uint8_t* pixels, size_t count, uint8_t* indexes, size_t i,
                                 uint32_t color, uint8_t index) {
  indexes[i++] = index;
  while (i < count && pixel_at(pixels + i * 4) == color) indexes[i++] = index;
  return i;
}

// Noise goes back and forth between two colours. An answer holds for as long as the palette
// stays as it was, and answering these pixels changes nothing: so the pixels from `i` on that
// are of colour `a` or `b`, both answered since the last change, take those answers. They are
// taken four at a time: the indexes of a window go out whole, and `i` moves past those of
// its pixels that come before the first of another colour.
TAVROLIN_INLINE size_t index_runs_of_two(const uint8_t* pixels, size_t count, uint8_t* indexes,
                                         size_t i, uint32_t a, uint8_t index_a) {
  // The pixel at `i` is of `a`, the one before it of `b`. Where the next is of neither, as in
  // a picture without runs, the windows are not worth setting up.
  const uint32_t b = pixel_at(pixels + (i - 1) * 4);
  indexes[i++] = index_a;
  if (i == count) return i;
  const uint32_t next = pixel_at(pixels + i * 4);
  if (next != a && next != b) return i;
  const uint8_t index_b = indexes[i - 2];
#if TAVROLIN_SSE2
  const __m128i colors_a = _mm_set1_epi32(int(a)), colors_b = _mm_set1_epi32(int(b));
  const __m128i answers_a = _mm_set1_epi32(index_a), answers_b = _mm_set1_epi32(index_b);
  while (i + 4 <= count) {
    const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i * 4));
    const __m128i is_a = _mm_cmpeq_epi32(four, colors_a), is_b = _mm_cmpeq_epi32(four, colors_b);
    __m128i answers = _mm_or_si128(_mm_and_si128(is_a, answers_a), _mm_and_si128(is_b, answers_b));
    answers = _mm_packus_epi16(_mm_packs_epi32(answers, answers), answers);
    const int bytes = _mm_cvtsi128_si32(answers);
    std::memcpy(indexes + i, &bytes, 4);
    const int known = _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(is_a, is_b)));
    if (known != 15) return i + size_t(__builtin_ctz(~known));
    i += 4;
  }
#endif
  for (; i < count; ++i) {
    const uint32_t color = pixel_at(pixels + i * 4);
    if (color == a)
      indexes[i] = index_a;
    else if (color == b)
      indexes[i] = index_b;
    else
      break;
  }
  return i;
}

}  // namespace

PaletteIndex* pal_index_create(const Palette* palette) {
  auto* ix = static_cast<PaletteIndex*>(mem_calloc(1, sizeof(PaletteIndex)));
  if (!ix) return nullptr;
  for (int16_t& head : ix->lists3.heads) head = kNone;
  for (int16_t& head : ix->lists4.heads) head = kNone;
  for (CacheSlot& slot : ix->cache) slot.version = slot.membership = kNever;
  for (int j = 0; j < palette->count; ++j) index_entry(ix, j, palette->colors[j]);
  return ix;
}

void pal_index_free(PaletteIndex* index) {
  std::free(index);
}

void pal_index_pixels(Palette* p, PaletteIndex* ix, const uint8_t* pixels, size_t count,
                      uint8_t* indexes) {
  // Whether the index of the pixel before `i` is still its colour's answer: no call has
  // changed the palette since it was given.
  bool before_holds = false;
  for (size_t i = 0; i < count;) {
    const uint32_t color = pixel_at(pixels + i * 4);
    CacheSlot& slot = cache_slot(ix, color);
    int answer = cached_answer(ix, slot, color);
    if (answer < 0) {
      answer = decide(p, ix, color, slot);
      if (answer >= kChanged) {
        // The next pixel asks again, even in the same colour: the palette is not as it was.
        indexes[i++] = uint8_t(answer);
        before_holds = false;
        continue;
      }
    }
    const uint8_t index = uint8_t(answer);
    if (before_holds) {
      i = index_runs_of_two(pixels, count, indexes, i, color, index);
    } else {
      i = index_run(pixels, count, indexes, i, color, index);
    }
    before_holds = true;
  }
}

int pal_color_indexed(Palette* p, PaletteIndex* ix, int r, int g, int b, int a) {
  const uint32_t color = pack_rgba(uint32_t(r), uint32_t(g), uint32_t(b), uint32_t(a));
  CacheSlot& slot = cache_slot(ix, color);
  const int answer = cached_answer(ix, slot, color);
  return answer >= 0 ? answer : decide(p, ix, color, slot) & (kChanged - 1);
}
