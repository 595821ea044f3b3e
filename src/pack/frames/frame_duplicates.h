// Finding frames whose placed pixels repeat an earlier frame's.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "pack/frames/frame.h"
#include "pack/frames/pixel_hash.h"

/// The hash of `frame`'s placed box (frames_hash_box of its size and pixels).
PixelHash frames_box_hash_of(const Frame& frame);

/// The originals among the frames so far, by a hash of their placed boxes.
class DuplicateFinder {
 public:
  /// Readies `frame`, about to become frames[frames.size()], of the frames so far (each
  /// already placed here): when its box has the size and bytes of an earlier original's, sets
  /// its duplicate_of to that frame's index and empties its pixels; else notes it as an
  /// original. Throws std::bad_alloc when memory runs out.
  void place(const std::vector<Frame>& frames, Frame* frame);
  /// As place, `hash` being frames_box_hash_of(*frame).lo made beforehand (on another
  /// thread, say).
  void place(const std::vector<Frame>& frames, Frame* frame, uint64_t hash);

 private:
  // Hash -> the originals of that hash, in frame order: the first that matches is the first
  // of its pixels, whatever order the map keeps.
  std::unordered_map<uint64_t, std::vector<int32_t>> originals_;
};
