#include "pack/write/exact_sheets.h"

#include <cstdio>
#include <new>
#include <vector>

#include "image/indexed_png.h"
#include "image/png_writer.h"
#include "pack/write/output_names.h"
#include "pack/write/png_bytes.h"

namespace {

const ExactFiles& exact_of(const PackOutputs& out) {
  return *out.options.exact;
}

// The palette as the sheets hold it: the transparent entry with alpha 0.
ExactPalette sheet_palette(const ExactFiles& exact) {
  ExactPalette palette = exact.palette;
  if (exact.transparent >= 0) palette.entries[exact.transparent] &= 0x00ffffffu;
  return palette;
}

// "#RRGGBBAA" of a packed colour.
std::string color_text(uint32_t color) {
  char text[10];
  std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", unsigned(color & 0xff),
                unsigned(color >> 8 & 0xff), unsigned(color >> 16 & 0xff), unsigned(color >> 24));
  return text;
}

// What the pixel (x, y) of sheet `s` belongs to: "frame NAME" (the first frame whose extruded
// box holds it), or the variant block stamped in the corner.
std::string owner_of(const PackOutputs& out, int32_t s, int32_t x, int32_t y) {
  const int32_t e = out.command.extrude;
  for (size_t i = 0; i < out.frames.size(); ++i) {
    const FramePlace& p = out.places[i];
    const Frame& f = out.frames[i];
    const int32_t w = p.rotated ? f.h : f.w, h = p.rotated ? f.w : f.h;
    if (p.sheet == s && x >= p.x - e && x < p.x + w + e && y >= p.y - e && y < p.y + h + e)
      return "frame " + f.name;
  }
  return "the variant block";
}

}  // namespace

ExactSheetMapper::ExactSheetMapper(const PackOutputs& out) : out_(out) {
  pal_exact_mapper_init(&mapper_, &exact_of(out).palette, exact_of(out).transparent);
}

ExactSheetMapper::~ExactSheetMapper() {
  pal_exact_mapper_free(&mapper_);
}

bool ExactSheetMapper::map(const Image& sheet, int32_t s, ExactSheet* mapped) {
  const PackOutputs& out = out_;
  mapped->width = sheet.width;
  mapped->height = sheet.height;
  // Not zeroed: the mapping writes every index, or the sheet is not written.
  mapped->indexes.reset(
      static_cast<uint8_t*>(mem_alloc(size_t(sheet.width) * size_t(sheet.height))));
  if (!mapped->indexes) throw std::bad_alloc();
  const ExactMapOutcome outcome =
      pal_exact_map(&mapper_, &sheet, out.command.strict_palette, mapped->indexes.get());
  if (outcome.problem == ExactMapProblem::kNone) return true;
  const std::string pixel = write_numbered_name(out.command.sheet, int(s)) + ": pixel (" +
                            std::to_string(outcome.x) + ", " + std::to_string(outcome.y) + ")";
  const std::string& palette = out.command.exact_palette;
  if (outcome.problem == ExactMapProblem::kNoTransparentEntry) {
    pack_report(pixel + " is transparent, and " + palette +
                " has no entry of alpha 0 for it (name one with --transparent-index)");
  } else {
    pack_report(pixel + " of " + owner_of(out, s, outcome.x, outcome.y) + " is " +
                color_text(outcome.color) + ", which is not an entry of " + palette);
  }
  return false;
}

std::string write_exact_sheet_png(const PackOutputs& out, const ExactSheet& sheet,
                                  const std::string& name) {
  const ExactFiles& exact = exact_of(out);
  const ExactPalette palette = sheet_palette(exact);
  const IndexedImage image{sheet.indexes.get(), sheet.width, sheet.height, &palette};
  IndexedPngOptions options;
  options.bit_depth = exact.bit_depth;
  options.comment = out.options.comment ? out.options.comment->c_str() : nullptr;
  return write_png_bytes(
      [&](std::FILE* file) { return img_write_indexed_png(file, &image, &options); }, name);
}

std::string write_exact_index_png(const PackOutputs& out, const ExactSheet& sheet,
                                  const std::string& name) {
  const ExactPalette palette = sheet_palette(exact_of(out));
  const IndexedImage image{sheet.indexes.get(), sheet.width, sheet.height, &palette};
  return write_png_bytes([&](std::FILE* file) { return img_write_index_image_png(file, &image); },
                         name);
}

std::string write_exact_lut_png(const PackOutputs& out, const std::string& name) {
  const ExactFiles& exact = exact_of(out);
  const ExactPalette palette = sheet_palette(exact);
  std::vector<uint32_t> rows(palette.entries, palette.entries + palette.count);
  for (const ExactPalette& swap : exact.swaps)
    rows.insert(rows.end(), swap.entries, swap.entries + swap.count);
  std::vector<uint8_t> pixels;
  for (uint32_t color : rows) {
    for (int shift = 0; shift < 32; shift += 8) pixels.push_back(uint8_t(color >> shift));
  }
  const Image lut{pixels.data(), exact.palette.count, int32_t(1 + exact.swaps.size())};
  const PngOptions options{false, true, nullptr};
  return write_png_bytes([&](std::FILE* file) { return img_write_png(file, &lut, &options); },
                         name);
}
