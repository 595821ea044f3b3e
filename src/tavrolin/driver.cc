#include "tavrolin/driver.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "base/memory.h"
#include "base/number_scan.h"
#include "compose/sheet_build.h"
#include "tavrolin/process_end.h"
#include "tavrolin/progress.h"
#include "tavrolin/run_adapters.h"
#include "tavrolin/run_settings.h"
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

void set_output_size(const char* value, RunSettings* settings) {
  int64_t w, h;
  if (!scan_pair(value, &w, &h)) return;
  settings->out_w = clamp_int32(w);
  settings->out_h = clamp_int32(h);
  settings->out_size_out_of_range = !fits_int32(w) || !fits_int32(h);
}

int set_minimum_size(const char* value, RunSettings* settings) {
  int64_t w, h;
  if (!scan_pair(value, &w, &h)) return kGoOn;
  if (w < 1 || w > kMaxFirstSide || h < 1 || h > kMaxFirstSide) {
    std::fprintf(stderr, "Invalid minimum frame size %s\r\n", value);
    return kExitFailure;
  }
  settings->min_w = static_cast<int32_t>(w);
  settings->min_h = static_cast<int32_t>(h);
  return kGoOn;
}

int load_forced_palette(const char* path, RunSettings* settings, InputComment* comment) {
  pal_load(path, &settings->forced, comment);
  if (settings->forced.count > 0) return kGoOn;
  std::fprintf(stderr, "Unable to load forced palette %s\r\n", path);
  return kExitFailure;
}

// Loads an option image into `slot`, replacing what it held; false when it cannot be loaded.
bool load_option_image(const char* path, OwnedImage* slot, InputComment* comment) {
  *slot = OwnedImage{};
  slot->pixels.reset(img_load(path, comment, &slot->width, &slot->height));
  return slot->pixels != nullptr;
}

int load_replacement(const char* path, RunSettings* settings, InputComment* comment) {
  const OwnedImage& image = settings->replacement;
  if (load_option_image(path, &settings->replacement, comment) && image.width >= 1 &&
      image.height >= 2) {
    return kGoOn;
  }
  std::fprintf(stderr, "Unable to load replacement palette %s\r\n", path);
  return kExitFailure;
}

int load_variant(const char* path, RunSettings* settings, InputComment* comment) {
  const OwnedImage& image = settings->variant;
  if (load_option_image(path, &settings->variant, comment) && image.width == 8 &&
      image.height == 16) {
    return kGoOn;
  }
  std::fprintf(stderr, "Unable to load variant palette %s\r\n", path);
  return kExitFailure;
}

int apply_valued_option(char letter, const char* value, RunSettings* settings,
                        InputComment* comment) {
  switch (letter) {
    case 's':
      set_output_size(value, settings);
      return kGoOn;
    case 'm':
      return set_minimum_size(value, settings);
    case 'f':
      return load_forced_palette(value, settings, comment);
    case 'r':
      return load_replacement(value, settings, comment);
    default:
      return load_variant(value, settings, comment);
  }
}

// Scans the command line up to the output argument, loading option files as they are met.
int scan_command_line(int argc, char** argv, RunSettings* settings, InputComment* comment,
                      Positionals* pos) {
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
      int result = apply_valued_option(letter, argv[i + 1], settings, comment);
      if (result != kGoOn) return result;
      i += 2;
    } else if (letter == 't' || letter == 'e' || letter == 'l') {
      if (letter == 't') settings->indexed = false;
      if (letter == 'e') settings->empty = true;
      if (letter == 'l') settings->layout = true;
      ++i;
    } else {
      std::fprintf(stderr, "Unknown flag '%c'\r\n", letter);
      return kExitFailure;
    }
    if (i >= argc) usage();
  }
  usage();
}

// The sizes a run settles before it draws.
struct SettledSizes {
  int32_t first_w = 0, first_h = 0;  // the first output image
  int32_t input_w = 0, input_h = 0;  // copy-all mode: the first input's, its one area's size
};

bool copy_all_mode(const Positionals& pos) {
  return std::strcmp(pos.list_path, "-") == 0;
}

// Settles the size of the first output image (from -s, or from the first input in copy-all
// mode) and checks every output's size. Returns nothing when the sizes cannot be used.
std::optional<SettledSizes> settle_sizes(const Positionals& pos, const RunSettings& settings,
                                         const AreaList& list, InputComment* comment) {
  const OutputImage& first = list.outputs.items[0];
  const bool requested = settings.out_w != 0 && settings.out_h != 0;
  SettledSizes sizes;
  sizes.first_w = requested ? settings.out_w : first.width;
  sizes.first_h = requested ? settings.out_h : first.height;
  // Copy-all mode learns the area's size from the first input, also when -s gives the output
  // size: the whole first input is then copied, clipped to that size.
  if (copy_all_mode(pos)) {
    std::free(img_load(pos.inputs[0], comment, &sizes.input_w, &sizes.input_h));
    if (!requested) {
      sizes.first_w = sizes.input_w;
      sizes.first_h = sizes.input_h;
    }
  }
  if (settings.out_size_out_of_range || sizes.first_w < settings.min_w ||
      sizes.first_h < settings.min_h || sizes.first_w > kMaxFirstSide ||
      sizes.first_h > kMaxFirstSide) {
    return std::nullopt;
  }
  for (int32_t i = 1; i < list.outputs.count; ++i) {
    const OutputImage& image = list.outputs.items[i];
    if (!image_size_ok(image.width, image.height)) return std::nullopt;
  }
  return sizes;
}

// Gives the list the settled sizes: the first output's, and in copy-all mode its one area's.
void apply_sizes(const Positionals& pos, const SettledSizes& sizes, AreaList* list) {
  list->outputs.items[0].width = sizes.first_w;
  list->outputs.items[0].height = sizes.first_h;
  if (copy_all_mode(pos)) {
    list->areas.items[0].width = sizes.input_w;
    list->areas.items[0].height = sizes.input_h;
  }
}

// Draws every area, input by input, with the progress line; returns how many inputs failed
// to load.
int32_t draw_areas(const Positionals& pos, AreaList* list, InputComment* comment) {
  HeapPtr<uint8_t> pixels;
  SheetInputs inputs;
  inputs.count = pos.input_count;
  inputs.load = [&](int32_t index, Image* image) {
    pixels.reset();
    pixels.reset(img_load(pos.inputs[index], comment, &image->width, &image->height));
    image->pixels = pixels.get();
    return pixels != nullptr;
  };
  inputs.progress = [&](int percent) { progress_percent(pos.output, percent); };
  inputs.load_failed = [&](int32_t index) {
    progress_break();
    std::fprintf(stderr, "Unable to load %s\r\n", pos.inputs[index]);
  };
  int32_t failures = 0;
  end_if_no_memory(compose_draw(list->areas, &list->outputs, inputs, &failures), true);
  return failures;
}

std::string output_file_name(const char* output, const OutputImage& image) {
  if (image.suffix[0] == '\0') return output;
  return std::string(output) + "_" + image.suffix + ".png";
}

const char* stage_text(SheetStage stage) {
  switch (stage) {
    case SheetStage::kPalettes:
      return "palettes";
    case SheetStage::kSaving:
      return "saving  ";
    case SheetStage::kSaved:
      return "OK      \r\n";
    case SheetStage::kFailed:
      break;
  }
  return "FAILED\r\n";
}

// Runs the colour passes on every output image and saves it; returns the run's final status.
int save_outputs(const char* output, const RunSettings& settings, const InputComment& comment,
                 AreaList* list) {
  const Image replacement = settings.replacement.view(), variant = settings.variant.view();
  const SheetColors colors{&settings.forced, &replacement, &variant};
  const SaveOptions options{settings.indexed, settings.empty, comment.text.get()};
  std::string name;
  SheetWriter writer;
  writer.stage = [&](int32_t index, SheetStage stage) {
    if (stage == SheetStage::kPalettes) name = output_file_name(output, list->outputs.items[index]);
    progress_stage(name.c_str(), stage_text(stage));
  };
  writer.write = [&](int32_t, const Image& image) {
    return img_save(image, name.c_str(), options) != kSaveFailed;
  };
  return compose_write(&list->outputs, colors, writer) ? kExitOk : kExitFailure;
}

// Releases the area list however the run ends.
struct ListHolder {
  AreaList list;
  ~ListHolder() { area_list_free(&list); }
};

int build_sheet(const Positionals& pos, const RunSettings& settings, InputComment* comment) {
  ListHolder held;
  AreaList& list = held.list;
  if (!csv_load(pos.list_path, settings.min_w, settings.min_h, &list) || list.areas.count == 0 ||
      list.outputs.count == 0) {
    std::fprintf(stderr, "Unable to load %s\r\n", pos.list_path);
    return kExitFailure;
  }
  const std::optional<SettledSizes> sizes = settle_sizes(pos, settings, list, comment);
  if (!sizes) {
    std::fputs("Unable to determine output image dimensions\r\n", stderr);
    return kExitFailure;
  }
  apply_sizes(pos, *sizes, &list);
  int64_t required = int64_t{list.max_inputidx} + 1;
  if (pos.input_count < required) {
    std::fprintf(stderr, "Not enough input images, %" PRId64 " required for this CSV\r\n",
                 required);
    return kExitFailure;
  }
  end_if_no_memory(compose_allocate(&list.outputs), false);
  const int32_t failures = draw_areas(pos, &list, comment);
  table_free(list.areas);
  if (failures == pos.input_count) {
    std::printf("\r%s... FAILED\n", pos.output);
    return kExitFailure;
  }
  return save_outputs(pos.output, settings, *comment, &list);
}

int run(int argc, char** argv) {
  RunSettings settings;
  InputComment comment;
  Positionals pos;
  int result = scan_command_line(argc, argv, &settings, &comment, &pos);
  if (result != kGoOn) return result;
  if (settings.layout) {
    if (layout_convert(pos.list_path, pos.output)) return kExitOk;
    std::fprintf(stderr, "Unable to load %s\r\n", pos.list_path);
    return kExitFailure;
  }
  if (pos.input_count == 0) usage();
  return build_sheet(pos, settings, &comment);
}

}  // namespace

int run_main(int argc, char** argv) {
  int status;
  try {
    status = run(argc, argv);
  } catch (const ProcessEnded& end) {
    status = end.status;
  } catch (const std::bad_alloc&) {
    // What the standard library could not allocate (a file name, a callback): the run ends
    // as when any other allocation fails.
    report_no_memory(false);
    status = kExitNoMemory;
  }
  std::fflush(stdout);
  return status;
}
