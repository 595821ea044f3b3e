#include "pack/frames/frame_name.h"

namespace {

// The length of the UTF-8 sequence at `text[at]` (the shortest form of a code point up to
// U+10FFFF, no surrogate), or 0 when none starts there.
size_t utf8_sequence(const std::string& text, size_t at) {
  const auto byte = [&](size_t i) { return i < text.size() ? uint8_t(text[i]) : uint8_t{0}; };
  const auto tail = [&](size_t i) { return (byte(i) & 0xc0) == 0x80; };
  const uint8_t lead = byte(at);
  if (lead < 0x80) return 1;
  if (lead >= 0xc2 && lead <= 0xdf) return tail(at + 1) ? 2 : 0;
  if (lead >= 0xe0 && lead <= 0xef) {
    const uint8_t second = byte(at + 1);
    if (lead == 0xe0 && second < 0xa0) return 0;  // overlong
    if (lead == 0xed && second > 0x9f) return 0;  // a surrogate
    return tail(at + 1) && tail(at + 2) ? 3 : 0;
  }
  if (lead >= 0xf0 && lead <= 0xf4) {
    const uint8_t second = byte(at + 1);
    if (lead == 0xf0 && second < 0x90) return 0;  // overlong
    if (lead == 0xf4 && second > 0x8f) return 0;  // beyond U+10FFFF
    return tail(at + 1) && tail(at + 2) && tail(at + 3) ? 4 : 0;
  }
  return 0;
}

}  // namespace

std::string frames_name_problem(const std::string& stem) {
  for (size_t at = 0; at < stem.size();) {
    const size_t length = utf8_sequence(stem, at);
    if (length == 0) return "the frame name is not valid UTF-8";
    at += length;
  }
  for (const char c : stem) {
    if (uint8_t(c) < 0x20 || c == 0x7f) return "the frame name holds a control character";
  }
  return "";
}

std::string frames_frame_name(const std::string& stem, int64_t frame, int64_t frames, int64_t cell,
                              bool cut) {
  std::string name = stem;
  // Appended piece by piece: GCC 12 warns (wrongly) of overlapping copies in "_" + string.
  if (frames > 1) name.append("_").append(std::to_string(frame));
  if (cut) name.append("_").append(std::to_string(cell));
  return name;
}
