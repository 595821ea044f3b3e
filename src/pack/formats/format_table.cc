// Which format writes which form, and how a data file's extension names its form.
#include <algorithm>
#include <cctype>
#include <string_view>

#include "pack/formats/aseprite_format.h"
#include "pack/formats/atlas_format.h"
#include "pack/formats/css_format.h"
#include "pack/formats/format.h"
#include "pack/formats/godot_format.h"
#include "pack/formats/plist_format.h"

namespace {

// One row ties a form to its extension, message name, writer and turning ability, so the lookups
// below all read the same table.
struct FormRow {
  DataForm form;
  const char* extension;  // the extension that names the form, or null when another names it
  const char* name;
  FormatWriter writer;
  bool turns;  // the form can hold a frame turned a quarter turn
};

// One row a form.
const FormRow kForms[] = {
    {DataForm::kJsonHash, ".json", "the JSON hash", format_json, true},
    {DataForm::kJsonArray, nullptr, "the JSON array", format_json, true},
    {DataForm::kPixi, nullptr, "PixiJS's JSON", format_json, true},
    {DataForm::kGodot4, ".tres", "Godot's SpriteFrames", format_godot, false},
    {DataForm::kGodot3, nullptr, "Godot 3's SpriteFrames", format_godot, false},
    {DataForm::kAtlas, ".atlas", "the libGDX / Spine texture atlas", format_atlas, false},
    {DataForm::kPlist, ".plist", "cocos2d's property list", format_plist, true},
    {DataForm::kCss, ".css", "a CSS style sheet", format_css, false},
    {DataForm::kAseprite, nullptr, "Aseprite's JSON", format_aseprite, false},
};

// A linear search that falls back to the first row, so the reference is valid, and its writer not
// null, even for a value without a row.
const FormRow& row_of(DataForm form) {
  for (const FormRow& row : kForms) {
    if (row.form == form) return row;
  }
  return kForms[0];
}

// Only `text` is folded, so `end` must be lower case already: "A.TRES" ends with ".tres".
bool ends_with_folded(std::string_view text, std::string_view end) {
  // Without this check the subtraction below would step before the start of a shorter `text`.
  if (text.size() < end.size()) return false;
  // The cast matters because std::tolower is undefined for negative values, which a plain char
  // past 0x7f can be.
  return std::equal(end.begin(), end.end(), text.end() - std::ptrdiff_t(end.size()),
                    [](char a, char b) { return std::tolower((unsigned char)b) == a; });
}

}  // namespace

FormatWriter format_writer_of(DataForm form) {
  return row_of(form).writer;
}

DataForm format_form_of_path(const std::string& path, DataForm json, bool godot3) {
  for (const FormRow& row : kForms) {
    // The ".json" row is skipped so that such a path reaches the caller's `json` form, which may
    // be the array or PixiJS's. Godot 3's row has no extension, so ".tres" finds Godot 4's row and
    // `godot3` then picks between the two.
    if (row.extension && row.form != DataForm::kJsonHash && ends_with_folded(path, row.extension))
      return row.form == DataForm::kGodot4 && godot3 ? DataForm::kGodot3 : row.form;
  }
  return json;
}

const char* format_form_name(DataForm form) {
  return row_of(form).name;
}

bool format_form_turns(DataForm form) {
  return row_of(form).turns;
}
