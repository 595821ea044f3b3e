// The packer on generated sets of frames of mixed sizes (8 to 128 a side, as trimmed sprites
// are), against a plain MaxRects packer run with one rule at a time on the same frames; and,
// to set the packer's time beside the rest of a run, decoding such sprites and writing one
// full sheet of them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "image/image_loader.h"
#include "image/png_writer.h"
#include "pack/place/packer.h"
#include "reference_max_rects.h"
#include "support/seeded_random.h"

namespace {

constexpr int32_t kSheet = 2048;

// `n` frame sizes, each side 8 to 128, the same on every run.
std::vector<PackItem> frame_sizes(int64_t n) {
  SeededRandom random(2027);
  std::vector<PackItem> items(static_cast<size_t>(n));
  for (PackItem& item : items) {
    item.w = 8 + random.below(121);
    item.h = 8 + random.below(121);
  }
  return items;
}

// The counters of a layout: its sheets, and the occupancy (the frames' area over the
// sheets') of all of them and of all but the last.
void report(const std::vector<int64_t>& sheet_areas, const std::vector<int64_t>& frame_areas,
            benchmark::State* state) {
  double sheets = 0, frames = 0;
  for (size_t i = 0; i + 1 < sheet_areas.size(); ++i) {
    sheets += double(sheet_areas[i]);
    frames += double(frame_areas[i]);
  }
  state->counters["sheets"] = double(sheet_areas.size());
  state->counters["full"] = frames / sheets;
  state->counters["occupancy"] =
      (frames + double(frame_areas.back())) / (sheets + double(sheet_areas.back()));
}

void BM_PackFrames(benchmark::State& state) {
  const std::vector<PackItem> items = frame_sizes(state.range(0));
  PackOptions options;
  options.max_w = options.max_h = kSheet;
  PackResult result;
  for (auto _ : state) {
    result = place_pack(items, options);
    benchmark::DoNotOptimize(result.places.data());
  }
  std::vector<int64_t> sheet_areas, frame_areas(result.sheets.size());
  for (const PackSheet& s : result.sheets) sheet_areas.push_back(int64_t(s.width) * s.height);
  for (size_t i = 0; i < items.size(); ++i)
    frame_areas[size_t(result.places[i].sheet)] += int64_t(items[i].w) * items[i].h;
  report(sheet_areas, frame_areas, &state);
}
BENCHMARK(BM_PackFrames)->ArgName("frames")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The reference with one rule, the frames by area, largest first (ties by index).
void BM_ReferenceMaxRects(benchmark::State& state) {
  const std::vector<PackItem> items = frame_sizes(state.range(0));
  std::vector<ReferenceSize> frames;
  for (const PackItem& item : items) frames.push_back({item.w, item.h});
  std::stable_sort(frames.begin(), frames.end(),
                   [](const ReferenceSize& a, const ReferenceSize& b) {
                     return int64_t(a.w) * a.h > int64_t(b.w) * b.h;
                   });
  const ReferenceRule rule = ReferenceRule(state.range(1));
  ReferenceLayout layout;
  for (auto _ : state) {
    layout = reference_pack(frames, kSheet, kSheet, rule);
    benchmark::DoNotOptimize(layout.sheet_areas.data());
  }
  report(layout.sheet_areas, layout.frame_areas, &state);
}
BENCHMARK(BM_ReferenceMaxRects)
    ->ArgNames({"frames", "rule"})
    ->ArgsProduct({{1000, 10000}, {0, 1, 2, 3, 4}})
    ->Unit(benchmark::kMillisecond);

// A sprite: a shape with a soft edge on a transparent box, in one colour with a little noise.
void draw_sprite(uint8_t* pixels, int32_t stride, int32_t w, int32_t h, SeededRandom* random) {
  const int r = random->below(256), g = random->below(256), b = random->below(256);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const double dx = (x + 0.5) / w * 2 - 1, dy = (y + 0.5) / h * 2 - 1;
      const double edge = (1 - (dx * dx + dy * dy)) * 8;
      uint8_t* p = pixels + (size_t(y) * size_t(stride) + size_t(x)) * 4;
      const int noise = random->below(16);
      p[0] = uint8_t(std::min(255, r + noise));
      p[1] = uint8_t(std::min(255, g + noise));
      p[2] = uint8_t(std::min(255, b + noise));
      p[3] = uint8_t(std::clamp(edge, 0.0, 1.0) * 255);
    }
  }
}

// The bytes of `image` written as a truecolor PNG.
std::vector<uint8_t> png_bytes(const Image& image) {
  std::FILE* file = std::tmpfile();
  if (!file) std::abort();
  PngOptions options;
  options.indexed = false;
  if (!img_write_png(file, &image, &options).ok()) std::abort();
  std::vector<uint8_t> bytes(size_t(std::ftell(file)));
  std::rewind(file);
  if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
  std::fclose(file);
  return bytes;
}

// Decoding 1,000 sprite files of the packer's sizes.
void BM_DecodeSprites(benchmark::State& state) {
  const std::vector<PackItem> items = frame_sizes(1000);
  SeededRandom random(7);
  std::vector<std::vector<uint8_t>> files;
  for (const PackItem& item : items) {
    std::vector<uint8_t> pixels(size_t(item.w) * size_t(item.h) * 4);
    draw_sprite(pixels.data(), item.w, item.w, item.h, &random);
    files.push_back(png_bytes(Image{pixels.data(), item.w, item.h}));
  }
  for (auto _ : state) {
    for (const std::vector<uint8_t>& file : files) {
      DecodedImage decoded;
      if (!img_decode_file(file.data(), file.size(), &decoded).ok()) std::abort();
      std::free(decoded.image.pixels);
      std::free(decoded.comment);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(files.size()));
}
BENCHMARK(BM_DecodeSprites)->Unit(benchmark::kMillisecond);

// Writing the first sheet of the 10,000 frames' layout, its sprites drawn in, as a truecolor
// PNG (the project's writer: level 9, no filter).
void BM_WriteSheet(benchmark::State& state) {
  const std::vector<PackItem> items = frame_sizes(10000);
  const PackResult layout = place_pack(items, PackOptions{});
  const PackSheet& size = layout.sheets[0];
  std::vector<uint8_t> pixels(size_t(size.width) * size_t(size.height) * 4);
  SeededRandom random(7);
  for (size_t i = 0; i < items.size(); ++i) {
    const PackPlace& p = layout.places[i];
    if (p.sheet != 0) continue;
    uint8_t* at = pixels.data() + (size_t(p.y) * size_t(size.width) + size_t(p.x)) * 4;
    draw_sprite(at, size.width, items[i].w, items[i].h, &random);
  }
  const Image sheet{pixels.data(), size.width, size.height};
  PngOptions options;
  options.indexed = false;
  for (auto _ : state) {
    std::FILE* file = std::tmpfile();
    if (!file || !img_write_png(file, &sheet, &options).ok()) std::abort();
    std::fclose(file);
  }
}
BENCHMARK(BM_WriteSheet)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
