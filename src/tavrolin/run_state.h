// Everything one run of the program holds: the settings from the command line, the area list
// and output table, the option images, the forced palette and the input comment. It lives in
// one place so that tests and fuzz targets can set it up and reset it between runs.
#pragma once

#include <cstdint>

#include "base/image.h"
#include "base/table.h"
#include "color/palette.h"
#include "sheet/area_list.h"

struct Run {
  // Settings from the command line (and max_inputidx from the area list).
  int32_t out_w = 0, out_h = 0;        ///< -s: requested size of the first output image
  int32_t min_w = 1, min_h = 1;        ///< -m: minimum frame size
  bool out_size_out_of_range = false;  ///< -s held a number beyond 32 bits
  int opt_indexed = 1;                 ///< -t clears: indexed PNG output
  int opt_empty = 0;                   ///< -e: write empty output images too
  int opt_layout = 0;                  ///< -l: layout conversion mode
  int32_t max_inputidx = 0;            ///< largest input index of the area list

  Table<Area> areas;
  Table<OutputImage> outputs;

  Palette forced{};     ///< -f palette; count 0 when none
  Image replacement{};  ///< -r image
  Image variant{};      ///< -p image, 8 x 16

  char* input_comment = nullptr;  ///< first captured "Comment" text of the run, or null
};

/// The state of the current run.
extern Run g_run;

/// Releases everything the run holds and restores the defaults.
void run_reset();

/// Releases the output images' pixels and the output table.
void run_free_outputs();

/// Replaces the input comment by `text` (which the run then owns), releasing the old one.
void run_set_comment(char* text);
