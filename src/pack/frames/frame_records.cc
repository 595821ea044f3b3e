#include "pack/frames/frame_records.h"

#include <map>
#include <unordered_map>
#include <utility>

namespace {

// The key repeats are found by: the placed box's size and the hash of its pixels.
struct RepeatKey {
  int32_t w, h;
  PixelHash hash;
  bool operator<(const RepeatKey& o) const {
    if (w != o.w || h != o.h) return w != o.w ? w < o.w : h < o.h;
    return hash.hi != o.hash.hi ? hash.hi < o.hash.hi : hash.lo < o.hash.lo;
  }
};

Frame frame_of_record(const FrameRecord& r, int32_t input) {
  Frame f;
  f.name = r.name, f.input = input;
  f.source = r.source, f.box = r.box;
  f.duration_ms = r.duration_ms;
  return f;
}

// The recorded frames by input.
std::map<int32_t, std::vector<const FrameRecord*>> records_by_input(
    const std::vector<FrameRecord>& records) {
  std::map<int32_t, std::vector<const FrameRecord*>> by;
  for (const FrameRecord& r : records) by[r.input].push_back(&r);
  return by;
}

// Finds repeats again over the whole run, in order: the first frame of a size and hash is the
// original of the later ones.
void find_repeats(std::vector<Frame>* frames, const std::vector<PixelHash>& hashes) {
  std::map<RepeatKey, int32_t> originals;
  for (size_t i = 0; i < frames->size(); ++i) {
    Frame& f = (*frames)[i];
    const auto [it, added] = originals.emplace(RepeatKey{f.box.w, f.box.h, hashes[i]}, int32_t(i));
    if (added) {
      f.duplicate_of = -1;
      continue;
    }
    Frame& original = (*frames)[size_t(it->second)];
    if (original.pixels.empty() && !f.pixels.empty()) original.pixels = std::move(f.pixels);
    f.duplicate_of = it->second;
    std::vector<uint8_t>().swap(f.pixels);
  }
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

bool frames_merge(const std::vector<int32_t>& trusted, const std::vector<FrameRecord>& records,
                  FrameSet decoded, std::vector<Frame>* frames, std::vector<PixelHash>* hashes) {
  auto by_input = records_by_input(records);
  frames->clear(), hashes->clear();
  std::unordered_map<std::string, int32_t> names;
  size_t next = 0;  // the next decoded frame
  int32_t subset_index = 0;
  for (size_t i = 0; i < trusted.size(); ++i) {
    const int32_t input = int32_t(i);
    if (trusted[i] >= 0) {
      for (const FrameRecord* r : by_input[trusted[i]]) {
        frames->push_back(frame_of_record(*r, input));
        hashes->push_back(r->pixels);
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
  for (const Frame& f : *frames) {
    const auto [taken, added] = names.emplace(f.name, f.input);
    if (!added && taken->second != f.input) return false;
  }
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
