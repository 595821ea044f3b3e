// Building a sheet's output images, as both programs do: the areas drawn input by input, the
// colour passes with the variant rule, and each finished image handed to the caller's writer.
// Where the inputs come from (files, frames in memory), what the progress looks like and how
// an image is written are the caller's, given as callbacks. A callback may throw to end the
// run: nothing is held then but what the caller's tables own.
#pragma once

#include <cstdint>
#include <functional>

#include "base/image.h"
#include "base/status.h"
#include "base/table.h"
#include "color/color_passes.h"
#include "color/palette.h"
#include "sheet/area_list.h"

/// The colour options of a run. A pass is made only when its option is there: a palette with
/// a colour, an image with pixels; null for none.
struct SheetColors {
  const Palette* forced = nullptr;     ///< the forced palette
  const Image* replacement = nullptr;  ///< the replacement rows
  const Image* variant = nullptr;      ///< the 8 x 16 variant image
};

/// The passes that `colors` make on an output image of width x height. The variant image
/// applies only to an output wider than 8 and taller than 16; smaller ones go without it.
ColorPasses compose_color_passes(const SheetColors& colors, int32_t width, int32_t height);

/// Makes the passes of compose_color_passes on `image` (pal_passes).
void compose_run_passes(Image* image, const SheetColors& colors);

/// Gives every output image of the table its pixels, all transparent black. Returns kNoMemory
/// when one cannot be had; those allocated stay in the table (area_list_free releases them).
Status compose_allocate(Table<OutputImage>* outputs);

/// Where compose_draw takes its inputs and what it tells along the way.
struct SheetInputs {
  int32_t count = 0;  ///< inputs 0 .. count - 1
  /// Sets *image to the pixels of input `index`; false when it cannot be had. The pixels stay
  /// the caller's and must last until the next call or the end of compose_draw.
  std::function<bool(int32_t index, Image* image)> load;
  /// The share of the areas of the loaded inputs done, in percent, before an area whenever
  /// it differs from the share told last; may be empty.
  std::function<void(int percent)> progress;
  /// Input `index` could not be had: its areas are left out; may be empty.
  std::function<void(int32_t index)> load_failed;
};

/// Draws the areas into the output images that their outidx names (compose_copy_area), input by
/// input: each input is loaded once, in order, and its areas (those whose inputidx is its
/// index) drawn in list order, later ones over earlier ones. An area naming no output image
/// is passed over. Sets *failures to how many inputs could not be had. Without a progress
/// callback the areas are first sorted by input, so that an input's are found without going
/// through the whole list. Returns kNoMemory when an area's operators (or that sorting) ran
/// out of memory; drawing then stops.
Status compose_draw(const Table<Area>& areas, Table<OutputImage>* outputs,
                    const SheetInputs& inputs, int32_t* failures);

/// The stages of one output image in compose_write.
enum class SheetStage {
  kPalettes,  ///< its colour passes begin
  kSaving,    ///< its writing begins
  kSaved,     ///< it was written (or, by the writer's rule, needed no file)
  kFailed,    ///< the writer failed
};

/// How compose_write hands over its images.
struct SheetWriter {
  /// Output `index` reached `stage`; may be empty.
  std::function<void(int32_t index, SheetStage stage)> stage;
  /// Writes the finished output image `index`; false when it failed.
  std::function<bool(int32_t index, const Image& image)> write;
  /// Whether a failed write ends the run: the later images are then left as they are, their
  /// pixels still the table's.
  bool stop_at_failure = false;
};

/// For every output image in order: kPalettes, the colour passes (compose_run_passes), kSaving,
/// the writer, then kSaved or kFailed; the image's pixels are released once it is written.
/// Returns false when some write failed (the later images are written all the same, unless
/// the writer stops at a failure).
bool compose_write(Table<OutputImage>* outputs, const SheetColors& colors,
                   const SheetWriter& writer);
