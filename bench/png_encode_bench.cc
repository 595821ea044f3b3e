// The PNG encoder's three ways of compressing the image data on a generated sheet of sprites
// (shapes in 30 colours at 7 alphas on a transparent ground, as the packer's sheets hold):
// one zlib level-9 stream, fixed-size pieces on 1 and 2 threads, libdeflate; and libdeflate's
// levels 10 to 12 on the same rows, which chose kBestLevel. The counter "bytes" is the size of
// the file (or of the zlib stream, for the levels).
#include <benchmark/benchmark.h>
#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "image/png_encoder.h"
#include "support/seeded_random.h"

namespace {

constexpr int32_t kSide = 1024;

// The sheet's colour of `base` (of the 30) at alpha level `level` (0 to 6).
uint32_t color_of(int base, int level) {
  const uint32_t r = uint32_t(base * 37 % 256), g = uint32_t(base * 91 % 256),
                 b = uint32_t(base * 53 % 256), a = uint32_t(level * 255 / 6);
  return level == 0 ? 0 : r | g << 8 | b << 16 | a << 24;
}

// Sprites of 8 to 128 a side on shelves, each an ellipse or a box, some striped, with a soft
// edge at the seven alphas; the same sheet on every run.
std::vector<uint32_t> sprite_sheet() {
  std::vector<uint32_t> sheet(size_t(kSide) * kSide, 0);
  SeededRandom random(2027);
  for (int32_t top = 0, shelf = 0; top < kSide; top += shelf + 2) {
    shelf = 8 + random.below(121);
    for (int32_t left = 0; left < kSide;) {
      const int32_t w = 8 + random.below(121), h = 8 + random.below(shelf - 7);
      const int base = random.below(30), stripe = random.below(3) == 0 ? 2 + random.below(6) : 0;
      const bool ellipse = random.below(2) == 0;
      for (int32_t y = 0; y < h && top + y < kSide; ++y) {
        for (int32_t x = 0; x < w && left + x < kSide; ++x) {
          const double dx = (x + 0.5) / w * 2 - 1, dy = (y + 0.5) / h * 2 - 1;
          const double inside = ellipse ? 1 - (dx * dx + dy * dy) : 1 - std::max(dx * dx, dy * dy);
          const int level = std::clamp(int(inside * 24), 0, 6);
          const int shade = stripe && (x + y) / stripe % 2 ? (base + 1) % 30 : base;
          sheet[size_t(top + y) * kSide + size_t(left + x)] = color_of(shade, level);
        }
      }
      left += w + 2;
    }
  }
  return sheet;
}

struct Sheets {
  std::vector<uint8_t> rgba;
  std::vector<uint8_t> indexes;
  ExactPalette palette{};
};

const Sheets& sheets() {
  static const Sheets made = [] {
    Sheets s;
    const std::vector<uint32_t> colors = sprite_sheet();
    std::map<uint32_t, uint8_t> index_of;
    for (const uint32_t c : colors) {
      if (index_of.emplace(c, uint8_t(s.palette.count)).second)
        s.palette.entries[s.palette.count++] = c;
      s.indexes.push_back(index_of[c]);
      for (int shift = 0; shift < 32; shift += 8) s.rgba.push_back(uint8_t(c >> shift));
    }
    return s;
  }();
  return made;
}

void encode(benchmark::State& state, bool indexed) {
  const Sheets& s = sheets();
  PngEncodeOptions options;
  options.compression = PngCompression(state.range(0));
  options.threads = int(state.range(1));
  const Image image{const_cast<uint8_t*>(s.rgba.data()), kSide, kSide};
  const IndexedImage index_image{s.indexes.data(), kSide, kSide, &s.palette};
  size_t bytes = 0;
  for (auto _ : state) {
    ByteBuffer out;
    const Status status = indexed ? img_encode_indexed_png(&index_image, 8, &options, &out)
                                  : img_encode_rgba_png(&image, &options, &out);
    if (!status.ok()) std::abort();
    bytes = out.size;
    buffer_free(&out);
  }
  state.counters["bytes"] = double(bytes);
}

void BM_EncodeIndexed(benchmark::State& state) {
  encode(state, true);
}
void BM_EncodeRgba(benchmark::State& state) {
  encode(state, false);
}
// Each compression (0 zlib 9, 1 pieces, 2 best) on one thread, and the pieces on two.
void encode_args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"compression", "threads"})->Args({0, 1})->Args({1, 1})->Args({1, 2})->Args({2, 1});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_EncodeIndexed)->Apply(encode_args);
BENCHMARK(BM_EncodeRgba)->Apply(encode_args);

// libdeflate at one level on the filtered RGBA rows.
void BM_LibdeflateLevel(benchmark::State& state) {
  const Sheets& s = sheets();
  std::vector<uint8_t> rows;
  for (int32_t y = 0; y < kSide; ++y) {
    rows.push_back(0);
    rows.insert(rows.end(), s.rgba.begin() + y * kSide * 4, s.rgba.begin() + (y + 1) * kSide * 4);
  }
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(int(state.range(0)));
  std::vector<uint8_t> out(libdeflate_zlib_compress_bound(compressor, rows.size()));
  size_t bytes = 0;
  for (auto _ : state)
    bytes = libdeflate_zlib_compress(compressor, rows.data(), rows.size(), out.data(), out.size());
  libdeflate_free_compressor(compressor);
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_LibdeflateLevel)->ArgName("level")->DenseRange(9, 12)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
