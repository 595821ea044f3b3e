#include "compose/area_copy.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "base/memory.h"
#include "base/simd.h"

namespace {

// The cut-out while its operators are applied: W x H pixels of 4 bytes, rows without gaps.
struct Block {
  uint32_t* pixels;
  int64_t width;
  int64_t height;
};

enum class WriteMode { kReplace, kBlend, kErase };

// Largest block the program tries to allocate (256 GiB); a bigger one, as repeated doubling
// can ask for, counts as memory exhausted.
constexpr int64_t kMaxBlockPixels = INT64_C(1) << 36;

// A new block of width x height pixels, or null when memory runs out.
uint32_t* allocate_pixels(int64_t width, int64_t height) {
  if (width > kMaxBlockPixels / height) return nullptr;
  return static_cast<uint32_t*>(mem_alloc(static_cast<size_t>(width * height) * 4));
}

// A quarter turn: clockwise, old (x, y) goes to new (H - 1 - y, x); counter-clockwise, to
// new (y, W - 1 - x). The new block is H wide. False when memory runs out.
bool rotate(Block& b, bool clockwise) {
  uint32_t* turned = allocate_pixels(b.height, b.width);
  if (!turned) return false;
  const int64_t w = b.width, h = b.height;
  for (int64_t y = 0; y < h; ++y) {
    const uint32_t* row = b.pixels + y * w;
    for (int64_t x = 0; x < w; ++x) {
      int64_t nx = clockwise ? h - 1 - y : y;
      int64_t ny = clockwise ? x : w - 1 - x;
      turned[ny * h + nx] = row[x];
    }
  }
  std::free(b.pixels);
  b = Block{turned, h, w};
  return true;
}

// Every pixel becomes a 2 x 2 square of copies. False when memory runs out.
bool grow(Block& b) {
  const int64_t w = b.width, h = b.height;
  uint32_t* grown = allocate_pixels(w * 2, h * 2);
  if (!grown) return false;
  for (int64_t y = 0; y < h; ++y) {
    uint32_t* top = grown + (2 * y) * (2 * w);
    for (int64_t x = 0; x < w; ++x) top[2 * x] = top[2 * x + 1] = b.pixels[y * w + x];
    std::memcpy(top + 2 * w, top, static_cast<size_t>(2 * w) * 4);
  }
  std::free(b.pixels);
  b = Block{grown, w * 2, h * 2};
  return true;
}

// h: the order of the rows is reversed (top to bottom).
void flip_rows(Block& b) {
  for (int64_t j = 0; j < b.height / 2; ++j) {
    uint32_t* top = b.pixels + j * b.width;
    uint32_t* bottom = b.pixels + (b.height - 1 - j) * b.width;
    for (int64_t x = 0; x < b.width; ++x) std::swap(top[x], bottom[x]);
  }
}

// v: every row is reversed (left to right).
void flip_columns(Block& b) {
  for (int64_t y = 0; y < b.height; ++y) {
    uint32_t* row = b.pixels + y * b.width;
    for (int64_t i = 0; i < b.width / 2; ++i) std::swap(row[i], row[b.width - 1 - i]);
  }
}

// The operator letters of an area: up to the first zero, and at most 31.
std::string_view operator_letters(const Area* area) {
  const char* end = std::find(area->operators, area->operators + 31, '\0');
  return std::string_view(area->operators, size_t(end - area->operators));
}

// Whether the operators turn, grow or flip the cut-out, so that it needs a block of its own.
bool reshapes(std::string_view letters) {
  return letters.find_first_of("rcghv") != letters.npos;
}

// Turns, grows and flips the block as the operators say, in their order. False when memory
// runs out.
bool reshape(Block& b, std::string_view letters) {
  for (const char op : letters) {
    bool ok = true;
    switch (op) {
      case 'r':
        ok = rotate(b, true);
        break;
      case 'c':
        ok = rotate(b, false);
        break;
      case 'g':
        ok = grow(b);
        break;
      case 'h':
        flip_rows(b);
        break;
      case 'v':
        flip_columns(b);
        break;
      default:
        break;
    }
    if (!ok) return false;
  }
  return true;
}

// How the pixels go into the output: the later of a and e decides.
WriteMode write_mode(std::string_view letters) {
  WriteMode mode = WriteMode::kReplace;
  for (const char op : letters) {
    if (op == 'a') mode = WriteMode::kBlend;
    if (op == 'e') mode = WriteMode::kErase;
  }
  return mode;
}

// Blending takes the source pixel whole where the output is fully transparent, and else
// (s * t + d * (256 - t)) >> 8 in every channel, t being the source alpha: the alpha channel's
// rule (t * t + ...) is the same formula, and a source alpha of 0 leaves the output as it was.
void blend_pixel(const uint8_t* s, uint8_t* d) {
  if (d[3] == 0) {
    std::memcpy(d, s, 4);
    return;
  }
  const unsigned t = s[3];
  for (int c = 0; c < 4; ++c) d[c] = static_cast<uint8_t>((s[c] * t + d[c] * (256 - t)) >> 8);
}

void blend_row(const uint8_t* src, uint8_t* dst, int64_t columns) {
  int64_t x = 0;
#if TAVROLIN_SSE2
  // Four pixels at a time, in 16-bit lanes: every sum stays within 65280, so nothing wraps.
  const __m128i zero = _mm_setzero_si128(), alpha = _mm_set1_epi32(int(0xff000000));
  const __m128i full = _mm_set1_epi16(256);
  for (; x + 4 <= columns; x += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x * 4));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x * 4));
    // Most of a sprite sheet is clear: a clear output takes the source as it is, and a clear
    // source leaves a visible output as it is.
    const __m128i clear = _mm_cmpeq_epi32(_mm_and_si128(d, alpha), zero);
    const int clear_output = _mm_movemask_epi8(clear);
    if (clear_output == 0xffff) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x * 4), s);
      continue;
    }
    const int clear_source = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alpha), zero));
    if (clear_source == 0xffff) {
      if (clear_output == 0) continue;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x * 4),
                       _mm_or_si128(_mm_and_si128(clear, s), _mm_andnot_si128(clear, d)));
      continue;
    }
    const __m128i s_lo = _mm_unpacklo_epi8(s, zero), s_hi = _mm_unpackhi_epi8(s, zero);
    const __m128i d_lo = _mm_unpacklo_epi8(d, zero), d_hi = _mm_unpackhi_epi8(d, zero);
    const __m128i t_lo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s_lo, 0xff), 0xff);
    const __m128i t_hi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s_hi, 0xff), 0xff);
    const __m128i b_lo =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s_lo, t_lo),
                                     _mm_mullo_epi16(d_lo, _mm_sub_epi16(full, t_lo))),
                       8);
    const __m128i b_hi =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s_hi, t_hi),
                                     _mm_mullo_epi16(d_hi, _mm_sub_epi16(full, t_hi))),
                       8);
    const __m128i blended = _mm_packus_epi16(b_lo, b_hi);
    const __m128i out = _mm_or_si128(_mm_and_si128(clear, s), _mm_andnot_si128(clear, blended));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x * 4), out);
  }
#endif
  for (; x < columns; ++x) blend_pixel(src + x * 4, dst + x * 4);
}

void erase_row(const uint8_t* src, uint8_t* dst, int64_t columns) {
  for (int64_t x = 0; x < columns; ++x) {
    if (src[x * 4 + 3] != 0) std::memset(dst + x * 4, 0, 4);
  }
}

// Pixels to write: `width` x `height` of them, rows `stride` bytes apart.
struct Rows {
  const uint8_t* first;
  int64_t stride;
  int64_t width;
  int64_t height;
};

void write_rows(const Rows& b, Image& out, int32_t dstx, int32_t dsty, WriteMode mode) {
  const int64_t columns = std::min<int64_t>(b.width, out.width - dstx);
  const int64_t rows = std::min<int64_t>(b.height, out.height - dsty);
  for (int64_t y = 0; y < rows; ++y) {
    const uint8_t* src = b.first + y * b.stride;
    uint8_t* dst = out.pixels + ((dsty + y) * int64_t{out.width} + dstx) * 4;
    if (mode == WriteMode::kReplace) {
      std::memcpy(dst, src, static_cast<size_t>(columns) * 4);
    } else if (mode == WriteMode::kBlend) {
      blend_row(src, dst, columns);
    } else {
      erase_row(src, dst, columns);
    }
  }
}

}  // namespace

Status compose_copy_area(const Image* input, const Area* area, Image* output) {
  const uint8_t* pixels = input->pixels;
  const int32_t width = input->width, height = input->height;
  if (!pixels || width <= 0 || height <= 0 || !output->pixels) return status_ok();
  Image& out = *output;

  int64_t w = area->width, h = area->height;
  if (area->srcx + w > width) w = int64_t{width} - area->srcx;
  if (area->srcy + h > height) h = int64_t{height} - area->srcy;
  if (w <= 0 || h <= 0) return status_ok();
  if (area->dstx + w > out.width) w = int64_t{out.width} - area->dstx;
  if (area->dsty + h > out.height) h = int64_t{out.height} - area->dsty;
  if (w <= 0 || h <= 0) return status_ok();

  const uint8_t* corner = pixels + (area->srcy * int64_t{width} + area->srcx) * 4;
  const std::string_view letters = operator_letters(area);
  const WriteMode mode = write_mode(letters);
  if (!reshapes(letters)) {
    // The rectangle goes out as it is: straight from the input.
    write_rows(Rows{corner, int64_t{width} * 4, w, h}, out, area->dstx, area->dsty, mode);
    return status_ok();
  }
  Block block{allocate_pixels(w, h), w, h};
  if (!block.pixels) return status_no_memory();
  for (int64_t y = 0; y < h; ++y) {
    std::memcpy(block.pixels + y * w, corner + y * int64_t{width} * 4, static_cast<size_t>(w) * 4);
  }
  const bool reshaped = reshape(block, letters);
  if (reshaped) {
    const auto* first = reinterpret_cast<const uint8_t*>(block.pixels);
    write_rows(Rows{first, block.width * 4, block.width, block.height}, out, area->dstx, area->dsty,
               mode);
  }
  std::free(block.pixels);
  return reshaped ? status_ok() : status_no_memory();
}
