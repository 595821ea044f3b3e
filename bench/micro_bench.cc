// Micro-benchmarks of the per-pixel work: the palette builder, the colour passes and the area
// copy, on pictures made here.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "color/color_passes.h"
#include "color/palette.h"
#include "color/palette_index.h"
#include "compose/area_copy.h"
#include "support/seeded_random.h"

namespace {

// A gradient with a little noise, `count` pixels.
std::vector<uint8_t> gradient(size_t count, uint32_t seed) {
  std::vector<uint8_t> px(count * 4);
  SeededRandom random(seed);
  for (size_t i = 0; i < count; ++i) {
    px[i * 4] = uint8_t(i / 64 + (random.next() & 3));
    px[i * 4 + 1] = uint8_t(i % 64 * 4 + (random.next() & 3));
    px[i * 4 + 2] = uint8_t(i / 4096 * 16);
    px[i * 4 + 3] = 255;
  }
  return px;
}

// pal_color while the palette fills and then merges, as the PNG writer calls it.
void BM_PalColorFillAndMerge(benchmark::State& state) {
  const std::vector<uint8_t> px = gradient(1 << 16, 7);
  std::vector<uint8_t> indexes(1 << 16);
  for (auto _ : state) {
    Palette palette{};
    if (state.range(0)) {
      PaletteIndex* index = pal_index_create(&palette);
      pal_index_pixels(&palette, index, px.data(), 1 << 16, indexes.data());
      pal_index_free(index);
    } else {
      for (size_t i = 0; i < (1 << 16); ++i) {
        indexes[i] =
            uint8_t(pal_color(&palette, px[i * 4], px[i * 4 + 1], px[i * 4 + 2], px[i * 4 + 3]));
      }
    }
    benchmark::DoNotOptimize(indexes.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * (1 << 16));
}
BENCHMARK(BM_PalColorFillAndMerge)->ArgName("indexed")->Arg(0)->Arg(1);

// pal_color on a settled palette: the same 64 colours again and again.
void BM_PalColorRepeated(benchmark::State& state) {
  std::vector<uint8_t> px((1 << 16) * 4);
  for (size_t i = 0; i < (1 << 16); ++i) {
    const uint32_t c = uint32_t(i % 64) * 0x3f1d07u;
    std::memcpy(&px[i * 4], &c, 3);
    px[i * 4 + 3] = 255;
  }
  std::vector<uint8_t> indexes(1 << 16);
  Palette palette{};
  PaletteIndex* index = pal_index_create(&palette);
  for (auto _ : state) {
    if (state.range(0)) {
      pal_index_pixels(&palette, index, px.data(), 1 << 16, indexes.data());
    } else {
      for (size_t i = 0; i < (1 << 16); ++i) {
        indexes[i] =
            uint8_t(pal_color(&palette, px[i * 4], px[i * 4 + 1], px[i * 4 + 2], px[i * 4 + 3]));
      }
    }
    benchmark::DoNotOptimize(indexes.data());
  }
  pal_index_free(index);
  state.SetItemsProcessed(int64_t(state.iterations()) * (1 << 16));
}
BENCHMARK(BM_PalColorRepeated)->ArgName("indexed")->Arg(0)->Arg(1);

// Times `pass` on fresh copies of a 512 x 512 gradient.
template <class Pass>
void time_pass(benchmark::State& state, Pass pass) {
  const std::vector<uint8_t> source = gradient(512 * 512, 11);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<uint8_t> px = source;
    Image image{px.data(), 512, 512};
    state.ResumeTiming();
    pass(&image);
    benchmark::DoNotOptimize(px.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 512 * 512);
}

// pal_force with a full palette of 256 colours over a 512 x 512 gradient.
void BM_PalForce256(benchmark::State& state) {
  Palette palette{};
  SeededRandom random(3);
  for (int i = 0; i < 256; ++i) palette.colors[palette.count++] = random.next() | 0xff000000;
  time_pass(state, [&](Image* image) { pal_force(image, &palette); });
}
BENCHMARK(BM_PalForce256);

// pal_replace with a 256 x 64 replacement image over a 512 x 512 gradient.
void BM_PalReplaceLarge(benchmark::State& state) {
  std::vector<uint8_t> rows = gradient(256 * 64, 5);
  Image replacement{rows.data(), 256, 64};
  time_pass(state, [&](Image* image) { pal_replace(image, &replacement); });
}
BENCHMARK(BM_PalReplaceLarge);

// img_copy_area of a 256 x 256 area through each operator.
void BM_ImgBlit(benchmark::State& state, const char* operators) {
  std::vector<uint8_t> output_pixels(512 * 512 * 4);
  Image output{output_pixels.data(), 512, 512};
  std::vector<uint8_t> pixels = gradient(256 * 256, 9);
  for (size_t i = 0; i < 256 * 256; ++i) pixels[i * 4 + 3] = uint8_t(i * 7);
  const Image input{pixels.data(), 256, 256};
  Area area{};
  area.width = area.height = 256;
  std::strncpy(area.operators, operators, 31);
  for (auto _ : state) img_copy_area(&input, &area, &output);
  state.SetItemsProcessed(int64_t(state.iterations()) * 256 * 256);
}
BENCHMARK_CAPTURE(BM_ImgBlit, replace, "");
BENCHMARK_CAPTURE(BM_ImgBlit, blend, "a");
BENCHMARK_CAPTURE(BM_ImgBlit, erase, "e");
BENCHMARK_CAPTURE(BM_ImgBlit, rotate_cw, "r");
BENCHMARK_CAPTURE(BM_ImgBlit, rotate_ccw, "c");
BENCHMARK_CAPTURE(BM_ImgBlit, flip_rows, "h");
BENCHMARK_CAPTURE(BM_ImgBlit, flip_columns, "v");
BENCHMARK_CAPTURE(BM_ImgBlit, grow, "g");

}  // namespace

BENCHMARK_MAIN();
