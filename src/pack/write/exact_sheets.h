// Sheets in an exact palette: each sheet's pixels as entries of the palette, written at its
// bit depth, and the images that palette-swap shaders read beside them.
#pragma once

#include <cstdint>
#include <string>

#include "base/image.h"
#include "base/memory.h"
#include "color/exact_mapping.h"
#include "pack/write/pack_outputs.h"

/// One sheet's pixels as entries of the exact palette, row by row.
struct ExactSheet {
  HeapPtr<uint8_t> indexes;  ///< width * height bytes
  int32_t width = 0, height = 0;
};

/// Maps the run's sheets onto its exact palette, one after the other: the cells of colour space
/// made for one sheet answer in the next.
class ExactSheetMapper {
 public:
  explicit ExactSheetMapper(const PackOutputs& out);
  ~ExactSheetMapper();
  ExactSheetMapper(const ExactSheetMapper&) = delete;
  ExactSheetMapper& operator=(const ExactSheetMapper&) = delete;

  /// Maps the `s`-th sheet (drawn, its colour passes made). False, with the failure reported,
  /// when a pixel has no entry to take: a transparent pixel where the palette has no
  /// transparent entry, or with --strict-palette a colour that is not exactly an entry; the
  /// message names the sheet, the pixel, its colour and its frame. Throws std::bad_alloc when
  /// memory for the indexes runs out.
  bool map(const Image& sheet, int32_t s, ExactSheet* mapped);

 private:
  const PackOutputs& out_;
  ExactMapper mapper_;
};

/// The PNG file of a mapped sheet: its palette the exact palette, entry for entry, at the
/// run's bit depth. Empty, with the failure reported, when libpng fails.
std::string write_exact_sheet_png(const PackOutputs& out, const ExactSheet& sheet,
                                  const std::string& name);

/// The sheet's index image for palette-swap shaders: grey level the entry, alpha the entry's.
std::string write_exact_index_png(const PackOutputs& out, const ExactSheet& sheet,
                                  const std::string& name);

/// The lookup image: row 0 the exact palette as the sheets hold it, row k the k-th swap
/// palette's entries, one pixel an entry.
std::string write_exact_lut_png(const PackOutputs& out, const std::string& name);
