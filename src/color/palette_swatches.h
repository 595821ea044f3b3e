// The binary palette formats walked entry by entry, in file order: ACO and ASE swatches and
// the global colour table of a GIF. Both palette readers use them, each with its own sink: the
// forced reader keeps each colour once from its first 16383 bytes, the exact reader keeps
// every entry of the whole file.
#pragma once

#include <cstdint>

#include "base/byte_span.h"

/// Where a walk hands its entries. Each function returns false to end the walk.
struct SwatchSink {
  /// Takes the next entry's colour (packed, opaque).
  bool (*color)(void* context, uint32_t color);
  /// Takes an entry in a colour model the walk does not convert, with a message that names it
  /// ("unsupported color space 07").
  bool (*unsupported)(void* context, const char* message);
  void* context;
};

/// How a walk ended.
enum class SwatchEnd {
  kDone,      ///< every entry the file counts went to the sink
  kStopped,   ///< the sink ended it
  kCutShort,  ///< an entry, or the bytes that lead to it, lie past the end of `file`
};

/// Where the two readers read ACO files differently.
enum class AcoNameLength {
  kLowByte,  ///< the forced reader's: a version-2 name's length is the low byte of its field
  kWhole,    ///< the field's 32 bits, as Photoshop writes it
};

/// Walks the records of the ACO file in `file` (its first section: version 1 or 2, whichever
/// comes first; a version-2 file's names are passed over), at most 256 of them. RGB, HSB,
/// CMYK, grey and wide CMYK records are colours; others go to `unsupported`.
SwatchEnd pal_walk_aco(ByteSpan file, AcoNameLength names, const SwatchSink& sink);

/// Walks `blocks` blocks of the ASE file in `file` from its first block on; colour entries in
/// RGB, CMYK or grey are colours, other models go to `unsupported`, groups are passed over.
SwatchEnd pal_walk_ase(ByteSpan file, uint32_t blocks, const SwatchSink& sink);

/// Walks every entry of the global colour table of the GIF in `file`, which has one.
SwatchEnd pal_walk_gif_table(ByteSpan file, const SwatchSink& sink);

/// The HSB colour (h, s, v: 0..255) with alpha `a` as a packed colour, in integer arithmetic.
uint32_t hsv2rgb(int a, int h, int s, int v);
