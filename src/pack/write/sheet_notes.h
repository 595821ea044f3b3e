// What the writing stage tells while it writes the sheets: the stage of each sheet and the note
// a quantised sheet gives, the same whether the sheet is made or stands from an earlier run.
#pragma once

#include <cstddef>
#include <string>

/// "writing K/N" for the `s`-th (from 0) of `count` sheets.
std::string write_writing_stage(size_t s, size_t count);

/// The note of a quantised sheet `name` that holds `colors` colours: that near ones are merged
/// when there are more than an indexed sheet holds; empty for 256 or fewer.
std::string write_colors_note(const std::string& name, size_t colors);
