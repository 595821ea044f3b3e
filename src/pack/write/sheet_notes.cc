/*
 * Words the two messages told for each sheet: a sheet's zero-based index becomes a one-based
 * count, and 257 colours or more earn a note.
 */
#include "pack/write/sheet_notes.h"

std::string write_writing_stage(size_t s, size_t count) {
  return "writing " + std::to_string(s + 1) + "/" + std::to_string(count);
}

std::string write_colors_note(const std::string& name, size_t colors) {
  if (colors <= 256) return {};
  return name + ": " + std::to_string(colors) +
         " colours, more than an indexed sheet holds: near ones are merged (--truecolor keeps "
         "them all)";
}
