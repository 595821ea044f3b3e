/*
 * Narrows the earlier originals to those sharing a frame's hash, then compares size and bytes in
 * full, so a hash collision cannot make a false duplicate.
 */
#include "pack/frames/frame_duplicates.h"

PixelHash frames_box_hash_of(const Frame& frame) {
  return frames_hash_box(frame.box.w, frame.box.h, frame.pixels.data(), frame.pixels.size());
}

namespace {

bool same_box(const Frame& a, const Frame& b) {
  return a.box.w == b.box.w && a.box.h == b.box.h && a.pixels == b.pixels;
}

}  // namespace

void DuplicateFinder::place(const std::vector<Frame>& frames, Frame* frame) {
  place(frames, frame, frames_box_hash_of(*frame).lo);
}

void DuplicateFinder::place(const std::vector<Frame>& frames, Frame* frame, uint64_t hash) {
  std::vector<int32_t>& candidates = originals_[hash];
  for (const int32_t original : candidates) {
    if (same_box(frames[size_t(original)], *frame)) {
      frame->duplicate_of = original;
      std::vector<uint8_t>().swap(frame->pixels);
      return;
    }
  }
  // The index the frame gets once the caller appends it, which must happen before the next call.
  candidates.push_back(int32_t(frames.size()));
}
