#include "image/png_setup.h"

#include <cstdlib>

#include "base/memory.h"

namespace {

// libpng allocates through the program's allocator, so that running out of memory inside
// it is handled (and can be tested) like anywhere else.
png_voidp png_allocate(png_structp, png_alloc_size_t size) {
  return mem_alloc(size);
}
void png_release(png_structp, png_voidp block) {
  std::free(block);
}

// libpng's errors end here: the message is kept for the caller, and the write returns to its
// error point.
[[noreturn]] void keep_error(png_structp png, png_const_charp message) {
  auto* error = static_cast<PngError*>(png_get_error_ptr(png));
  std::snprintf(error->text, sizeof error->text, "%s", message ? message : "undefined");
  png_longjmp(png, 1);
}

}  // namespace

bool img_png_create(PngError* error, png_structp* png, png_infop* info) {
  *png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, error, keep_error, nullptr, nullptr,
                                   png_allocate, png_release);
  *info = *png ? png_create_info_struct(*png) : nullptr;
  if (*info) return true;
  // libpng cannot create its structures only when memory runs out.
  png_destroy_write_struct(png, nullptr);
  return false;
}

Status img_png_failure(const PngError& error) {
  return status_bad_input({}, error.text);
}

void img_png_settings(png_structp png, std::FILE* file) {
  png_init_io(png, file);
  png_set_compression_level(png, 9);
  png_set_compression_strategy(png, 0);
  png_set_filter(png, 0, PNG_FILTER_NONE);
}

void img_png_comment(png_structp png, png_infop info, const char* comment) {
  if (!comment || !comment[0]) return;
  png_text text{};
  text.compression = PNG_TEXT_COMPRESSION_zTXt;
  text.key = const_cast<png_charp>("Comment");
  text.text = const_cast<png_charp>(comment);
  text.text_length = 0;
  png_set_text(png, info, &text, 1);
}
