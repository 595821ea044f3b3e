// Sheets in an exact palette: each sheet's pixels as entries of the palette, written at its
// bit depth, and the images that palette-swap shaders read beside them.
#pragma once

#include <cstdint>
#include <string>

#include "base/image.h"
#include "base/memory.h"
#include "base/status.h"
#include "color/exact_mapping.h"
#include "pack/write/sheet_png.h"
#include "pack/write/write_run.h"

/// One sheet's pixels as entries of the exact palette, row by row.
struct ExactSheet {
  HeapPtr<uint8_t> indexes;  ///< width * height bytes
  int32_t width = 0, height = 0;
};

/// Maps the run's sheets onto its exact palette, one after the other: the cells of colour space
/// made for one sheet answer in the next. The run must have an exact palette.
class ExactSheetMapper {
 public:
  explicit ExactSheetMapper(const WriteRun& run);
  ~ExactSheetMapper();
  ExactSheetMapper(const ExactSheetMapper&) = delete;
  ExactSheetMapper& operator=(const ExactSheetMapper&) = delete;

  /// Maps the `s`-th sheet (drawn, its colour passes made) into *mapped. Returns kBadInput for
  /// the sheet's file when a pixel has no entry to take (a transparent pixel where the palette
  /// has no transparent entry, or with a strict palette a colour that is not exactly an
  /// entry), the detail naming the pixel, its colour and its frame; kNoMemory when memory for
  /// the indexes runs out.
  Status map(const Image& sheet, int32_t s, ExactSheet* mapped);

 private:
  const WriteRun& run_;
  ExactMapper mapper_;
};

/// Sets *bytes to the PNG file `name` of a mapped sheet: its palette the exact palette, entry
/// for entry, at the run's bit depth, compressed as `how` says. Fails as sheet_png_indexed
/// does.
Status write_exact_sheet_png(const WriteRun& run, const ExactSheet& sheet, const SheetEncoding& how,
                             const std::string& name, std::string* bytes);

/// Sets *bytes to the sheet's index image for palette-swap shaders: grey level the entry,
/// alpha the entry's, compressed as `how` says. Fails as sheet_png_index_image does.
Status write_exact_index_png(const WriteRun& run, const ExactSheet& sheet, const SheetEncoding& how,
                             const std::string& name, std::string* bytes);

/// Sets *bytes to the lookup image: row 0 the exact palette as the sheets hold it, row k the
/// k-th swap palette's entries, one pixel an entry. Fails as write_png_bytes does.
Status write_exact_lut_png(const WriteRun& run, const std::string& name, std::string* bytes);
