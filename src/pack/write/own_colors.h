// Sheets indexed by their own colours: every distinct RGBA colour of a sheet one palette entry,
// so that the indexed file gives back the drawn pixels exactly.
#pragma once

#include <string>

#include "base/image.h"
#include "base/status.h"
#include "color/exact_entries.h"
#include "pack/write/exact_sheets.h"
#include "pack/write/sheet_png.h"

/// A sheet as entries of its own colours.
struct OwnColorSheet {
  ExactPalette palette{};  ///< the distinct colours, in order of first appearance
  ExactSheet indexed;      ///< the pixels as entries of `palette`
};

/// Sets *out to `sheet`'s colours in the order they first appear (rows top to bottom, each
/// left to right) and its pixels as their entries, and *fits to whether the colours number
/// 256 or fewer (when they do not, *out is of no use). Returns kNoMemory naming `name` when
/// memory for the indexes runs out.
Status write_own_colors(const Image& sheet, const std::string& name, OwnColorSheet* out,
                        bool* fits);

/// Sets *bytes to the PNG file `name` of the sheet: its palette `sheet.palette` entry for
/// entry, at the least bit depth (1, 2, 4 or 8) that holds it, with `comment` (null or empty
/// for none), compressed as `how` says. Fails as sheet_png_indexed does.
Status write_own_colors_png(const OwnColorSheet& sheet, const SheetEncoding& how,
                            const char* comment, const std::string& name, std::string* bytes);
