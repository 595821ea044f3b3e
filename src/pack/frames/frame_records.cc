#include "pack/frames/frame_records.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

// For each of `count` items in order, the first of them equal to it (itself when none
// before is), through a table of item indexes with open addressing rather than a node apiece:
// `hash(i)` hashes item i, `same(i, j)` compares two.
template <typename Hash, typename Same>
std::vector<int32_t> first_equals(size_t count, Hash hash, Same same) {
  size_t slots = 16;
  while (slots < 2 * count) slots *= 2;
  std::vector<int32_t> table(slots, -1);
  std::vector<int32_t> first(count);
  for (size_t i = 0; i < count; ++i) {
    size_t at = hash(i) & (slots - 1);
    while (table[at] >= 0 && !same(size_t(table[at]), i)) at = (at + 1) & (slots - 1);
    if (table[at] < 0) table[at] = int32_t(i);
    first[i] = table[at];
  }
  return first;
}

// Whether no name is given by two inputs.
bool names_apart(const std::vector<Frame>& frames) {
  const std::vector<int32_t> first = first_equals(
      frames.size(), [&](size_t i) { return std::hash<std::string_view>{}(frames[i].name); },
      [&](size_t i, size_t j) { return frames[i].name == frames[j].name; });
  for (size_t i = 0; i < frames.size(); ++i) {
    if (frames[size_t(first[i])].input != frames[i].input) return false;
  }
  return true;
}

// Finds repeats again over the whole run, in order: the first frame of a placed size and
// pixel hash is the original of the later ones.
void find_repeats(std::vector<Frame>* frames, const std::vector<PixelHash>& hashes) {
  std::vector<Frame>& f = *frames;
  const std::vector<int32_t> first = first_equals(
      f.size(),
      [&](size_t i) {
        return size_t(hashes[i].lo ^ (uint64_t(uint32_t(f[i].box.w)) << 32 | uint32_t(f[i].box.h)));
      },
      [&](size_t i, size_t j) {
        return f[i].box.w == f[j].box.w && f[i].box.h == f[j].box.h && hashes[i] == hashes[j];
      });
  for (size_t i = 0; i < f.size(); ++i) {
    if (first[i] == int32_t(i)) {
      f[i].duplicate_of = -1;
      continue;
    }
    Frame& original = f[size_t(first[i])];
    if (original.pixels.empty() && !f[i].pixels.empty()) original.pixels = std::move(f[i].pixels);
    f[i].duplicate_of = first[i];
    std::vector<uint8_t>().swap(f[i].pixels);
  }
}

// The records of each recorded input below `inputs`, in their order: `order` lists the
// records' indexes input by input, input k's from start[k] to start[k + 1].
struct RecordGroups {
  std::vector<int32_t> start, order;
};

RecordGroups records_by_input(const std::vector<FrameRecord>& records, int32_t inputs) {
  RecordGroups g;
  g.start.assign(size_t(inputs) + 1, 0);
  const auto counted = [&](const FrameRecord& r) { return r.input >= 0 && r.input < inputs; };
  for (const FrameRecord& r : records) {
    if (counted(r)) ++g.start[size_t(r.input) + 1];
  }
  for (size_t k = 1; k < g.start.size(); ++k) g.start[k] += g.start[k - 1];
  g.order.resize(size_t(g.start.back()));
  std::vector<int32_t> next(g.start.begin(), g.start.end() - 1);
  for (size_t k = 0; k < records.size(); ++k) {
    if (counted(records[k])) g.order[size_t(next[size_t(records[k].input)]++)] = int32_t(k);
  }
  return g;
}

// The frame a record gives as input `input` of the run; its name is taken from the record
// when `take`, which then has none.
Frame frame_of_record(FrameRecord* r, int32_t input, bool take) {
  Frame f;
  f.name = take ? std::move(r->name) : r->name;
  f.input = input;
  f.source = r->source, f.box = r->box;
  f.duration_ms = r->duration_ms;
  return f;
}

// For each input, the index of the first record of its path, or -1. Both are in the order of
// their paths' bytes when the records are a run's own and no input came or went: then one
// record at a time is compared, which over thousands of inputs costs far less than a map.
std::vector<int32_t> recorded_of(const std::vector<InputFile>& inputs,
                                 const std::vector<InputRecord>& recorded) {
  std::vector<int32_t> index(inputs.size(), -1);
  bool alike = inputs.size() == recorded.size();
  for (size_t i = 0; alike && i < inputs.size(); ++i) {
    alike =
        inputs[i].path == recorded[i].path && (i == 0 || recorded[i - 1].path < recorded[i].path);
    index[i] = int32_t(i);
  }
  if (alike) return index;
  std::unordered_map<std::string, int32_t> by_path;
  for (size_t j = 0; j < recorded.size(); ++j) by_path.emplace(recorded[j].path, int32_t(j));
  for (size_t i = 0; i < inputs.size(); ++i) {
    const auto it = by_path.find(inputs[i].path);
    index[i] = it == by_path.end() ? -1 : it->second;
  }
  return index;
}

}  // namespace

std::string frames_options_line(const FrameOptions& o) {
  std::string line = "trim " + std::to_string(int(o.trim)) + ", empty " +
                     std::to_string(int(o.empty)) + ", max-input-pixels " +
                     std::to_string(o.max_input_pixels) + ", grid " + std::to_string(o.grid.w) +
                     "x" + std::to_string(o.grid.h);
  for (const PathGrid& g : o.path_grids) {
    line += ", grid " + std::to_string(g.grid.w) + "x" + std::to_string(g.grid.h) + " " +
            frames_hash_text(frames_hash_bytes(g.path.data(), g.path.size()));
  }
  return line;
}

std::vector<int32_t> frames_trusted_inputs(const std::vector<InputFile>& inputs,
                                           const std::vector<FileStamp>& stamps,
                                           const std::vector<InputRecord>& recorded,
                                           int64_t list_mtime_ns) {
  const std::vector<int32_t> records = recorded_of(inputs, recorded);
  std::vector<int32_t> trusted(inputs.size(), -1);
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (records[i] < 0 || stamps[i].size < 0) continue;
    const InputRecord& was = recorded[size_t(records[i])];
    if (was.name == inputs[i].name && was.stamp == stamps[i] &&
        stamps[i].mtime_ns < list_mtime_ns) {
      trusted[i] = records[i];
    }
  }
  return trusted;
}

bool frames_merge(const std::vector<int32_t>& trusted, std::vector<FrameRecord> records,
                  FrameSet decoded, std::vector<Frame>* frames, std::vector<PixelHash>* hashes) {
  const int32_t recorded =
      trusted.empty() ? 0 : *std::max_element(trusted.begin(), trusted.end()) + 1;
  const RecordGroups groups = records_by_input(records, recorded);
  // A recorded input trusted for one run input only gives its records' names away.
  std::vector<int32_t> uses(size_t(std::max(recorded, 0)), 0);
  for (int32_t t : trusted) {
    if (t >= 0) ++uses[size_t(t)];
  }
  frames->clear(), hashes->clear();
  frames->reserve(records.size() + decoded.frames.size());
  hashes->reserve(records.size() + decoded.frames.size());
  size_t next = 0;  // the next decoded frame
  int32_t subset_index = 0;
  for (size_t i = 0; i < trusted.size(); ++i) {
    const int32_t input = int32_t(i);
    if (trusted[i] >= 0) {
      const size_t t = size_t(trusted[i]);
      for (int32_t k = groups.start[t]; k < groups.start[t + 1]; ++k) {
        FrameRecord& r = records[size_t(groups.order[size_t(k)])];
        frames->push_back(frame_of_record(&r, input, uses[t] == 1));
        hashes->push_back(r.pixels);
      }
    } else {
      for (; next < decoded.frames.size() && decoded.frames[next].input == subset_index; ++next) {
        frames->push_back(std::move(decoded.frames[next]));
        frames->back().input = input;
        hashes->push_back(decoded.hashes[next]);
      }
      ++subset_index;
    }
  }
  if (!names_apart(*frames)) return false;
  find_repeats(frames, *hashes);
  return true;
}

bool frames_fill_pixels(FrameSet read, const std::vector<int32_t>& subset,
                        const std::vector<PixelHash>& hashes, std::vector<Frame>* frames) {
  std::unordered_map<std::string, size_t> at;
  for (size_t i = 0; i < frames->size(); ++i) at.emplace((*frames)[i].name, i);
  for (size_t k = 0; k < read.frames.size(); ++k) {
    Frame& got = read.frames[k];
    const auto it = at.find(got.name);
    if (it == at.end()) return false;
    Frame& f = (*frames)[it->second];
    if (f.input != subset[size_t(got.input)] || !(hashes[it->second] == read.hashes[k])) {
      return false;
    }
    const size_t original = f.duplicate_of >= 0 ? size_t(f.duplicate_of) : it->second;
    Frame& o = (*frames)[original];
    if (o.pixels.empty() && got.duplicate_of < 0) o.pixels = std::move(got.pixels);
  }
  return true;
}
