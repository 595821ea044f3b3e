#include "pack/option_files.h"

#include <cstdlib>
#include <new>

#include "base/memory.h"
#include "color/exact_mapping.h"
#include "color/exact_palette.h"
#include "color/palette_file.h"
#include "image/image_loader.h"
#include "pack/frames/inputs.h"

namespace {

// Reads the whole file; on failure sets `error` to "FILE: REASON" (memory running out throws).
HeapPtr<uint8_t> read_whole(const std::string& path, size_t* size, std::string* error) {
  bool no_memory = false;
  HeapPtr<uint8_t> data = frames_read_whole(path, size, &no_memory, error);
  if (no_memory) throw std::bad_alloc();
  return data;
}

OptionFilesResult load_image(const std::string& path, Image* image, OptionFiles* files,
                             std::string* error) {
  size_t size = 0;
  HeapPtr<uint8_t> data = read_whole(path, &size, error);
  if (!data) return OptionFilesResult::kFailed;
  DecodedImage decoded;
  const DecodeResult result = img_decode_file(data.get(), size, &decoded);
  if (result == DecodeResult::kNoMemory) return OptionFilesResult::kNoMemory;
  if (result == DecodeResult::kBadFile) {
    *error = path + ": not an image this program reads";
    return OptionFilesResult::kFailed;
  }
  *image = decoded.image;
  if (decoded.comment && !files->comment) files->comment = decoded.comment;
  std::free(decoded.comment);
  return OptionFilesResult::kLoaded;
}

struct WarningSink {
  const std::string* path;
  std::string* lines;
};

void keep_warning(void* context, const char* message) {
  auto* sink = static_cast<WarningSink*>(context);
  *sink->lines += *sink->path + ": " + message + "\n";
}

OptionFilesResult load_palette(const std::string& path, OptionFiles* files, std::string* error) {
  size_t size = 0;
  HeapPtr<uint8_t> data = read_whole(path, &size, error);
  if (!data) return OptionFilesResult::kFailed;
  WarningSink sink{&path, &files->warnings};
  const PalWarnings warnings{keep_warning, &sink};
  if (pal_read_file(data.get(), size, path.c_str(), &files->palette, &warnings) ==
      PalFileResult::kNoMemory) {
    return OptionFilesResult::kNoMemory;
  }
  if (files->palette.count > 0) return OptionFilesResult::kLoaded;
  *error = path + ": no colour in this palette file";
  return OptionFilesResult::kFailed;
}

// Why pal_read_exact refused the file at `path`.
std::string exact_refusal(const std::string& path, ExactPaletteResult result,
                          const ExactPalette& palette) {
  const std::string at = std::to_string(palette.failed_at);
  switch (result) {
    case ExactPaletteResult::kNotPalette:
      return path + ": not a palette file (ACO, ASE, GIF, JASC-PAL, GIMP or hex colours)";
    case ExactPaletteResult::kTooMany:
      return path + ": more than the 256 entries that an indexed sheet holds";
    case ExactPaletteResult::kNoEntries:
      return path + ": no colour in this palette file";
    case ExactPaletteResult::kMalformed:
      return path + ": line or entry " + at + " is not a colour of its format";
    case ExactPaletteResult::kUnsupportedColor:
      return path + ": entry " + at + " is in a colour model that is not converted (Lab)";
    case ExactPaletteResult::kRead:
      break;
  }
  return "";
}

OptionFilesResult load_exact(const std::string& path, ExactPalette* palette, OptionFiles* files,
                             std::string* error) {
  size_t size = 0;
  HeapPtr<uint8_t> data = read_whole(path, &size, error);
  if (!data) return OptionFilesResult::kFailed;
  WarningSink sink{&path, &files->warnings};
  const PalWarnings warnings{keep_warning, &sink};
  const ExactPaletteResult result =
      pal_read_exact(data.get(), size, path.c_str(), palette, &warnings);
  if (result == ExactPaletteResult::kRead) return OptionFilesResult::kLoaded;
  *error = exact_refusal(path, result, *palette);
  return OptionFilesResult::kFailed;
}

// The exact palette, its transparent entry and bit depth, and the swap palettes, which must
// all be as long as it.
OptionFilesResult load_exact_files(const PackCommand& c, OptionFiles* files, std::string* error) {
  ExactFiles& exact = files->exact.emplace();
  OptionFilesResult result = load_exact(c.exact_palette, &exact.palette, files, error);
  if (result != OptionFilesResult::kLoaded) return result;
  const int32_t count = exact.palette.count;
  const std::string entries = std::to_string(count) + (count == 1 ? " entry" : " entries");
  if (c.transparent_index >= count) {
    *error = c.exact_palette + ": --transparent-index " + std::to_string(c.transparent_index) +
             " is past its " + entries;
    return OptionFilesResult::kFailed;
  }
  exact.transparent = pal_exact_transparent(&exact.palette, c.transparent_index);
  const int32_t least = pal_least_bit_depth(count);
  if (c.bit_depth > 0 && c.bit_depth < least) {
    *error = "--bit-depth " + std::to_string(c.bit_depth) + ": " + c.exact_palette + " has " +
             entries + ", which need " + std::to_string(least) + " bits";
    return OptionFilesResult::kFailed;
  }
  exact.bit_depth = c.bit_depth > 0 ? c.bit_depth : least;
  for (const std::string& path : c.swap_palettes) {
    ExactPalette& swap = exact.swaps.emplace_back();
    result = load_exact(path, &swap, files, error);
    if (result != OptionFilesResult::kLoaded) return result;
    if (swap.count != count) {
      *error = path + ": " + std::to_string(swap.count) +
               (swap.count == 1 ? " entry" : " entries") + ", where the exact palette " +
               c.exact_palette + " has " + std::to_string(count);
      return OptionFilesResult::kFailed;
    }
  }
  return OptionFilesResult::kLoaded;
}

std::string size_text(const Image& image) {
  return std::to_string(image.width) + " x " + std::to_string(image.height);
}

}  // namespace

OptionFilesResult option_files_load(const PackCommand& command, OptionFiles* files,
                                    std::string* error) {
  *files = OptionFiles{};
  OptionFilesResult result = OptionFilesResult::kLoaded;
  if (!command.palette.empty()) result = load_palette(command.palette, files, error);
  if (!command.exact_palette.empty()) result = load_exact_files(command, files, error);
  if (result == OptionFilesResult::kLoaded && !command.replace.empty()) {
    result = load_image(command.replace, &files->replacement, files, error);
    if (result == OptionFilesResult::kLoaded && files->replacement.height < 2) {
      *error = command.replace + ": a replacement image is at least 1 x 2 pixels, not " +
               size_text(files->replacement);
      result = OptionFilesResult::kFailed;
    }
  }
  if (result == OptionFilesResult::kLoaded && !command.variant.empty()) {
    result = load_image(command.variant, &files->variant, files, error);
    if (result == OptionFilesResult::kLoaded &&
        (files->variant.width != 8 || files->variant.height != 16)) {
      *error =
          command.variant + ": a variant image is 8 x 16 pixels, not " + size_text(files->variant);
      result = OptionFilesResult::kFailed;
    }
  }
  if (result != OptionFilesResult::kLoaded) option_files_free(files);
  return result;
}

void option_files_free(OptionFiles* files) {
  std::free(files->replacement.pixels);
  std::free(files->variant.pixels);
  files->replacement = files->variant = Image{};
}
