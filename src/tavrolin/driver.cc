#include "tavrolin/driver.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/memory.h"
#include "base/number_scan.h"
#include "compose/sheet_build.h"
#include "tavrolin/process_end.h"
#include "tavrolin/progress.h"
#include "tavrolin/run_adapters.h"
#include "tavrolin/run_state.h"
#include "tavrolin/usage.h"

namespace {

constexpr int32_t kMaxFirstSide = 16384;
constexpr int kGoOn = -1;  // scan result: the run continues

// The positional arguments of the command line.
struct Positionals {
  const char* list_path = nullptr;
  const char* output = nullptr;
  char** inputs = nullptr;
  int input_count = 0;
};

// Reads one "%d" of scanf from *text: white space, an optional sign and at least one digit.
// Saturates far outside the 32-bit range so that callers can tell it is out of range.
bool scan_int(const char** text, int64_t* value) {
  const ScannedNumber n = scan_decimal(*text, std::strlen(*text), 0, uint64_t{1} << 40);
  if (!n.has_digits) return false;
  *value = scanned_value(n);
  *text += n.end;
  return true;
}

// Reads "w,h" as scanf's "%d,%d" does; a lone first number stands for both. Returns false
// when no number is read.
bool scan_pair(const char* text, int64_t* w, int64_t* h) {
  if (!scan_int(&text, w)) return false;
  if (*text++ != ',' || !scan_int(&text, h)) *h = *w;
  return true;
}

bool fits_int32(int64_t v) {
  return v >= INT32_MIN && v <= INT32_MAX;
}

int32_t clamp_int32(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

void set_output_size(const char* value) {
  int64_t w, h;
  if (!scan_pair(value, &w, &h)) return;
  g_run.out_w = clamp_int32(w);
  g_run.out_h = clamp_int32(h);
  g_run.out_size_out_of_range = !fits_int32(w) || !fits_int32(h);
}

int set_minimum_size(const char* value) {
  int64_t w, h;
  if (!scan_pair(value, &w, &h)) return kGoOn;
  if (w < 1 || w > kMaxFirstSide || h < 1 || h > kMaxFirstSide) {
    std::fprintf(stderr, "Invalid minimum frame size %s\r\n", value);
    return kExitFailure;
  }
  g_run.min_w = static_cast<int32_t>(w);
  g_run.min_h = static_cast<int32_t>(h);
  return kGoOn;
}

int load_forced_palette(const char* path) {
  pal_load(path, &g_run.forced);
  if (g_run.forced.count > 0) return kGoOn;
  std::fprintf(stderr, "Unable to load forced palette %s\r\n", path);
  return kExitFailure;
}

// Loads an option image into `slot`, replacing what it held; false when it cannot be loaded.
bool load_option_image(const char* path, Image* slot) {
  std::free(slot->pixels);
  *slot = Image{};
  slot->pixels = img_load(path, &slot->width, &slot->height);
  return slot->pixels != nullptr;
}

int load_replacement(const char* path) {
  Image& image = g_run.replacement;
  if (load_option_image(path, &image) && image.width >= 1 && image.height >= 2) return kGoOn;
  std::fprintf(stderr, "Unable to load replacement palette %s\r\n", path);
  return kExitFailure;
}

int load_variant(const char* path) {
  Image& image = g_run.variant;
  if (load_option_image(path, &image) && image.width == 8 && image.height == 16) return kGoOn;
  std::fprintf(stderr, "Unable to load variant palette %s\r\n", path);
  return kExitFailure;
}

int apply_valued_option(char letter, const char* value) {
  switch (letter) {
    case 's':
      set_output_size(value);
      return kGoOn;
    case 'm':
      return set_minimum_size(value);
    case 'f':
      return load_forced_palette(value);
    case 'r':
      return load_replacement(value);
    default:
      return load_variant(value);
  }
}

// Scans the command line up to the output argument, loading option files as they are met.
int scan_command_line(int argc, char** argv, Positionals* pos) {
  if (argc < 2) usage();
  for (int i = 1; i < argc;) {
    const char* arg = argv[i];
    if (arg[0] != '-' || arg[1] == '\0') {
      if (!pos->list_path) {
        pos->list_path = arg;
        if (++i >= argc) usage();
        continue;
      }
      pos->output = arg;
      pos->inputs = argv + i + 1;
      pos->input_count = argc - i - 1;
      return kGoOn;
    }
    char letter = arg[1];
    if (std::strchr("smfrp", letter)) {
      if (i + 1 >= argc) usage();
      int result = apply_valued_option(letter, argv[i + 1]);
      if (result != kGoOn) return result;
      i += 2;
    } else if (letter == 't' || letter == 'e' || letter == 'l') {
      if (letter == 't') g_run.opt_indexed = 0;
      if (letter == 'e') g_run.opt_empty = 1;
      if (letter == 'l') g_run.opt_layout = 1;
      ++i;
    } else {
      std::fprintf(stderr, "Unknown flag '%c'\r\n", letter);
      return kExitFailure;
    }
    if (i >= argc) usage();
  }
  usage();
}

// Settles the size of the first output image (from -s, or from the first input in copy-all
// mode) and checks every output's size. Returns false when the sizes cannot be used.
bool settle_sizes(const Positionals& pos) {
  OutputImage& first = g_run.outputs.items[0];
  bool requested = g_run.out_w != 0 && g_run.out_h != 0;
  if (requested) {
    first.width = g_run.out_w;
    first.height = g_run.out_h;
  }
  // Copy-all mode learns the area's size from the first input, also when -s gives the output
  // size: the whole first input is then copied, clipped to that size.
  if (std::strcmp(pos.list_path, "-") == 0) {
    int32_t w = 0, h = 0;
    std::free(img_load(pos.inputs[0], &w, &h));
    g_run.areas.items[0].width = w;
    g_run.areas.items[0].height = h;
    if (!requested) {
      first.width = w;
      first.height = h;
    }
  }
  g_run.out_w = first.width;
  g_run.out_h = first.height;
  if (g_run.out_size_out_of_range || first.width < g_run.min_w || first.height < g_run.min_h ||
      first.width > kMaxFirstSide || first.height > kMaxFirstSide) {
    return false;
  }
  for (int32_t i = 1; i < g_run.outputs.count; ++i) {
    const OutputImage& image = g_run.outputs.items[i];
    if (!image_size_ok(image.width, image.height)) return false;
  }
  return true;
}

void allocate_outputs() {
  for (int32_t i = 0; i < g_run.outputs.count; ++i) {
    OutputImage& image = g_run.outputs.items[i];
    image.pixels = static_cast<uint8_t*>(
        mem_calloc(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), 4));
    if (!image.pixels) fatal_no_memory(false);
  }
}

// Loads every input in order and copies its areas; returns how many inputs failed to load.
int copy_areas(const Positionals& pos) {
  const int32_t area_count = g_run.areas.count;
  const int64_t total = int64_t{pos.input_count} * area_count;
  int64_t step = 0;
  int last_shown = -1;
  int failures = 0;
  for (int j = 0; j < pos.input_count; ++j) {
    int32_t w = 0, h = 0;
    HeapPtr<uint8_t> pixels(img_load(pos.inputs[j], &w, &h));
    if (!pixels) {
      progress_break();
      std::fprintf(stderr, "Unable to load %s\r\n", pos.inputs[j]);
      ++failures;
      continue;
    }
    for (int32_t k = 0; k < area_count; ++k) {
      int percent = static_cast<int>((step + k) * 100 / total);
      if (percent != last_shown) {
        progress_percent(pos.output, percent);
        last_shown = percent;
      }
      const Area& area = g_run.areas.items[k];
      if (area.inputidx == j) img_blit(pixels.get(), w, h, &area);
    }
    step += area_count;
  }
  return failures;
}

std::string output_file_name(const char* output, const OutputImage& image) {
  if (image.suffix[0] == '\0') return output;
  return std::string(output) + "_" + image.suffix + ".png";
}

void run_color_passes(OutputImage& output) {
  Image image{output.pixels, output.width, output.height};
  sheet_run_passes(&image, SheetColors{&g_run.forced, &g_run.replacement, &g_run.variant});
}

// Writes every output image; returns the run's final status.
int save_outputs(const char* output) {
  int status = kExitOk;
  for (int32_t i = 0; i < g_run.outputs.count; ++i) {
    OutputImage& image = g_run.outputs.items[i];
    std::string name = output_file_name(output, image);
    progress_stage(name.c_str(), "palettes");
    run_color_passes(image);
    progress_stage(name.c_str(), "saving  ");
    if (img_save(image.pixels, image.width, image.height, name.c_str()) == kSaveFailed) {
      progress_stage(name.c_str(), "FAILED\r\n");
      status = kExitFailure;
    } else {
      progress_stage(name.c_str(), "OK      \r\n");
    }
    std::free(image.pixels);
    image.pixels = nullptr;
  }
  return status;
}

int build_sheet(const Positionals& pos) {
  if (!csv_load(pos.list_path) || g_run.areas.count == 0 || g_run.outputs.count == 0) {
    std::fprintf(stderr, "Unable to load %s\r\n", pos.list_path);
    return kExitFailure;
  }
  if (!settle_sizes(pos)) {
    std::fputs("Unable to determine output image dimensions\r\n", stderr);
    return kExitFailure;
  }
  int64_t required = int64_t{g_run.max_inputidx} + 1;
  if (pos.input_count < required) {
    std::fprintf(stderr, "Not enough input images, %" PRId64 " required for this CSV\r\n",
                 required);
    return kExitFailure;
  }
  allocate_outputs();
  int failures = copy_areas(pos);
  table_free(g_run.areas);
  if (failures == pos.input_count) {
    std::printf("\r%s... FAILED\n", pos.output);
    return kExitFailure;
  }
  return save_outputs(pos.output);
}

int run(int argc, char** argv) {
  Positionals pos;
  int result = scan_command_line(argc, argv, &pos);
  if (result != kGoOn) return result;
  if (g_run.opt_layout) {
    if (layout_convert(pos.list_path, pos.output)) return kExitOk;
    std::fprintf(stderr, "Unable to load %s\r\n", pos.list_path);
    return kExitFailure;
  }
  if (pos.input_count == 0) usage();
  return build_sheet(pos);
}

}  // namespace

int run_main(int argc, char** argv) {
  int status = run(argc, argv);
  std::fflush(stdout);
  run_reset();
  return status;
}
