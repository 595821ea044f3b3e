/*
 * Gathers the run's frames under their sheets, with file names rewritten relative to the first
 * data file.
 */
#include "pack/formats/json_sheets.h"

#include "pack/formats/animations.h"
#include "pack/formats/data_paths.h"

DataFrame format_json_frame(const FormatInput& in, size_t i) {
  const Frame& f = in.frames[i];
  return DataFrame{f.name, in.places[i], f.box, f.source,
                   format_duration_ms(f.duration_ms, in.fps)};
}

std::vector<DataSheet> format_json_sheets(const FormatInput& in) {
  // Needs at least one data file, as front() of an empty vector is undefined.
  const std::string& data = in.data_files.front();
  std::vector<DataSheet> sheets(in.sheets.size());
  for (size_t s = 0; s < sheets.size(); ++s) {
    sheets[s].image = format_relative_to_data(data, in.sheet_files[s]);
    sheets[s].width = in.sheets[s].width;
    sheets[s].height = in.sheets[s].height;
    if (!in.exact_palette.empty()) {
      sheets[s].palette =
          DataPalette{format_relative_to_data(data, in.exact_palette), in.bit_depth};
    }
  }
  // One pass in run order, so each sheet keeps that order; places[i] must exist and name a sheet.
  for (size_t i = 0; i < in.frames.size(); ++i) {
    sheets[size_t(in.places[i].sheet)].frames.push_back(format_json_frame(in, i));
  }
  return sheets;
}
