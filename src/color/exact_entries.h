// An exact palette's entries and how reading one ends: what the exact palette reader and its
// format parts share.
#pragma once

#include <cstdint>

/// The most entries an exact palette holds: those of an 8-bit indexed PNG.
inline constexpr int kExactMostEntries = 256;

/// A palette file's entries as packed colours (R | G << 8 | B << 16 | A << 24).
struct ExactPalette {
  uint32_t entries[kExactMostEntries];
  int32_t count;  ///< 1..256 when read, 0 after any other result
  /// On kMalformed and kUnsupportedColor, where reading stopped: the line (from 1) of a text
  /// file, or the first entry (from 1) of a binary one that was not read whole. 0 otherwise.
  int32_t failed_at;
};

/// How pal_read_exact ended. Reading allocates nothing, so it never runs out of memory.
enum class ExactPaletteResult {
  kRead,              ///< the palette holds every entry of the file
  kNotPalette,        ///< none of the palette formats (an ordinary image included)
  kTooMany,           ///< more than 256 entries
  kNoEntries,         ///< a palette file without any entry (an empty file too)
  kMalformed,         ///< a palette format, but cut short or with a line that reads as none
  kUnsupportedColor,  ///< an entry in a colour model that is not converted (ACO's or ASE's Lab)
};
