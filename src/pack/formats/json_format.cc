// The JSON texture-atlas format behind the formats' interface: the run's sheets and frames as
// data_file.h's sheets, their files named relative to each data file's folder.
#include "pack/formats/data_file.h"
#include "pack/formats/data_paths.h"
#include "pack/formats/format.h"
#include "pack/formats/json_sheets.h"

namespace {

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
  const std::vector<DataSheet> sheets = format_json_sheets(in);
  std::string text;
  if (in.multi_atlas && in.form != DataForm::kPixi) {
    const std::string& name = in.data_files.front();
    const Status made =
        format_json_multi_atlas(sheets, in.version, &text, in.pivot, in.premultiplied);
    if (!made.ok()) return of_file(name, made);
    files->push_back({name, text});
    return status_ok();
  }
  for (size_t s = 0; s < sheets.size(); ++s) {
    DataFileOptions options;
    options.listing = listing_of(in);
    options.version = in.version;
    options.pivot = in.pivot;
    options.premultiplied = in.premultiplied;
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
