#include "tavrolin/run_adapters.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/atomic_write.h"
#include "base/byte_buffer.h"
#include "base/file_io.h"
#include "color/palette_file.h"
#include "compose/area_copy.h"
#include "image/image_loader.h"
#include "image/png_writer.h"
#include "sheet/layout.h"
#include "tavrolin/process_end.h"
#include "tavrolin/progress.h"

namespace {

void report_row(const Status& status) {
  if (status.kind == StatusKind::kNoMemory) fatal_no_memory(false);
  std::fprintf(stderr, "%s\r\n", status.detail.c_str());
}

// Whether an in-place rewrite failed because its bytes could not be given room.
bool no_room(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EOPNOTSUPP;
}

void print_palette_warning(void*, const char* message) {
  std::printf("pal_load: %s\r\n", message);
}

}  // namespace

int csv_load(const char* path, int32_t min_w, int32_t min_h, AreaList* list) {
  if (std::strcmp(path, "-") == 0) {
    if (!csv_copy_all(list)) fatal_no_memory(false);
    return 1;
  }
  size_t size = 0;
  HeapPtr<uint8_t> data;
  // A list that cannot be read, memory running out included, is one that does not load.
  if (!file_read_all(path, &data, &size).ok() || size == 0) return 0;
  const Status read =
      csv_parse(reinterpret_cast<const char*>(data.get()), size, min_w, min_h, list);
  if (!read.ok()) {
    report_row(read);
    return 0;
  }
  return 1;
}

void pal_load(const char* path, Palette* palette, InputComment* comment) {
  *palette = Palette{};
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return;
  uint8_t head[16383];
  const size_t size = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  const PalWarnings warnings{print_palette_warning, nullptr};
  if (pal_parse(head, size, path, palette, &warnings) == PalSource::kParsed) return;
  // An ordinary image, read whole. Running out of memory reading or decoding it is a failure
  // to load: the palette stays empty.
  size_t whole_size = 0;
  HeapPtr<uint8_t> whole;
  if (file_read_all(path, &whole, &whole_size).ok()) {
    img_decode_palette(whole.get(), whole_size, palette);
  }
  // A palette image's comment, or one captured before it, never reaches the outputs.
  comment->text.reset();
}

uint8_t* img_load(const char* path, InputComment* comment, int32_t* width, int32_t* height) {
  *width = *height = 0;
  size_t size = 0;
  HeapPtr<uint8_t> data;
  if (!file_read_all(path, &data, &size).ok()) return nullptr;
  DecodedImage decoded;
  if (!img_decode_file(data.get(), size, &decoded).ok()) return nullptr;
  // The first captured text of the run becomes the input comment; later ones are dropped.
  HeapPtr<char> text(decoded.comment);
  if (text && !comment->text) comment->text = std::move(text);
  *width = decoded.image.width;
  *height = decoded.image.height;
  return decoded.image.pixels;
}

void img_blit(const Image& input, const Area& area, Table<OutputImage>* outputs) {
  if (!input.pixels || input.width <= 0 || input.height <= 0) return;
  if (area.outidx < 0 || area.outidx >= outputs->count) return;
  OutputImage& out = outputs->items[area.outidx];
  Image output{out.pixels, out.width, out.height};
  end_if_no_memory(compose_copy_area(&input, &area, &output), true);
}

SaveResult img_save(const Image& image, const char* path, const SaveOptions& options) {
  // An image with nothing to show leaves any file of its name alone: none is even opened.
  if (!options.write_empty && !img_visible(&image)) return kSaveEmpty;
  AtomicWrite out;
  if (!atomic_write_open(&out, path)) {
    progress_break();
    std::fprintf(stderr, "Unable to write %s\r\n", path);
    process_end(kExitFailure);
  }
  const PngOptions png{options.indexed, true, options.comment};
  const Status status = img_write_png(out.file, &image, &png);
  if (status.kind == StatusKind::kNoMemory) {
    atomic_write_abandon(&out);
    fatal_no_memory(true);
  }
  if (!status.ok()) {
    std::fprintf(stderr, "libpng error: %s\n", status.detail.c_str());
    atomic_write_abandon(&out);
    return kSaveFailed;
  }
  const bool in_place = out.in_place >= 0;
  if (atomic_write_commit(&out)) return kSaveWritten;
  // A file rewritten in place for which the file system has no room (or the file-size limit
  // no size) is left as it was: the output cannot be written at all, as when it cannot be
  // created. Any other failing flush, sync or close is a failed write.
  if (in_place && no_room(errno)) {
    progress_break();
    std::fprintf(stderr, "Unable to write %s\r\n", path);
    process_end(kExitFailure);
  }
  return kSaveFailed;
}

int layout_convert(const char* layout_path, const char* csv_path) {
  size_t size = 0;
  HeapPtr<uint8_t> data;
  if (!file_read_all(layout_path, &data, &size).ok() || size == 0) return 0;
  ByteBuffer csv;
  const Status status = layout_parse(reinterpret_cast<const char*>(data.get()), &csv);
  data.reset();
  const bool written = status.ok() && atomic_write_bytes(csv_path, csv.data, csv.size);
  buffer_free(&csv);
  return written ? 1 : 0;
}
