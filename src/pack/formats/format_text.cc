#include "pack/formats/format_text.h"

namespace {

// The sequence length that a lead byte starts, with the bits it holds; 0 for a byte that
// starts none (a continuation byte, or 0xf8 and above).
size_t lead_length(unsigned char lead, char32_t* bits) {
  if (lead < 0x80) return *bits = lead, 1;
  if ((lead & 0xe0) == 0xc0) return *bits = lead & 0x1fu, 2;
  if ((lead & 0xf0) == 0xe0) return *bits = lead & 0x0fu, 3;
  if ((lead & 0xf8) == 0xf0) return *bits = lead & 0x07u, 4;
  return 0;
}

// The least code point that needs a sequence of each length: a smaller one is an overlong form.
constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};

}  // namespace

size_t format_utf8_at(const std::string& text, size_t at, char32_t* code) {
  if (at >= text.size()) return 0;
  char32_t value = 0;
  const size_t length = lead_length((unsigned char)text[at], &value);
  if (length == 0 || text.size() - at < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const auto next = (unsigned char)text[at + i];
    if ((next & 0xc0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3fu);
  }
  if (value < kLeast[length] || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return 0;
  *code = value;
  return length;
}

bool format_is_utf8(const std::string& text) {
  char32_t code = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t length = format_utf8_at(text, at, &code);
    if (length == 0) return false;
    at += length;
  }
  return true;
}
