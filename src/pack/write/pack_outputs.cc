#include "pack/write/pack_outputs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <unordered_set>

#include "base/atomic_write.h"
#include "base/exit_status.h"
#include "base/memory.h"
#include "color/color_passes.h"
#include "image/png_writer.h"
#include "pack/formats/data_file.h"
#include "pack/frames/inputs.h"
#include "pack/write/depfile.h"
#include "pack/write/exact_sheets.h"
#include "pack/write/output_names.h"
#include "pack/write/pack_list.h"
#include "pack/write/png_bytes.h"

namespace {

// Writes `bytes` to `path` unless it holds them already; false with the failure reported.
bool write_file(const std::string& path, const std::string& bytes) {
  bool changed = false;
  if (atomic_write_if_changed(path.c_str(), bytes.data(), bytes.size(), &changed)) return true;
  pack_report(path + ": cannot be written (" + std::strerror(errno) + ")");
  return false;
}

// The sheet's pixels through the colour passes, as tavrolin makes them before saving.
void run_passes(Image* sheet, const OptionFiles& options) {
  const bool variant = options.variant.pixels && sheet->width > 8 && sheet->height > 16;
  const ColorPasses passes{options.palette.count > 0 ? &options.palette : nullptr,
                           options.replacement.pixels ? &options.replacement : nullptr,
                           variant ? &options.variant : nullptr};
  pal_passes(sheet, &passes);
}

// How many RGBA colours the sheet holds; a run of one colour is looked up once.
size_t distinct_colors(const Image& sheet) {
  std::unordered_set<uint32_t> colors;
  const size_t count = size_t(sheet.width) * size_t(sheet.height);
  uint32_t last = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t color = pixel_at(sheet.pixels + i * 4);
    if (i > 0 && color == last) continue;
    colors.insert(color);
    last = color;
  }
  return colors.size();
}

// Maps every drawn sheet onto the exact palette, so that nothing is written when one pixel
// cannot be mapped, then writes the sheets, their index images and the lookup image.
bool write_exact_sheets(const PackOutputs& out, std::vector<HeapPtr<uint8_t>>* pixels,
                        std::vector<Image>* sheets, PackProgress* progress) {
  const PackCommand& c = out.command;
  std::vector<ExactSheet> mapped(sheets->size());
  ExactSheetMapper mapper(out);
  for (size_t s = 0; s < sheets->size(); ++s) {
    run_passes(&(*sheets)[s], out.options);
    if (!mapper.map((*sheets)[s], int32_t(s), &mapped[s])) return false;
    (*pixels)[s].reset();
  }
  for (size_t s = 0; s < mapped.size(); ++s) {
    progress->stage("writing " + std::to_string(s + 1) + "/" + std::to_string(mapped.size()));
    const std::string name = write_numbered_name(c.sheet, int(s));
    const std::string bytes = write_exact_sheet_png(out, mapped[s], name);
    if (bytes.empty() || !write_file(name, bytes)) return false;
    if (c.swap_index.empty()) continue;
    const std::string index_name = write_numbered_name(c.swap_index, int(s));
    const std::string index = write_exact_index_png(out, mapped[s], index_name);
    if (index.empty() || !write_file(index_name, index)) return false;
  }
  if (c.swap_lut.empty()) return true;
  const std::string lut = write_exact_lut_png(out, c.swap_lut);
  return !lut.empty() && write_file(c.swap_lut, lut);
}

// Draws every sheet, runs its passes and writes it.
bool write_sheets(const PackOutputs& out, PackProgress* progress) {
  const PackCommand& c = out.command;
  const std::vector<SheetSize>& sizes = out.rows.sizes;
  // Zeroed by calloc: a large sheet comes as fresh pages, which the system has zeroed already.
  std::vector<HeapPtr<uint8_t>> pixels(sizes.size());
  std::vector<Image> sheets(sizes.size());
  for (size_t s = 0; s < sizes.size(); ++s) {
    pixels[s].reset(
        static_cast<uint8_t*>(mem_calloc(size_t(sizes[s].width) * size_t(sizes[s].height), 4)));
    if (!pixels[s]) throw std::bad_alloc();
    sheets[s] = Image{pixels[s].get(), sizes[s].width, sizes[s].height};
  }
  if (!write_draw(out.frames, out.rows.rows, &sheets)) throw std::bad_alloc();
  if (out.options.exact) return write_exact_sheets(out, &pixels, &sheets, progress);
  const PngOptions png{!c.truecolor, true,
                       out.options.comment ? out.options.comment->c_str() : nullptr};
  for (size_t s = 0; s < sheets.size(); ++s) {
    const std::string name = write_numbered_name(c.sheet, int(s));
    progress->stage("writing " + std::to_string(s + 1) + "/" + std::to_string(sheets.size()));
    run_passes(&sheets[s], out.options);
    const size_t colors = c.truecolor ? 0 : distinct_colors(sheets[s]);
    if (colors > 256) {
      pack_report(name + ": " + std::to_string(colors) +
                  " colours, more than an indexed sheet holds: near ones are merged (--truecolor "
                  "keeps them all)");
    }
    const std::string bytes = write_png_bytes(
        [&](std::FILE* file) { return img_write_png(file, &sheets[s], &png); }, name);
    if (bytes.empty() || !write_file(name, bytes)) return false;
    pixels[s].reset();
  }
  return true;
}

// `path` as a file beside `data` names it: relative to the data file's folder.
std::string relative_to_data(const std::string& data, const std::string& path) {
  const std::filesystem::path folder =
      std::filesystem::path(frames_normalised_path(data)).parent_path();
  return std::filesystem::path(frames_normalised_path(path)).lexically_relative(folder).string();
}

// The sheets' frames for the data files.
std::vector<DataSheet> data_sheets(const PackOutputs& out) {
  const PackCommand& c = out.command;
  std::vector<DataSheet> sheets(out.rows.sizes.size());
  for (size_t s = 0; s < sheets.size(); ++s) {
    sheets[s].image = relative_to_data(c.data, write_numbered_name(c.sheet, int(s)));
    sheets[s].width = out.rows.sizes[s].width;
    sheets[s].height = out.rows.sizes[s].height;
    if (out.options.exact) {
      sheets[s].palette =
          DataPalette{relative_to_data(c.data, c.exact_palette), out.options.exact->bit_depth};
    }
  }
  for (size_t i = 0; i < out.frames.size(); ++i) {
    const Frame& f = out.frames[i];
    const FramePlace& p = out.places[i];
    DataFrame frame;
    frame.name = f.name;
    frame.x = p.x, frame.y = p.y, frame.w = f.w, frame.h = f.h;
    frame.rotated = p.rotated;
    frame.trim_x = f.trim_x, frame.trim_y = f.trim_y;
    frame.source_w = f.source_w, frame.source_h = f.source_h;
    sheets[size_t(p.sheet)].frames.push_back(frame);
  }
  return sheets;
}

bool data_failed(const std::string& path, const DataFileError& error) {
  pack_report(path + ": " +
              (error.problem == DataFileProblem::kDuplicateName
                   ? "two frames are named " + error.text
                   : error.text + " is not UTF-8, which a JSON data file must be"));
  return false;
}

bool write_data(const PackOutputs& out) {
  const PackCommand& c = out.command;
  const std::vector<DataSheet> sheets = data_sheets(out);
  std::string text;
  DataFileError error;
  if (c.multi_atlas) {
    if (!format_json_multi_atlas(sheets, kPackVersion, &text, &error))
      return data_failed(c.data, error);
    return write_file(c.data, text);
  }
  for (size_t s = 0; s < sheets.size(); ++s) {
    DataFileOptions options;
    options.listing = c.array_format ? FrameListing::kArray : FrameListing::kHash;
    options.version = kPackVersion;
    const std::string name = write_numbered_name(c.data, int(s));
    // Each sheet's file names the others, as engines that load one of them follow.
    for (size_t other = 0; other < sheets.size(); ++other) {
      if (other != s)
        options.related_packs.push_back(
            relative_to_data(name, write_numbered_name(c.data, int(other))));
    }
    if (!format_json_sheet(sheets[s], options, &text, &error)) return data_failed(name, error);
    if (!write_file(name, text)) return false;
  }
  return true;
}

bool write_depfile(const PackOutputs& out) {
  const PackCommand& c = out.command;
  std::vector<std::string> read;
  for (const InputFile& input : out.inputs) read.push_back(input.path);
  for (const std::string* file : {&c.palette, &c.exact_palette, &c.replace, &c.variant}) {
    if (!file->empty()) read.push_back(*file);
  }
  read.insert(read.end(), c.swap_palettes.begin(), c.swap_palettes.end());
  if (out.list_read) read.push_back(c.list);
  read.insert(read.end(), out.folders.begin(), out.folders.end());
  std::string text;
  DepfileError error;
  if (!write_depfile_text(c.sheet, read, &text, &error)) {
    pack_report(c.depfile + ": " + error.path + " cannot be spelled in a depfile" +
                (error.problem == DepfileProblem::kLineBreak ? " (it holds a line break)" : ""));
    return false;
  }
  return write_file(c.depfile, text);
}

}  // namespace

void pack_report(const std::string& message) {
  std::fprintf(stderr, "tavrolin-pack: %s\n", message.c_str());
}

void PackProgress::stage(const std::string& what) {
  if (!shown_) return;
  std::fprintf(stderr, "\rtavrolin-pack: %-24s", what.c_str());
  std::fflush(stderr);
  drawn_ = true;
}

void PackProgress::done() {
  if (!drawn_) return;
  std::fprintf(stderr, "\r%40s\r", "");
  std::fflush(stderr);
  drawn_ = false;
}

int pack_write_outputs(const PackOutputs& out, PackProgress* progress) {
  const PackCommand& c = out.command;
  bool ok = write_sheets(out, progress);
  if (ok && !c.list.empty()) {
    ok = write_file(c.list, write_list_text(c, out.inputs, out.frames, out.rows));
  }
  if (ok && !c.data.empty()) ok = write_data(out);
  if (ok && !c.depfile.empty()) ok = write_depfile(out);
  return ok ? kExitOk : kExitFailure;
}
