// The JSON texture-atlas format behind the formats' interface: the run's sheets and frames as
// data_file.h's sheets, their files named relative to each data file's folder.
#include "pack/formats/data_file.h"
#include "pack/formats/format.h"
#include "pack/formats/format_paths.h"

namespace {

// The sheets' frames for the data files, named as the first data file's folder sees them.
std::vector<DataSheet> data_sheets(const FormatInput& in) {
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
  for (size_t i = 0; i < in.frames.size(); ++i) {
    const Frame& f = in.frames[i];
    const FramePlace& p = in.places[i];
    sheets[size_t(p.sheet)].frames.push_back(DataFrame{f.name, p, f.box, f.source});
  }
  return sheets;
}

FrameListing listing_of(const FormatInput& in) {
  return in.form == DataForm::kPixi        ? FrameListing::kPixi
         : in.form == DataForm::kJsonArray ? FrameListing::kArray
                                           : FrameListing::kHash;
}

// The animations of a sheet's frames: PixiJS finds an animation's frames in its own sheet.
std::vector<FormatAnimation> sheet_animations(const DataSheet& sheet) {
  std::vector<std::string> names;
  for (const DataFrame& frame : sheet.frames) names.push_back(frame.name);
  return format_animations(names);
}

// The failure `made` of the data file at `path`, which it names.
Status of_file(const std::string& path, Status made) {
  made.path = path;
  return made;
}

}  // namespace

Status format_json(const FormatInput& in, std::vector<FormatFile>* files) {
  files->clear();
  const std::vector<DataSheet> sheets = data_sheets(in);
  std::string text;
  if (in.multi_atlas && in.form != DataForm::kPixi) {
    const std::string& name = in.data_files.front();
    const Status made = format_json_multi_atlas(sheets, in.version, &text, in.pivot);
    if (!made.ok()) return of_file(name, made);
    files->push_back({name, text});
    return status_ok();
  }
  for (size_t s = 0; s < sheets.size(); ++s) {
    DataFileOptions options;
    options.listing = listing_of(in);
    options.version = in.version;
    options.pivot = in.pivot;
    if (options.listing == FrameListing::kPixi && in.animations)
      options.animations = sheet_animations(sheets[s]);
    const std::string& name = in.data_files[s];
    // Each sheet's file names the others, as engines that load one of them follow.
    for (size_t other = 0; other < sheets.size(); ++other) {
      if (other != s)
        options.related_packs.push_back(format_relative_to_data(name, in.data_files[other]));
    }
    const Status made = format_json_sheet(sheets[s], options, &text);
    if (!made.ok()) return of_file(name, made);
    files->push_back({name, text});
  }
  return status_ok();
}
