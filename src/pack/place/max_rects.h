// The free space of one bin as its maximal free rectangles (MaxRects): where a box fits best by
// one placement rule, and taking boxes out of the free space.
#pragma once

#include <cstdint>
#include <vector>

/// A rectangle of a bin: its top-left corner and size; x + w and y + h are outside it.
struct BinRect {
  int32_t x = 0, y = 0, w = 0, h = 0;
};

/// How a box's place among the free rectangles is chosen. Every rule breaks its ties by the
/// topmost, then leftmost place, then the box unturned.
enum class PlaceRule : uint8_t {
  kShortSide,   ///< least leftover on the shorter side of the free rectangle, then the longer
  kLongSide,    ///< least leftover on the longer side, then the shorter
  kArea,        ///< the smallest free rectangle that holds it, then the shorter leftover
  kBottomLeft,  ///< the highest bottom edge (y grows downwards), then the leftmost
  kContact,     ///< the most edge length against the bin's edges and the boxes placed
};

/// Where a box goes: its top-left corner, and whether it is turned (then it takes h x w).
struct BinPlace {
  int32_t x = 0, y = 0;
  bool rotated = false;
};

/// One bin's free space. Taking boxes out only shrinks it, so a size that found no place once
/// never finds one later; the bin remembers those sizes and answers them at once.
class MaxRectsBin {
 public:
  /// Empties the bin and makes it w x h (nothing fits when either is 0 or less; both are at
  /// most 2^15). It forgets the free rectangles narrower or lower than `least_side`, which no
  /// box it is asked for is. With `track_contact` it keeps the sides of the placed boxes,
  /// which kContact measures.
  void reset(int32_t w, int32_t h, int32_t least_side, bool track_contact);

  /// The best place by `rule` for a w x h box (w, h >= the least side), or also turned
  /// (h x w) when `rotate`; false when it fits nowhere, and `place` is left alone.
  bool find(int32_t w, int32_t h, bool rotate, PlaceRule rule, BinPlace* place);

  /// Takes a placed box out of the free space; kContact counts its sides. Placed boxes do
  /// not overlap one another.
  void occupy(const BinRect& box);

  /// Takes `area` out of the free space without sides to touch: it may overlap what was
  /// taken out before or reach past the bin.
  void block(const BinRect& area);

  /// How many free rectangles the bin's searches and cuts have gone through since it was
  /// made, resets included: the measure of its work.
  int64_t work() const { return work_; }

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  /// The maximal free rectangles, none inside another.
  const std::vector<BinRect>& free_rects() const { return free_; }

 private:
  struct Span {  // one side of a placed box: [lo, hi) along the line it lies on
    int32_t lo, hi;
  };
  // Per coordinate, the spans of the sides on that line, disjoint (the boxes do not
  // overlap) and in order.
  using Lines = std::vector<std::vector<Span>>;
  struct Size {
    int32_t w, h;
  };
  struct Score;
  struct Reach;

  bool known_not_to_fit(int32_t w, int32_t h) const;
  void remember_no_fit(int32_t w, int32_t h);
  void learn_no_fit(int32_t w, int32_t h);
  template <PlaceRule kRule>
  void consider(const BinRect& free, int32_t w, int32_t h, bool rotated, Score* best) const;
  template <PlaceRule kRule>
  void scan(int32_t w, int32_t h, bool rotated, Score* best) const;
  void scan_by(PlaceRule rule, int32_t w, int32_t h, bool rotated, Score* best) const;
  int64_t contact(int32_t x, int32_t y, int32_t w, int32_t h) const;
  static void add_span(Lines* lines, int32_t at, int32_t lo, int32_t hi);
  static int64_t touching(const Lines& lines, int32_t at, int32_t lo, int32_t hi);
  void take_out(const BinRect& area);
  void prune_fresh();

  int32_t width_ = 0, height_ = 0, least_side_ = 1;
  std::vector<BinRect> free_;
  std::vector<BinRect> fresh_, near_;  // occupy's scratch: new rectangles, neighbours to test
  std::vector<Size> no_fit_;           // sizes that fit nowhere: w rising, h falling
  bool track_contact_ = false;
  // The placed boxes' sides by the line they lie on: a box's right side at x is in
  // right_at_[x].
  Lines left_at_, right_at_, top_at_, bottom_at_;
  int64_t work_ = 0;
};
