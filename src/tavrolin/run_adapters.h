// tavrolin's readers and writers by path: each reads or writes files, calls the core that
// does the work, and takes what it uses as arguments. Where the program must end on the spot
// (memory exhausted, an output that cannot be created), they end the run (process_end);
// otherwise they return failure and the driver reports it.
#pragma once

#include <cstdint>

#include "base/image.h"
#include "base/memory.h"
#include "base/table.h"
#include "color/palette.h"
#include "sheet/area_list.h"

/// The comment a run carries from the first input that has one into every output image.
struct InputComment {
  HeapPtr<char> text;  ///< the captured "Comment" text, or null while no input gave one
};

/// Reads the area list at `path` ("-" for copy-all mode) into the empty `list`, rounding
/// sizes up to min_w x min_h. Returns 1 on success (also for a file without rows), 0 on
/// failure with `list` empty: silently when the file cannot be read or is empty, with a
/// "Line %d: ..." message on standard error for a bad row. Ends the run when memory runs out.
int csv_load(const char* path, int32_t min_w, int32_t min_h, AreaList* list);

/// Empties `palette` and fills it from the palette file at `path`; a count of 0 afterwards
/// means the file gave no colour. Prints the unsupported colour space warnings on standard
/// output. A file that could be opened but is no palette format (its colours are an image's)
/// discards the run's `comment`.
void pal_load(const char* path, Palette* palette, InputComment* comment);

/// Loads the image at `path` as 8-bit RGBA (a GIF with all frames stacked top to bottom).
/// Returns a new heap buffer (released with free) and sets *width and *height; on failure
/// returns null with both 0 and prints nothing. The file's comment becomes `comment` when that
/// holds none yet.
uint8_t* img_load(const char* path, InputComment* comment, int32_t* width, int32_t* height);

/// Copies `area` from `input` into the output image of `outputs` that its outidx names,
/// applying its operators. Does nothing for an input without pixels, an outidx naming no
/// image or an area outside either image; ends the run when memory runs out.
void img_blit(const Image& input, const Area& area, Table<OutputImage>* outputs);

/// How img_save writes.
struct SaveOptions {
  bool indexed = true;            ///< indexed PNG, else truecolor
  bool write_empty = false;       ///< write an image in which nothing is visible, too
  const char* comment = nullptr;  ///< the input comment; null for none
};

/// What img_save did.
enum SaveResult : int {
  kSaveFailed = -1,  ///< libpng or the file failed; the previous file is left as it was
  kSaveEmpty = 0,    ///< nothing visible and write_empty not set: no file touched
  kSaveWritten = 1,  ///< the file was written completely
};

/// Writes the RGBA `image` to `path` as a PNG as `options` say. Prints libpng's error line
/// when it fails. Ends the run when the file cannot be created (status 2) or memory runs out
/// (status 1).
SaveResult img_save(const Image& image, const char* path, const SaveOptions& options);

/// Writes the area list CSV at `csv_path` from the layout file at `layout_path`.
/// Returns 1 when the CSV was written, 0 when the layout cannot be read or is not a layout
/// (then the CSV is not touched), or the CSV cannot be created or written. Prints nothing.
int layout_convert(const char* layout_path, const char* csv_path);
