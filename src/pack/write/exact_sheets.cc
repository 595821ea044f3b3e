/*
 * Turns drawn sheets into palette indexes and encodes the results as PNG bytes. One mapper is set
 * up from the run's palette and transparent entry and reused from sheet to sheet; each ExactSheet
 * it fills is then read by the sheet and index writers, while the lookup image needs only the
 * palettes. The run must have an exact palette throughout. All three images take the palette with
 * its transparent entry at alpha 0, so they agree with each other.
 */
#include "pack/write/exact_sheets.h"

#include <cstdio>
#include <vector>

#include "image/indexed_png.h"
#include "pack/write/output_names.h"
#include "pack/write/sheet_png.h"

namespace {

// Reads the optional without a check, so callers must already know that the run has an exact
// palette.
const ExactFiles& exact_of(const WriteRun& run) {
  return *run.colors.exact;
}

// The palette as the sheets hold it: the transparent entry with alpha 0.
ExactPalette sheet_palette(const ExactFiles& exact) {
  ExactPalette palette = exact.palette;
  // Alpha is the high byte of a packed colour, so the mask clears it alone: 0xff332211 becomes
  // 0x00332211. This changes a copy; the palette given to the mapper keeps its alpha.
  if (exact.transparent >= 0) palette.entries[exact.transparent] &= 0x00ffffffu;
  return palette;
}

// "#RRGGBBAA" of a packed colour.
std::string color_text(uint32_t color) {
  // One '#', eight digits and the ending zero fill exactly 10 bytes.
  char text[10];
  // Red is the lowest byte, so 0x80332211 prints as #11223380.
  std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", unsigned(color & 0xff),
                unsigned(color >> 8 & 0xff), unsigned(color >> 16 & 0xff), unsigned(color >> 24));
  return text;
}

// What the pixel (x, y) of sheet `s` belongs to: "frame NAME" (the first frame whose extruded
// box holds it), or the variant block stamped in the corner.
std::string owner_of(const WriteRun& run, int32_t s, int32_t x, int32_t y) {
  const int32_t e = run.options.extrude;
  for (size_t i = 0; i < run.frames.size(); ++i) {
    const FramePlace& p = run.places[i];
    const Frame& f = run.frames[i];
    const int32_t w = p.rotated ? f.box.h : f.box.w, h = p.rotated ? f.box.w : f.box.h;
    // The far bounds are exclusive: with p.x 10, w 4 and e 1 the columns are 9 to 14.
    if (p.sheet == s && x >= p.x - e && x < p.x + w + e && y >= p.y - e && y < p.y + h + e)
      return "frame " + f.name;
  }
  // An answer by exclusion: the corner itself is not tested.
  return "the variant block";
}

}  // namespace

// The run is held by reference and must outlive the mapper.
ExactSheetMapper::ExactSheetMapper(const WriteRun& run) : run_(run) {
  pal_exact_mapper_init(&mapper_, &exact_of(run).palette, exact_of(run).transparent);
}

ExactSheetMapper::~ExactSheetMapper() {
  pal_exact_mapper_free(&mapper_);
}

Status ExactSheetMapper::map(const Image& sheet, int32_t s, ExactSheet* mapped) {
  const WriteOptions& o = run_.options;
  const std::string name = write_numbered_name(o.sheet, int(s));
  // The size is set before anything can fail, so after an error *mapped has this sheet's size but
  // no usable indexes.
  mapped->width = sheet.width;
  mapped->height = sheet.height;
  // Not zeroed: the mapping writes every index, or the sheet is not written.
  mapped->indexes.reset(
      static_cast<uint8_t*>(mem_alloc(size_t(sheet.width) * size_t(sheet.height))));
  if (!mapped->indexes) return status_no_memory(name);
  const ExactMapOutcome outcome =
      pal_exact_map(&mapper_, &sheet, o.strict_palette, mapped->indexes.get());
  if (outcome.problem == ExactMapProblem::kNone) return status_ok();
  const std::string pixel =
      "pixel (" + std::to_string(outcome.x) + ", " + std::to_string(outcome.y) + ")";
  const std::string& palette = o.exact_palette;
  // Answered before an owner is looked up, since a transparent pixel may lie in no frame and would
  // then be put down to the variant block.
  if (outcome.problem == ExactMapProblem::kNoTransparentEntry) {
    return status_bad_input(name, pixel + " is transparent, and " + palette +
                                      " has no entry of alpha 0 for it (name one with "
                                      "--transparent-index)");
  }
  const std::string owner = pixel + " of " + owner_of(run_, s, outcome.x, outcome.y);
  if (outcome.problem == ExactMapProblem::kNoVisibleEntry) {
    return status_bad_input(name, owner + " is visible, and " + palette +
                                      " has no entry but the transparent one for it");
  }
  return status_bad_input(
      name, owner + " is " + color_text(outcome.color) + ", which is not an entry of " + palette);
}

Status write_exact_sheet_png(const WriteRun& run, const ExactSheet& sheet, const SheetEncoding& how,
                             const std::string& name, std::string* bytes) {
  const ExactFiles& exact = exact_of(run);
  const ExactPalette palette = sheet_palette(exact);
  // The image only points at the sheet's indexes and the local palette, so both have to live until
  // the encoder returns.
  const IndexedImage image{sheet.indexes.get(), sheet.width, sheet.height, &palette};
  const char* comment = run.colors.comment ? run.colors.comment->c_str() : nullptr;
  return sheet_png_indexed(image, exact.bit_depth, how, comment, name, bytes);
}

Status write_exact_index_png(const WriteRun& run, const ExactSheet& sheet, const SheetEncoding& how,
                             const std::string& name, std::string* bytes) {
  const ExactPalette palette = sheet_palette(exact_of(run));
  const IndexedImage image{sheet.indexes.get(), sheet.width, sheet.height, &palette};
  return sheet_png_index_image(image, how, name, bytes);
}

Status write_exact_lut_png(const WriteRun& run, const std::string& name, std::string* bytes) {
  const ExactFiles& exact = exact_of(run);
  const ExactPalette palette = sheet_palette(exact);
  // Only row 0 has its transparent entry cleared; the swap palettes follow with their alpha as
  // loaded.
  std::vector<uint32_t> rows(palette.entries, palette.entries + palette.count);
  // Rows line up only because each swap is as long as the palette: 4 entries and 2 swaps give 12
  // colours, an image 4 wide and 3 high.
  for (const ExactPalette& swap : exact.swaps)
    rows.insert(rows.end(), swap.entries, swap.entries + swap.count);
  std::vector<uint8_t> pixels;
  for (uint32_t color : rows) {
    // Taking the low byte first gives red, green, blue, alpha, the order of an RGBA pixel.
    for (int shift = 0; shift < 32; shift += 8) pixels.push_back(uint8_t(color >> shift));
  }
  const Image lut{pixels.data(), exact.palette.count, int32_t(1 + exact.swaps.size())};
  // A few hundred bytes at most: libpng's, whatever the sheets' compression.
  return sheet_png_rgba(lut, SheetEncoding{}, nullptr, name, bytes);
}
