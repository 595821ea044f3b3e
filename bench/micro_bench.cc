// Micro-benchmarks of the per-pixel work: the palette builder, the colour passes and the area
// copy, on pictures made here.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "color/color_passes.h"
#include "color/nearest_cells.h"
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

// The nearest scenario's palette: 8 levels of red and green, 4 of blue, opaque.
std::vector<uint32_t> hex_palette() {
  std::vector<uint32_t> colors;
  for (uint32_t i = 0; i < 256; ++i)
    colors.push_back(pack_rgba(i / 32 * 255 / 7, i / 4 % 8 * 255 / 7, i % 4 * 85, 255));
  return colors;
}

// A 512 x 512 gradient stepping every 8 pixels under a noise of 0 to 5 a channel (as the
// nearest scenario's tiles), with `alphas` levels of alpha: nearly every pixel a colour of its
// own, neighbours in nearby cells.
std::vector<uint32_t> noisy_colors(int alphas) {
  std::vector<uint32_t> colors(512 * 512);
  SeededRandom random(13);
  for (uint32_t i = 0; i < 512 * 512; ++i) {
    const uint32_t x = i % 512, y = i / 512;
    colors[i] = pack_rgba(
        40 + x / 8 + uint32_t(random.below(6)), 90 + y / 8 + uint32_t(random.below(6)),
        (x + y) / 32 + uint32_t(random.below(6)), 255 - uint32_t(random.below(alphas)) * 60);
  }
  return colors;
}

// The nearest of the 256 entries for each of the 2^18 colours: by the plain walk (0), through
// cells made within the iteration (1: what a call of pal_passes pays), and through cells made
// beforehand (2: the lookups alone). The distance is R, G, B (`alphas` 1) or R, G, B, A with
// the first entry left out (4 levels of alpha).
void BM_NearestEntry(benchmark::State& state) {
  const std::vector<uint32_t> palette = hex_palette();
  const int alphas = int(state.range(1));
  const std::vector<uint32_t> colors = noisy_colors(alphas);
  const PalDistance distance = alphas == 1 ? PalDistance::kRgb : PalDistance::kRgba;
  const int excluded = alphas == 1 ? kPalNoExclusion : 0;
  auto lookup = distance == PalDistance::kRgb ? pal_cells_nearest_rgb : pal_cells_nearest_rgba;
  PalCells warm;
  pal_cells_init(&warm, palette.data(), 256, distance, excluded);
  for (uint32_t c : colors) lookup(&warm, c);
  for (auto _ : state) {
    int sum = 0;
    if (state.range(0) == 0) {
      for (uint32_t c : colors)
        sum += pal_nearest_plain(palette.data(), 256, distance, excluded, c);
    } else if (state.range(0) == 1) {
      PalCells cells;
      pal_cells_init(&cells, palette.data(), 256, distance, excluded);
      for (uint32_t c : colors) sum += lookup(&cells, c);
      pal_cells_free(&cells);
    } else {
      for (uint32_t c : colors) sum += lookup(&warm, c);
    }
    benchmark::DoNotOptimize(sum);
  }
  pal_cells_free(&warm);
  state.SetItemsProcessed(int64_t(state.iterations()) * 512 * 512);
}
BENCHMARK(BM_NearestEntry)
    ->ArgNames({"cells", "alphas"})
    ->ArgsProduct({{0, 1, 2}, {1, 4}})
    ->Unit(benchmark::kMillisecond);

// pal_force with the hex palette over those colours: the cells, the entries' answers and the
// walk.
void BM_PalForceHex(benchmark::State& state) {
  Palette palette{};
  for (uint32_t c : hex_palette()) palette.colors[palette.count++] = c;
  const std::vector<uint32_t> colors = noisy_colors(1);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<uint32_t> px = colors;
    Image image{reinterpret_cast<uint8_t*>(px.data()), 512, 512};
    state.ResumeTiming();
    pal_force(&image, &palette);
    benchmark::DoNotOptimize(px.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 512 * 512);
}
BENCHMARK(BM_PalForceHex)->Unit(benchmark::kMillisecond);

// compose_copy_area of a 256 x 256 area through each operator.
void BM_ImgBlit(benchmark::State& state, const char* operators) {
  std::vector<uint8_t> output_pixels(512 * 512 * 4);
  Image output{output_pixels.data(), 512, 512};
  std::vector<uint8_t> pixels = gradient(256 * 256, 9);
  for (size_t i = 0; i < 256 * 256; ++i) pixels[i * 4 + 3] = uint8_t(i * 7);
  const Image input{pixels.data(), 256, 256};
  Area area{};
  area.width = area.height = 256;
  std::strncpy(area.operators, operators, 31);
  for (auto _ : state) compose_copy_area(&input, &area, &output);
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
