// What the floor of a tavrolin-pack run (pack_floor.cc) saves from the run beforehand and
// reads back: the inputs that the area list names, which of them each sheet draws, and each
// sheet's palette and indexes.
//
// A dumps folder holds `inputs` (the inputs' paths, a line each, in the list's order),
// `sheets` (the sheets' file names), and for each sheet NAME `NAME.inputs` (the inputs its rows
// draw, each once, in the order of their first row) and `NAME.idx`: the sheet's width and
// height (four bytes each), its palette's size (two), all little-endian, the palette's RGBA
// words, then the indexes row by row, which read_dump reads with three fread calls.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

/// A sheet as libpng takes it: the palette as RGBA words and one index a pixel.
struct IndexedSheet {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> palette;
  std::vector<uint8_t> indexes;
};

/// Sets *bytes to the file's bytes. False when it cannot be read.
bool read_file(const std::string& path, std::vector<uint8_t>* bytes);

/// The file's lines, without their ends; none when it cannot be read.
std::vector<std::string> read_lines(const std::filesystem::path& path);

/// Saves into `dumps` the inputs that `list` (an area list of tavrolin-pack) names, which of
/// them each of the `count` sheets draws, and their palettes and indexes (8-bit indexed PNG
/// files of that run). Returns 0, or 2, saying why on stderr, when a file cannot be read or
/// written or a sheet is not an 8-bit indexed output of the list.
int floor_dump(const std::filesystem::path& dumps, const std::string& list, char** sheets,
               int count);

/// Sets *sheet to the dump at `path`. False when it cannot be read whole.
bool read_dump(const std::filesystem::path& path, IndexedSheet* sheet);
