#include "floor_passes.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr uint32_t kRgb = 0xffffff;

bool opaque(uint32_t color) {
  return color >> 24 == 255;
}

// The grey of the first opaque variant colour equal to `rgb`, or `rgb`.
uint32_t greyed(const FloorPasses& passes, uint32_t rgb) {
  for (uint32_t i = 0; i < 8 && !passes.variant.empty(); ++i) {
    const uint32_t color = passes.variant[i];
    if (opaque(color) && (color & kRgb) == rgb) return (240 - 32 * i) * 0x010101u;
  }
  return rgb;
}

// The "to" colour of the first opaque pair (rows from the top, columns from the left) whose
// "from" is `rgb`, or `rgb`.
uint32_t replaced(const FloorPasses& passes, uint32_t rgb) {
  const size_t width = size_t(passes.replacement_width);
  for (size_t at = width; at < passes.replacement.size(); ++at) {
    const uint32_t from = passes.replacement[at], to = passes.replacement[at % width];
    if (opaque(from) && opaque(to) && (from & kRgb) == rgb) return to & kRgb;
  }
  return rgb;
}

uint32_t after_forcing(const FloorPasses& passes, uint32_t rgb) {
  return greyed(passes, replaced(passes, rgb));
}

// The colours that the replacement and the greys change, with what they make of them.
class ChangedColors {
 public:
  explicit ChangedColors(const FloorPasses& passes) {
    std::vector<uint32_t> keys;
    for (uint32_t color : passes.replacement) keys.push_back(color & kRgb);
    for (uint32_t color : passes.variant) keys.push_back(color & kRgb);
    while (mask_ < 2 * keys.size()) mask_ = mask_ * 2 + 1;
    keys_.resize(mask_ + 1);
    values_.resize(mask_ + 1);
    for (uint32_t rgb : keys) {
      const uint32_t to = after_forcing(passes, rgb);
      if (to != rgb) put(rgb, to);
    }
  }
  uint32_t answer(uint32_t rgb) const {
    for (size_t slot = home(rgb);; slot = (slot + 1) & mask_) {
      if (keys_[slot] == rgb + 1) return values_[slot];
      if (keys_[slot] == 0) return rgb;
    }
  }

 private:
  uint32_t home(uint32_t rgb) const { return (rgb * 2654435761u >> 8) & mask_; }
  void put(uint32_t rgb, uint32_t to) {
    size_t slot = home(rgb);
    while (keys_[slot] != 0 && keys_[slot] != rgb + 1) slot = (slot + 1) & mask_;
    keys_[slot] = rgb + 1;
    values_[slot] = to;
  }
  size_t mask_ = 15;            // a power of two less one, at least twice the keys
  std::vector<uint32_t> keys_;  // colour + 1, 0 for a free slot
  std::vector<uint32_t> values_;
};

// The nearest entry of the palette by R, G and B, the lowest index of the nearest, cell by
// cell. An entry's square distances to the nearest and farthest values of each 4-value step
// of a channel are tabled once, so that a cell's distances are three sums an entry.
class NearestCells {
 public:
  explicit NearestCells(const std::vector<uint32_t>& colors) : colors_(colors), n_(colors.size()) {
    for (int c = 0; c < 3; ++c) {
      near_[c].resize(64 * n_);
      far_[c].resize(64 * n_);
      for (size_t step = 0; step < 64; ++step)
        for (size_t j = 0; j < n_; ++j) {
          const int value = int(colors[j] >> (8 * c) & 255), low = int(step) * 4, high = low + 3;
          const int near = value < low ? low - value : value > high ? value - high : 0;
          const int far = std::max(value - low, high - value);
          near_[c][step * n_ + j] = uint32_t(near * near);
          far_[c][step * n_ + j] = uint32_t(far * far);
        }
    }
  }

  size_t nearest(uint32_t rgb) {
    const uint32_t cell = (rgb >> 2 & 63) | (rgb >> 10 & 63) << 6 | (rgb >> 18 & 63) << 12;
    if (cells_[cell] == kUnknown) cells_[cell] = make(rgb);
    if (cells_[cell] < 0) return size_t(-cells_[cell] - 2);  // the one entry of its cell
    const uint16_t* list = &lists_[size_t(cells_[cell])];
    uint32_t best_distance = ~0u;
    size_t best = 0;
    for (size_t k = 1; k <= list[0]; ++k) {
      const uint32_t color = colors_[list[k]];
      const int dr = int(rgb & 255) - int(color & 255),
                dg = int(rgb >> 8 & 255) - int(color >> 8 & 255),
                db = int(rgb >> 16 & 255) - int(color >> 16 & 255);
      const uint32_t distance = uint32_t(dr * dr + dg * dg + db * db);
      if (distance < best_distance) {
        best_distance = distance;
        best = list[k];
      }
    }
    return best;
  }

 private:
  static constexpr int32_t kUnknown = -1;

  // The cell's list (its length, then its entries) at the end of lists_; returns where, or
  // -2 - the entry where the list is one entry.
  int32_t make(uint32_t rgb) {
    const uint32_t* near[3];
    const uint32_t* far[3];
    for (int c = 0; c < 3; ++c) {
      const size_t step = rgb >> (8 * c + 2) & 63;
      near[c] = &near_[c][step * n_];
      far[c] = &far_[c][step * n_];
    }
    uint32_t least_farthest = ~0u;
    for (size_t j = 0; j < n_; ++j)
      least_farthest = std::min(least_farthest, far[0][j] + far[1][j] + far[2][j]);
    uint16_t list[257];
    uint16_t n = 0;
    for (size_t j = 0; j < n_; ++j) {
      list[n + 1] = uint16_t(j);
      n += near[0][j] + near[1][j] + near[2][j] <= least_farthest;
    }
    if (n == 1) return -2 - int32_t(list[1]);
    list[0] = n;
    const int32_t start = int32_t(lists_.size());
    lists_.insert(lists_.end(), list, list + n + 1);
    return start;
  }

  const std::vector<uint32_t>& colors_;
  const size_t n_;
  std::vector<uint32_t> near_[3], far_[3];
  std::vector<int32_t> cells_ = std::vector<int32_t>(64 * 64 * 64, -1);
  std::vector<uint16_t> lists_;
};

// Gives each pixel answer(its R, G, B), keeping its alpha. The last two colours asked keep
// their answers, for runs and for noise between two colours.
template <class Answer>
void recolor(uint8_t* pixels, size_t count, Answer answer) {
  uint32_t last[2] = {~0u, ~0u}, answers[2] = {0, 0};
  for (size_t i = 0; i < count; ++i) {
    uint32_t pixel;
    std::memcpy(&pixel, pixels + i * 4, 4);
    const uint32_t rgb = pixel & kRgb;
    if (rgb != last[0]) {
      if (rgb == last[1]) {
        std::swap(last[0], last[1]);
        std::swap(answers[0], answers[1]);
      } else {
        last[1] = last[0];
        answers[1] = answers[0];
        last[0] = rgb;
        answers[0] = answer(rgb);
      }
    }
    pixel = (pixel & ~kRgb) | answers[0];
    std::memcpy(pixels + i * 4, &pixel, 4);
  }
}

}  // namespace

void floor_passes(const FloorPasses& passes, uint8_t* pixels, int width, int height) {
  const size_t count = size_t(width) * size_t(height);
  FloorPasses used = passes;
  if (width <= 8 || height <= 16) used.variant.clear();
  if (!used.forced.empty()) {
    std::vector<uint32_t> answers;
    for (uint32_t color : used.forced) answers.push_back(after_forcing(used, color & kRgb));
    NearestCells cells(used.forced);
    recolor(pixels, count, [&](uint32_t rgb) { return answers[cells.nearest(rgb)]; });
  } else if (!used.replacement.empty() || !used.variant.empty()) {
    const ChangedColors changed(used);
    recolor(pixels, count, [&](uint32_t rgb) { return changed.answer(rgb); });
  }
  if (used.variant.empty()) return;
  for (int y = 0; y < 16; ++y) {
    std::memcpy(
        pixels + ((size_t(height) - 16 + size_t(y)) * size_t(width) + size_t(width) - 8) * 4,
        &used.variant[size_t(y) * 8], 8 * 4);
  }
}
