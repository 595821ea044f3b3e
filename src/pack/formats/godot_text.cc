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

// The length of the UTF-8 sequence that starts at text[i], or 0 when none does.
size_t utf8_length(std::string_view text, size_t i) {
  const unsigned char lead = (unsigned char)text[i];
  if (lead < 0x80) return 1;
  const size_t length = lead >= 0xc2 && lead <= 0xdf   ? 2
                        : lead >= 0xe0 && lead <= 0xef ? 3
                        : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                       : 0;
  if (length == 0 || i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if (((unsigned char)text[i + k] & 0xc0) != 0x80) return 0;
  }
  const unsigned char second = (unsigned char)text[i + 1];
  const bool overlong_or_beyond = (lead == 0xe0 && second < 0xa0) ||
                                  (lead == 0xf0 && second < 0x90) ||
                                  (lead == 0xf4 && second > 0x8f);
  const bool surrogate = lead == 0xed && second > 0x9f;
  return overlong_or_beyond || surrogate ? 0 : length;
}

std::string number(int32_t value) {
  return std::to_string(value);
}

}  // namespace

std::string format_godot_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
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
  return (version == FormatGodotText::k4 ? "&" : "") + format_godot_string(text);
}

std::string format_godot_float(double value) {
  char digits[512];  // the longest double in fixed notation, with room
  const auto [end, error] =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
  std::string out(digits, error == std::errc() ? end : digits);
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

bool format_godot_utf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t length = utf8_length(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}
