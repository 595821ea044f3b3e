// The exact reader's text formats: JASC-PAL and GIMP palettes (decimal lines) and hex lists,
// read line by line to the end of the text. Every line is an entry, a blank line, or one of
// the header and comment lines that the programs writing the format put there; any other line
// makes the file malformed, since leaving it out would move every later entry's index.
#include <cinttypes>
#include <cstdio>

#include "base/number_scan.h"
#include "color/exact_reader.h"
#include "color/palette.h"
#include "color/palette_reader.h"

namespace {

bool is_blank(int c) {
  return c == ' ' || c == '\t';
}

// One line of the text, without its line end, read from `pos` on.
struct Line {
  ByteSpan text;
  size_t pos;
  size_t end;

  int peek() const { return pos < end ? text.byte(pos) : -1; }
  bool at_end() const { return pos >= end; }
  void skip_blanks() {
    while (is_blank(peek())) ++pos;
  }
  bool rest_is_blank() {
    skip_blanks();
    return at_end();
  }
  // Passes over `word` when the line goes on with it.
  bool take(const char* word) {
    size_t at = pos;
    for (; *word; ++word, ++at) {
      if (at >= end || text.byte(at) != static_cast<uint8_t>(*word)) return false;
    }
    pos = at;
    return true;
  }
};

// The lines of a text, numbered from 1, each ended by LF, CR LF, CR or the end of the text.
class Lines {
 public:
  explicit Lines(ByteSpan text) : text_(text) {}

  bool next(Line* line) {
    if (pos_ >= text_.size) return false;
    size_t end = pos_;
    while (end < text_.size && text_.byte(end) != '\n' && text_.byte(end) != '\r') ++end;
    *line = Line{text_, pos_, end};
    pos_ = end + (text_.byte(end) == '\r' && text_.byte(end + 1) == '\n' ? 2 : 1);
    ++number_;
    return true;
  }
  // The next line that is not blank, its blanks before the first character passed over.
  bool next_filled(Line* line) {
    while (next(line)) {
      line->skip_blanks();
      if (!line->at_end()) return true;
    }
    return false;
  }
  int32_t number() const { return number_; }

 private:
  ByteSpan text_;
  size_t pos_ = 0;
  int32_t number_ = 0;
};

ExactPaletteResult malformed_at(const Lines& lines, ExactPalette* palette) {
  palette->failed_at = lines.number();
  return ExactPaletteResult::kMalformed;
}

// The palette as read to the end of the text.
ExactPaletteResult read_to_end(const ExactPalette* palette) {
  return palette->count == 0 ? ExactPaletteResult::kNoEntries : ExactPaletteResult::kRead;
}

// Reads decimal digits at the line's position as a number, saturated at `cap`.
bool read_number(Line* line, uint32_t cap, uint32_t* value) {
  const size_t start = line->pos;
  uint32_t v = 0;
  for (int c; is_decimal_digit(c = line->peek()); ++line->pos) {
    const uint32_t digit = uint32_t(c - '0');
    v = v > (cap - digit) / 10 ? cap : v * 10 + digit;
  }
  *value = v;
  return line->pos != start;
}

// Reads "R G B" at the line's position: three numbers 0..255 with blanks before each.
bool read_rgb(Line* line, uint32_t* color) {
  uint32_t rgb[3];
  for (uint32_t& channel : rgb) {
    line->skip_blanks();
    if (!read_number(line, 256, &channel) || channel > 255) return false;
  }
  *color = pack_rgba(rgb[0], rgb[1], rgb[2], 255);
  return true;
}

// Reads a hex entry at the line's position: an optional "#", then RRGGBB, or 8 digits with
// alpha first or last; blanks and a ";" comment may follow.
bool read_hex_entry(Line* line, bool alpha_first, uint32_t* color) {
  line->take("#");
  uint32_t value = 0;
  int digits = 0;
  for (int c; pal_hex_value(c = line->peek()) >= 0; ++line->pos) {
    if (++digits > 8) return false;
    value = value << 4 | uint32_t(pal_hex_value(c));
  }
  if (digits != 6 && digits != 8) return false;
  if (!line->rest_is_blank() && line->peek() != ';') return false;
  auto byte = [value](int shift) { return value >> shift & 0xff; };
  if (digits == 6) {
    *color = pack_rgba(byte(16), byte(8), byte(0), 255);
  } else if (alpha_first) {
    *color = pack_rgba(byte(16), byte(8), byte(0), byte(24));
  } else {
    *color = pack_rgba(byte(24), byte(16), byte(8), byte(0));
  }
  return true;
}

// Reads the JASC-PAL header: "JASC-PAL", a version line (not checked), and the count line,
// whose number goes to `declared`. A header line that is missing fails at the line after the
// text's last.
ExactPaletteResult read_jasc_header(Lines* lines, uint32_t* declared, ExactPalette* palette) {
  for (int i = 0; i < 3; ++i) {
    Line line;
    if (!lines->next_filled(&line)) {
      palette->failed_at = lines->number() + 1;
      return ExactPaletteResult::kMalformed;
    }
    const bool read = i == 0   ? line.take("JASC-PAL") && line.rest_is_blank()
                      : i == 1 ? true
                               : read_number(&line, UINT32_MAX, declared) && line.rest_is_blank();
    if (!read) return malformed_at(*lines, palette);
  }
  return ExactPaletteResult::kRead;
}

void warn_count(const PalWarnings* warnings, uint32_t declared, int32_t listed) {
  if (!warnings || !warnings->warn || declared == uint32_t(listed)) return;
  char message[80];
  std::snprintf(message, sizeof message, "the count line says %" PRIu32 ", entries listed %d",
                declared, int(listed));
  warnings->warn(warnings->context, message);
}

// A line that GIMP passes over: a "#" comment, or a "Name:" or "Columns:" header.
bool is_gimp_note(Line* line) {
  return line->peek() == '#' || line->take("Name:") || line->take("Columns:");
}

}  // namespace

ExactPaletteResult pal_exact_read_jasc(ByteSpan text, ExactPalette* palette,
                                       const PalWarnings* warnings) {
  Lines lines(text);
  uint32_t declared = 0;
  const ExactPaletteResult header = read_jasc_header(&lines, &declared, palette);
  if (header != ExactPaletteResult::kRead) return header;
  for (Line line; lines.next_filled(&line);) {
    uint32_t color;
    if (!read_rgb(&line, &color) || !line.rest_is_blank()) return malformed_at(lines, palette);
    if (!pal_exact_append(palette, color)) return ExactPaletteResult::kTooMany;
  }
  if (palette->count > 0) warn_count(warnings, declared, palette->count);
  return read_to_end(palette);
}

ExactPaletteResult pal_exact_read_gimp(ByteSpan text, ExactPalette* palette) {
  Lines lines(text);
  Line line;
  lines.next(&line);  // "GIMP Palette", as the dispatch found it
  while (lines.next_filled(&line)) {
    if (is_gimp_note(&line)) continue;
    uint32_t color;
    if (!read_rgb(&line, &color) || !(line.at_end() || is_blank(line.peek()))) {
      return malformed_at(lines, palette);
    }
    if (!pal_exact_append(palette, color)) return ExactPaletteResult::kTooMany;
  }
  return read_to_end(palette);
}

ExactPaletteResult pal_exact_read_hex(ByteSpan text, ExactPalette* palette) {
  Lines lines(text);
  bool seen_line = false;    // a line that is not blank came before
  bool alpha_first = false;  // Paint.NET's order, in a list that opens with a ";" comment
  for (Line line; lines.next_filled(&line); seen_line = true) {
    if (line.peek() == ';') {
      if (!seen_line) alpha_first = true;
      continue;
    }
    uint32_t color;
    if (!read_hex_entry(&line, alpha_first, &color)) {
      return seen_line ? malformed_at(lines, palette) : ExactPaletteResult::kNotPalette;
    }
    if (!pal_exact_append(palette, color)) return ExactPaletteResult::kTooMany;
  }
  return read_to_end(palette);
}
