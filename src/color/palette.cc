/*
 * Keeps a palette of at most 256 packed colours by scanning its entries in order. pal_color looks
 * a colour up and, failing an exact match, appends it or blends it into a stored entry, so indexes
 * stay valid while the colours behind them drift. pal_add leaves stored entries as they are.
 */
#include "color/palette.h"

namespace {

constexpr int kNear = 36;  // distances up to this merge instead of appending

int channel(uint32_t color, int shift) {
  return static_cast<int>(color >> shift & 0xff);
}

int square(int v) {
  return v * v;
}

int append(Palette* palette, int r, int g, int b, int a) {
  // The caller has made sure that count is below 256. The mask turns kIgnoreAlpha (-1) into 255,
  // an opaque entry.
  palette->colors[palette->count] = pack_rgba(r, g, b, a & 0xff);
  return palette->count++;
}

}  // namespace

int pal_color(Palette* palette, int r, int g, int b, int a) {
  if (palette->count <= 0) {
    palette->count = 0;
    return append(palette, r, g, b, a);
  }
  const bool ignore_alpha = a == kIgnoreAlpha;
  // Each pass ignores one more low bit of every channel. Passes after the first run only on a full
  // palette: with room, shift 1 either merges or appends.
  for (int shift = 1; shift <= 8; ++shift) {
    int best_distance = kFartherThanAnyDistance;
    int best_index = -1;
    bool stopped_at_zero = false;
    for (int j = 0; j < palette->count; ++j) {
      const uint32_t entry = palette->colors[j];
      const int er = channel(entry, 0), eg = channel(entry, 8), eb = channel(entry, 16),
                ea = channel(entry, 24);
      if (er == r && eg == g && eb == b && (ignore_alpha || ea == a)) return j;
      if ((r >> shift) != (er >> shift) || (g >> shift) != (eg >> shift) ||
          (b >> shift) != (eb >> shift) || (!ignore_alpha && (a >> shift) != (ea >> shift))) {
        continue;
      }
      // The alpha term is a plain signed difference, so a distance may be zero or negative
      // for a colour that is not an exact match.
      int distance = square(r - er) + square(g - eg) + square(b - eb);
      if (!ignore_alpha) distance += a - ea;
      if (distance < best_distance) {
        best_distance = distance;
        best_index = j;
      }
      if (best_distance == 0) {
        stopped_at_zero = true;
        break;
      }
    }
    const bool far = !stopped_at_zero && best_distance > kNear;
    if ((ignore_alpha || far) && palette->count < 256) return append(palette, r, g, b, a);
    if (best_index >= 0) {
      uint32_t& entry = palette->colors[best_index];
      uint32_t merged_alpha = ignore_alpha ? entry >> 24 : (channel(entry, 24) + a) >> 1;
      // Halves round down: 10 and 13 give 11.
      entry = pack_rgba((channel(entry, 0) + r) >> 1, (channel(entry, 8) + g) >> 1,
                        (channel(entry, 16) + b) >> 1, merged_alpha);
      return best_index;
    }
  }
  return 0;
}

bool pal_add(Palette* palette, uint32_t color) {
  for (int32_t i = 0; i < palette->count; ++i) {
    if (palette->colors[i] == color) return true;
  }
  // Needs count below 256 on entry. Storing the 256th colour already returns false.
  palette->colors[palette->count++] = color;
  return palette->count < 256;
}
