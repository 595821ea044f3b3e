// tavrolin's readers and writers by path: each reads or writes files, calls the core that
// does the work, and fills or reads the run state (g_run). Where the program must end on the
// spot (memory exhausted, an output that cannot be created), they end it; otherwise they
// return failure and the driver reports it.
#pragma once

#include <cstdint>

#include "color/palette.h"
#include "sheet/area_list.h"

/// Reads the area list at `path` ("-" for copy-all mode) into the run's area list and output
/// table and sets the run's max_inputidx, rounding sizes up to the run's min_w and min_h.
/// Returns 1 on success (also for a file without rows), 0 on failure: silently when the file
/// cannot be read or is empty, with a "Line %d: ..." message on standard error for a bad row.
/// Ends the process when memory runs out.
int csv_load(const char* path);

/// Empties `palette` and fills it from the palette file at `path`; a count of 0 afterwards
/// means the file gave no colour. Prints the unsupported colour space warnings on standard
/// output. A palette taken from an image discards the run's input comment.
void pal_load(const char* path, Palette* palette);

/// Loads the image at `path` as 8-bit RGBA (a GIF with all frames stacked top to bottom).
/// Returns a new heap buffer (released with free) and sets *width and *height; on failure
/// returns null with both 0 and prints nothing. The first comment captured in the run
/// becomes its input comment.
uint8_t* img_load(const char* path, int32_t* width, int32_t* height);

/// Copies `area` from the input image (pixels, width, height) into the output image that its
/// outidx names, applying its operators. Does nothing for invalid arguments or an area
/// outside either image; ends the process when memory runs out.
void img_blit(const uint8_t* pixels, int32_t width, int32_t height, const Area* area);

/// What img_save did.
enum SaveResult : int {
  kSaveFailed = -1,  ///< libpng or the file failed; the previous file is left as it was
  kSaveEmpty = 0,    ///< nothing visible and -e not given: no file touched
  kSaveWritten = 1,  ///< the file was written completely
};

/// Writes the RGBA image (pixels, width, height) to `path` as a PNG, indexed unless the run's
/// opt_indexed is 0, with the run's input comment. Prints libpng's error line when it fails.
/// Ends the process when the file cannot be created (status 2) or memory runs out (status 1).
SaveResult img_save(const uint8_t* pixels, int32_t width, int32_t height, const char* path);

/// Writes the area list CSV at `csv_path` from the layout file at `layout_path`.
/// Returns 1 when the CSV was written, 0 when the layout cannot be read or is not a layout
/// (then the CSV is not touched), or the CSV cannot be created or written. Prints nothing.
int layout_convert(const char* layout_path, const char* csv_path);
