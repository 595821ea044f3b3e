// The key of what a format is given: two inputs with the same key make the same files, so that
// a rerun whose data files would be made from the same key can keep the files it wrote before.
#pragma once

#include "pack/formats/format.h"
#include "pack/frames/pixel_hash.h"

/// The hash of everything in `input` that a format reads: every frame's name, input, boxes,
/// repeat and duration, every place, the sheets' sizes, the file names and every setting.
PixelHash format_input_key(const FormatInput& input);
