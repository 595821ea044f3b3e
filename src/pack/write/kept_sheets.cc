/*
 * Supplies what a rerun needs to reuse an earlier run's output. An options line and one hash per
 * sheet stand for what went into the sheets; recorded files are read back only while size and hash
 * still match; and the rows of kept sheets are left out of drawing. After a run, the size and hash
 * of each output go into the records, where the next rerun finds them. Comparing lines and sheet
 * hashes with earlier ones is up to the caller.
 */
#include "pack/write/kept_sheets.h"

#include <sys/stat.h>

#include <cstring>

#include "base/memory.h"
#include "pack/frames/file_stamp.h"
#include "pack/frames/inputs.h"

namespace {

// A colour file's part of the options line: its path's hash and its stamp, or nothing when
// there is none; clears *trusted for a file too recent to trust.
std::string colour_file(const std::string& path, int64_t list_mtime_ns, bool* trusted) {
  if (path.empty()) return "none";
  const FileStamp stamp = frames_stamp(path);
  if (stamp.size < 0) {
    *trusted = false;
    return "missing";
  }
  // A file written twice within one clock tick can change without its mtime moving, so equal times
  // count as too recent: against a list time of 1000, 999 passes and 1000 does not.
  if (stamp.mtime_ns >= list_mtime_ns) *trusted = false;
  // Only the path is hashed, not the contents; an edit shows through size or mtime.
  return frames_hash_text(frames_hash_bytes(path.data(), path.size())) + " size " +
         std::to_string(stamp.size) + " mtime " + std::to_string(stamp.mtime_ns);
}

}  // namespace

std::string write_sheet_options_line(const WriteOptions& o,
                                     const std::optional<std::string>& comment,
                                     int64_t list_mtime_ns, bool* trusted) {
  *trusted = true;
  std::string line = "version " + o.version + ", compress " + std::to_string(int(o.compress)) +
                     ", truecolor " + std::to_string(int(o.truecolor)) + ", quantize " +
                     std::to_string(int(o.quantize)) + ", premultiply " +
                     std::to_string(int(o.premultiplied)) + ", strict " +
                     std::to_string(int(o.strict_palette));
  line += ", palette " + colour_file(o.palette, list_mtime_ns, trusted);
  line += ", replace " + colour_file(o.replace, list_mtime_ns, trusted);
  line += ", variant " + colour_file(o.variant, list_mtime_ns, trusted);
  // The prefixes keep a missing comment apart from an empty one, and hashing keeps line breaks in
  // a comment out of the line.
  const std::string text = comment ? "comment " + *comment : std::string("no comment");
  return line + ", " + frames_hash_text(frames_hash_bytes(text.data(), text.size()));
}

std::vector<PixelHash> write_sheet_hashes(const SheetRows& rows,
                                          const std::vector<PixelHash>& hashes) {
  std::vector<HashInput> bytes(rows.sizes.size());
  for (size_t s = 0; s < bytes.size(); ++s) {
    // An estimate at 8 bytes a number: two for the sheet's size, nine for each row, with the rows
    // spread evenly over the sheets.
    bytes[s].reserve(16 + 72 * rows.rows.size() / bytes.size());
    bytes[s].number(rows.sizes[s].width);
    bytes[s].number(rows.sizes[s].height);
  }
  for (const SheetRow& row : rows.rows) {
    if (row.sizing) continue;
    HashInput& sheet = bytes[size_t(row.sheet)];
    const PixelHash& pixels = hashes[size_t(row.frame)];
    // The frame's index stays out, so renumbered frames with the same pixels, places and row order
    // give the same hash.
    sheet.number(int64_t(pixels.lo)), sheet.number(int64_t(pixels.hi));
    for (int64_t v : {row.x, row.y, row.w, row.h, row.dst_x, row.dst_y}) sheet.number(v);
    sheet.number(row.rotate);
  }
  std::vector<PixelHash> sheets;
  for (const HashInput& b : bytes) sheets.push_back(b.hash());
  return sheets;
}

bool write_sheets_may_stand(const WriteOptions& o) {
  // The options line mentions none of these, so a change in them would go unnoticed if sheets were
  // kept.
  return o.exact_palette.empty() && o.swap_palettes.empty() && o.swap_index.empty() &&
         o.swap_lut.empty() && !o.bleed;
}

std::optional<std::string> write_recorded_bytes(const std::string& path,
                                                const OutputRecord& record) {
  struct stat st;
  // A differing size is found without reading the file; it is compared again after the read
  // because the file may change in between.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != record.size) {
    return std::nullopt;
  }
  HeapPtr<uint8_t> data;
  size_t size = 0;
  if (!frames_read_whole(path, &data, &size).ok() || int64_t(size) != record.size) {
    return std::nullopt;
  }
  if (!(frames_hash_bytes(data.get(), size) == record.bytes)) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(data.get()), size);
}

SheetRows write_rows_drawn(const SheetRows& rows,
                           const std::vector<std::optional<std::string>>* kept) {
  if (!kept) return rows;
  SheetRows drawn;
  drawn.sizes = rows.sizes;
  for (size_t s = 0; s < drawn.sizes.size(); ++s) {
    // A kept sheet shrinks to 1 x 1 instead of being removed, so that row.sheet still indexes
    // sizes: with sheet 0 of two kept, the rows of sheet 1 need no renumbering.
    if ((*kept)[s]) drawn.sizes[s] = SheetSize{1, 1};
  }
  for (const SheetRow& row : rows.rows) {
    if (!(*kept)[size_t(row.sheet)]) drawn.rows.push_back(row);
  }
  return drawn;
}

void write_record_outputs(const std::vector<OutputFile>& files, RunRecords* records) {
  // Cleared first so that no output of an earlier run lingers; if a path comes twice, the later
  // file's record stands.
  records->outputs.clear();
  for (const OutputFile& file : files) {
    records->outputs[file.path] = OutputRecord{
        int64_t(file.bytes.size()), frames_hash_bytes(file.bytes.data(), file.bytes.size())};
  }
}
