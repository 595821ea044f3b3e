/*
 * Loads the palette and image files that a pack command names into one ColorFiles, checking counts
 * and sizes before the caller sees them. option_files_load reads the palettes first and then the
 * two images, through helpers that each read a whole file, decode it and turn a failure into a
 * Status, mostly one naming the path. The helpers share the ColorFiles, which gathers warnings and
 * one image comment along the way. The image pixels are heap memory that option_files_free
 * releases.
 */
#include "pack/option_files.h"

#include <cstdlib>

#include "base/memory.h"
#include "color/exact_mapping.h"
#include "color/exact_palette.h"
#include "color/palette_file.h"
#include "image/image_loader.h"
#include "pack/frames/inputs.h"

namespace {

Status load_image(const std::string& path, Image* image, ColorFiles* files) {
  size_t size = 0;
  HeapPtr<uint8_t> data;
  const Status read = frames_read_whole(path, &data, &size);
  if (!read.ok()) return read;
  DecodedImage decoded;
  const Status decoding = img_decode_file(data.get(), size, &decoded);
  // Told apart from other decoding failures, so that a shortage of memory is not reported as a bad
  // image.
  if (decoding.kind == StatusKind::kNoMemory) return status_no_memory(path);
  if (!decoding.ok()) {
    return status_bad_input(path, "not an image this program reads");
  }
  *image = decoded.image;
  // The first comment met stays: the replacement image is loaded before the variant, so its
  // comment wins when both have one.
  if (decoded.comment && !files->comment) files->comment = decoded.comment;
  std::free(decoded.comment);
  return status_ok();
}

struct WarningSink {
  const std::string* path;
  std::string* lines;
};

// Matches the callback that PalWarnings takes; `context` is the WarningSink on the caller's stack,
// so it is valid only during the parsing call. Each message becomes one line, "PATH: message".
void keep_warning(void* context, const char* message) {
  auto* sink = static_cast<WarningSink*>(context);
  *sink->lines += *sink->path + ": " + message + "\n";
}

Status load_palette(const std::string& path, ColorFiles* files) {
  size_t size = 0;
  HeapPtr<uint8_t> data;
  const Status read = frames_read_whole(path, &data, &size);
  if (!read.ok()) return read;
  WarningSink sink{&path, &files->warnings};
  const PalWarnings warnings{keep_warning, &sink};
  // The image decoder runs only when pal_parse answers kImage. Of its failures only kNoMemory is
  // returned here; any other shows as a count of 0 below.
  if (pal_parse(data.get(), size, path.c_str(), &files->palette, &warnings) == PalSource::kImage &&
      img_decode_palette(data.get(), size, &files->palette).kind == StatusKind::kNoMemory) {
    return status_no_memory(path);
  }
  if (files->palette.count > 0) return status_ok();
  return status_bad_input(path, "no colour in this palette file");
}

// Why pal_read_exact refused a file.
std::string exact_refusal(ExactPaletteResult result, const ExactPalette& palette) {
  const std::string at = std::to_string(palette.failed_at);
  switch (result) {
    case ExactPaletteResult::kNotPalette:
      return "not a palette file (ACO, ASE, GIF, JASC-PAL, GIMP or hex colours)";
    case ExactPaletteResult::kTooMany:
      return "more than the 256 entries that an indexed sheet holds";
    case ExactPaletteResult::kNoEntries:
      return "no colour in this palette file";
    case ExactPaletteResult::kMalformed:
      return "line or entry " + at + " is not a colour of its format";
    case ExactPaletteResult::kUnsupportedColor:
      return "entry " + at + " is in a colour model that is not converted (Lab)";
    // load_exact returns before asking for a refusal of kRead, so the empty text is never shown.
    case ExactPaletteResult::kRead:
      break;
  }
  return "";
}

Status load_exact(const std::string& path, ExactPalette* palette, ColorFiles* files) {
  size_t size = 0;
  HeapPtr<uint8_t> data;
  const Status read = frames_read_whole(path, &data, &size);
  if (!read.ok()) return read;
  WarningSink sink{&path, &files->warnings};
  const PalWarnings warnings{keep_warning, &sink};
  const ExactPaletteResult result =
      pal_read_exact(data.get(), size, path.c_str(), palette, &warnings);
  if (result == ExactPaletteResult::kRead) return status_ok();
  return status_bad_input(path, exact_refusal(result, *palette));
}

// The exact palette, its transparent entry and bit depth, and the swap palettes, which must
// all be as long as it.
Status load_exact_files(const PackCommand& c, ColorFiles* files) {
  ExactFiles& exact = files->exact.emplace();
  Status status = load_exact(c.exact_palette, &exact.palette, files);
  if (!status.ok()) return status;
  const int32_t count = exact.palette.count;
  const std::string entries = std::to_string(count) + (count == 1 ? " entry" : " entries");
  // Indices count from 0: with 16 entries, 15 passes and 16 is refused. A negative index passes
  // this test and goes on to pal_exact_transparent.
  if (c.transparent_index >= count) {
    return status_bad_input(
        c.exact_palette,
        "--transparent-index " + std::to_string(c.transparent_index) + " is past its " + entries);
  }
  exact.transparent = pal_exact_transparent(&exact.palette, c.transparent_index);
  const int32_t least = pal_least_bit_depth(count);
  // A bit_depth of 0 or less means none was asked for, and the least is used. If the least is 4,
  // asking for 2 is refused and asking for 8 is kept.
  if (c.bit_depth > 0 && c.bit_depth < least) {
    // The path is left empty because the option is at fault, not the file; the text names the
    // palette instead.
    return status_bad_input({}, "--bit-depth " + std::to_string(c.bit_depth) + ": " +
                                    c.exact_palette + " has " + entries + ", which need " +
                                    std::to_string(least) + " bits");
  }
  exact.bit_depth = c.bit_depth > 0 ? c.bit_depth : least;
  for (const std::string& path : c.swap_palettes) {
    // Appended before loading and filled in place, so the swaps keep the command's order.
    ExactPalette& swap = exact.swaps.emplace_back();
    status = load_exact(path, &swap, files);
    if (!status.ok()) return status;
    if (swap.count != count) {
      return status_bad_input(path, std::to_string(swap.count) +
                                        (swap.count == 1 ? " entry" : " entries") +
                                        ", where the exact palette " + c.exact_palette + " has " +
                                        std::to_string(count));
    }
  }
  return status_ok();
}

std::string size_text(const Image& image) {
  return std::to_string(image.width) + " x " + std::to_string(image.height);
}

}  // namespace

Status option_files_load(const PackCommand& command, ColorFiles* files) {
  *files = ColorFiles{};
  Status status = status_ok();
  if (!command.palette.empty()) status = load_palette(command.palette, files);
  if (!command.exact_palette.empty()) status = load_exact_files(command, files);
  if (status.ok() && !command.replace.empty()) {
    status = load_image(command.replace, &files->replacement, files);
    if (status.ok() && files->replacement.height < 2) {
      status =
          status_bad_input(command.replace, "a replacement image is at least 1 x 2 pixels, not " +
                                                size_text(files->replacement));
    }
  }
  if (status.ok() && !command.variant.empty()) {
    status = load_image(command.variant, &files->variant, files);
    if (status.ok() && (files->variant.width != 8 || files->variant.height != 16)) {
      status = status_bad_input(
          command.variant, "a variant image is 8 x 16 pixels, not " + size_text(files->variant));
    }
  }
  // Also frees an image that decoded well but had the wrong size, as load_image had already stored
  // it. The warnings gathered so far stay in `files`.
  if (!status.ok()) option_files_free(files);
  return status;
}

void option_files_free(ColorFiles* files) {
  std::free(files->replacement.pixels);
  std::free(files->variant.pixels);
  // Clearing the pointers lets this be called again, as std::free of null does nothing.
  files->replacement = files->variant = Image{};
}
