#include "pack/frames/frame_duplicates.h"

#include <cstring>

// Eight bytes at a step: pixels come four bytes each.
uint64_t frames_box_hash(const Frame& frame) {
  constexpr uint64_t kPrime = 0x100000001b3;
  uint64_t hash =
      0xcbf29ce484222325 ^ (uint64_t(uint32_t(frame.box.w)) << 32 | uint32_t(frame.box.h));
  const uint8_t* bytes = frame.pixels.data();
  size_t left = frame.pixels.size();
  for (; left >= 8; bytes += 8, left -= 8) {
    uint64_t word;
    std::memcpy(&word, bytes, 8);
    hash = (hash ^ word) * kPrime;
    hash ^= hash >> 29;
  }
  for (; left > 0; ++bytes, --left) hash = (hash ^ *bytes) * kPrime;
  return hash ^ hash >> 32;
}

namespace {

bool same_box(const Frame& a, const Frame& b) {
  return a.box.w == b.box.w && a.box.h == b.box.h && a.pixels == b.pixels;
}

}  // namespace

void DuplicateFinder::place(const std::vector<Frame>& frames, Frame* frame) {
  place(frames, frame, frames_box_hash(*frame));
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
  candidates.push_back(int32_t(frames.size()));
}
