/*
 * Spells single values as text for a Godot resource and returns each as a new string. Names are
 * strings with a prefix for k4, so both share one escaping path; rectangles and references differ
 * between versions only in spacing and quotes. Nothing here keeps state, so calls may come in any
 * order.
 */
#include "pack/formats/godot_text.h"

#include <charconv>

namespace {

// The escape of control character `c` that Godot's parser reads.
std::string control_escape(unsigned char c) {
  switch (c) {
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    default: {
      const char* hex = "0123456789abcdef";
      return std::string("\\u00").append(1, hex[c >> 4]).append(1, hex[c & 15]);
    }
  }
}

std::string number(int32_t value) {
  return std::to_string(value);
}

}  // namespace

std::string format_godot_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Unsigned, since where char is signed a UTF-8 byte from 0x80 up would be negative, pass the
    // test for below 0x20 and be escaped.
    const unsigned char byte = (unsigned char)c;
    if (c == '"' || c == '\\') {
      out.append(1, '\\').append(1, c);
    } else if (byte < 0x20 || byte == 0x7f) {
      out += control_escape(byte);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string format_godot_name(std::string_view text, FormatGodotText version) {
  // Appended: GCC 12 warns (wrongly) of overlapping copies in "&" + string.
  return std::string(version == FormatGodotText::k4 ? "&" : "").append(format_godot_string(text));
}

std::string format_godot_float(double value) {
  char digits[512];  // the longest double in fixed notation, with room
  const auto [end, error] =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
  std::string out(digits, error == std::errc() ? end : digits);
  // Fixed notation writes ten as 10, which becomes 10.0 here; 0.25 has its point already.
  if (out.find('.') == std::string::npos) out += ".0";
  return out;
}

std::string format_godot_rect(const FrameRect& rect, FormatGodotText version) {
  const bool spaced = version == FormatGodotText::k3;
  return std::string(spaced ? "Rect2( " : "Rect2(")
      .append(number(rect.x) + ", " + number(rect.y) + ", " + number(rect.w) + ", " +
              number(rect.h))
      .append(spaced ? " )" : ")");
}

std::string format_godot_reference(std::string_view kind, std::string_view id,
                                   FormatGodotText version) {
  std::string out(kind);
  if (version == FormatGodotText::k3) return out.append("( ").append(id).append(" )");
  return out.append("(\"").append(id).append("\")");
}
