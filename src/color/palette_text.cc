// The text palette formats: JASC-PAL and GIMP palettes (decimal lines) and hex colour lists.
// Every reader looks at the buffer only through ByteSpan::byte, which gives -1 outside it.
#include <climits>

#include "base/number_scan.h"
#include "color/palette_reader.h"

namespace {

bool is_line_end(int c) {
  return c == '\n' || c == '\r' || c == 0;
}

// The position of the first line end (LF, CR or zero) at or after `pos`, or the buffer end.
size_t find_line_end(ByteSpan text, size_t pos) {
  while (text.byte(pos) > 0 && !is_line_end(text.byte(pos))) ++pos;
  return pos;
}

// The end-of-text test, made after every move of one character.
bool text_ended(ByteSpan text, size_t pos) {
  return text.byte(pos) <= 0;
}

size_t skip_spaces(ByteSpan text, size_t pos) {
  while (text.byte(pos) == ' ') ++pos;
  return pos;
}

// A decimal number as strtol reads it: white space of any kind, a sign, digits; 0 without
// digits; saturated like strtol's long result.
long read_decimal(ByteSpan text, size_t pos) {
  constexpr uint64_t kBeyondLong = uint64_t{LONG_MAX} + 1;
  const ScannedNumber n =
      scan_decimal(reinterpret_cast<const char*>(text.data), text.size, pos, kBeyondLong);
  if (n.negative) return n.magnitude == kBeyondLong ? LONG_MIN : -static_cast<long>(n.magnitude);
  return n.magnitude == kBeyondLong ? LONG_MAX : static_cast<long>(n.magnitude);
}

size_t skip_digits(ByteSpan text, size_t pos) {
  while (is_decimal_digit(text.byte(pos))) ++pos;
  return pos;
}

// Reads "R G B" at `pos`; the position ends where the third number begins.
uint32_t read_decimal_color(ByteSpan text, size_t* pos) {
  size_t at = text.byte(*pos) == ' ' ? skip_spaces(text, *pos) : *pos;
  long values[3];
  for (int i = 0; i < 3; ++i) {
    values[i] = read_decimal(text, at);
    if (i < 2) at = skip_spaces(text, skip_digits(text, at));
  }
  *pos = at;
  return pack_rgba(uint32_t(values[0]) & 255, uint32_t(values[1]) & 255, uint32_t(values[2]) & 255,
                   255);
}

// The line loop of the decimal formats: lines that start with a digit or a space are
// colours, every other line is a header or a comment.
void read_decimal_lines(ByteSpan text, size_t pos, Palette* palette) {
  if (text_ended(text, pos)) return;
  while (palette->count < 256) {
    int c = text.byte(pos);
    if (c == '\n' || c == '\r') {
      if (text_ended(text, ++pos)) return;
      continue;
    }
    if (is_decimal_digit(c) || c == ' ') {
      if (!pal_add(palette, read_decimal_color(text, &pos))) return;
    }
    pos = find_line_end(text, pos);
    if (text.byte(pos) < 0 || text_ended(text, ++pos)) return;
  }
}

// The pair rule: two hex digits; a non-digit first gives 0 without looking at the second.
// Reads the pair at `pos`; false when a character it must look at lies outside the buffer.
bool read_pair(ByteSpan text, size_t pos, uint32_t* value) {
  int first = text.byte(pos);
  if (first < 0) return false;
  if (pal_hex_value(first) < 0) {
    *value = 0;
    return true;
  }
  int second = text.byte(pos + 1);
  if (second < 0) return false;
  *value = pal_hex_value(second) < 0 ? uint32_t(pal_hex_value(first))
                                     : uint32_t(16 * pal_hex_value(first) + pal_hex_value(second));
  return true;
}

size_t token_length(ByteSpan text, size_t pos) {
  size_t end = pos;
  while (text.byte(end) > 0 && !is_line_end(text.byte(end)) && text.byte(end) != ' ') ++end;
  return end - pos;
}

}  // namespace

void pal_read_jasc(ByteSpan text, Palette* palette) {
  size_t pos = 0;
  for (int line = 0; line < 3; ++line) {
    pos = find_line_end(text, pos);
    if (text.byte(pos) <= 0) return;  // the text ends within the header
    while (text.byte(pos) == '\n' || text.byte(pos) == '\r') ++pos;
  }
  read_decimal_lines(text, pos, palette);
}

void pal_read_gimp(ByteSpan text, Palette* palette) {
  read_decimal_lines(text, 0, palette);
}

void pal_read_hex(ByteSpan text, Palette* palette) {
  size_t pos = 0;
  while (palette->count < 256) {
    int c = text.byte(pos);
    if (c == ';') {
      pos = find_line_end(text, pos);
      if (text.byte(pos) <= 0) return;
    } else if (c != '\n' && c != '\r' && c != ' ') {
      const size_t digits = token_length(text, pos) == 8 ? pos + 2 : pos;
      uint32_t alpha = 255, r, g, b;
      if (digits != pos && !read_pair(text, pos, &alpha)) return;
      if (!read_pair(text, digits, &r) || !read_pair(text, digits + 2, &g) ||
          !read_pair(text, digits + 4, &b)) {
        return;
      }
      if (!pal_add(palette, pack_rgba(r, g, b, alpha))) return;
      pos = find_line_end(text, digits);
      if (text.byte(pos) < 0) return;
    }
    if (text_ended(text, ++pos)) return;
  }
}
