#include "pack/option_files.h"

#include <cstdlib>
#include <new>

#include "base/memory.h"
#include "color/palette_file.h"
#include "image/image_loader.h"
#include "pack/inputs.h"

namespace {

// Reads the whole file; on failure sets `error` to "FILE: REASON" (memory running out throws).
HeapPtr<uint8_t> read_whole(const std::string& path, size_t* size, std::string* error) {
  bool no_memory = false;
  HeapPtr<uint8_t> data = pack_read_whole(path, size, &no_memory, error);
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

std::string size_text(const Image& image) {
  return std::to_string(image.width) + " x " + std::to_string(image.height);
}

}  // namespace

OptionFilesResult option_files_load(const PackCommand& command, OptionFiles* files,
                                    std::string* error) {
  *files = OptionFiles{};
  OptionFilesResult result = OptionFilesResult::kLoaded;
  if (!command.palette.empty()) result = load_palette(command.palette, files, error);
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
