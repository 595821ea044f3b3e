/*
 * Makes one rule for each frame and joins them into a single style sheet, which is handed over
 * only once every name has passed the UTF-8 check. Class names are escaped code point by code
 * point, since the escape depends on the position in the identifier; image paths are encoded byte
 * by byte.
 */
#include "pack/formats/css_format.h"

#include <cstdio>
#include <string_view>

#include "pack/formats/data_paths.h"
#include "pack/formats/format_text.h"

namespace {

bool is_digit(char32_t c) {
  return c >= '0' && c <= '9';
}

bool is_ident_code(char32_t c) {
  return c >= 0x80 || c == '-' || c == '_' || is_digit(c) || (c >= 'a' && c <= 'z') ||
         (c >= 'A' && c <= 'Z');
}

// The space ends the escape. Without it a following hex digit would be read as part of the number:
// "1a" must become "\31 a", as "\31a" is a single code point.
std::string hex_escape(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "\\%x ", unsigned(c));
  return text;
}

// The escape of the code point `c` at `index` of an identifier whose first is `first` and
// which has `count` code points, as CSS.escape() gives it.
std::string escaped_code(char32_t c, size_t index, char32_t first, size_t count) {
  if (c == 0) return "\xEF\xBF\xBD";  // U+FFFD
  if ((c >= 0x1 && c <= 0x1f) || c == 0x7f) return hex_escape(c);
  // An identifier cannot start with a digit, or with a hyphen and a digit: "-1" becomes "-\31 ".
  if ((index == 0 && is_digit(c)) || (index == 1 && first == '-' && is_digit(c)))
    return hex_escape(c);
  if (index == 0 && c == '-' && count == 1) return "\\-";
  // Empty tells format_css_ident to copy the original bytes; the other branches return some text.
  if (is_ident_code(c)) return {};  // as it is
  // Only ASCII gets here, because is_ident_code accepts everything from 0x80 up, so the cast to
  // char loses nothing.
  return std::string("\\") + char(c);
}

// The code points of `text`, or its bytes where they are not UTF-8 (marked kNotUtf8).
constexpr char32_t kNotUtf8 = 0xffffffff;
// `bytes` views the string given to codes_of, which must outlive the codes.
struct Code {
  char32_t code;
  std::string_view bytes;
};
std::vector<Code> codes_of(const std::string& text) {
  std::vector<Code> codes;
  char32_t code = 0;
  for (size_t at = 0; at < text.size();) {
    size_t length = format_utf8_at(text, at, &code);
    // A byte that does not decode becomes an entry of its own, so the loop moves on by at least
    // one and later positions count it.
    if (length == 0) code = kNotUtf8, length = 1;
    codes.push_back({code, std::string_view(text).substr(at, length)});
    at += length;
  }
  return codes;
}

std::string px(int32_t value) {
  return std::to_string(value) + "px";
}

// "0" or the negated coordinate in px: where the sheet's image goes behind the element.
std::string position(int32_t value) {
  // Shifting the image left and up brings the frame's corner to the element's corner: a frame at
  // 64,0 gives "-64px 0".
  return value == 0 ? "0" : px(-value);
}

void write_rule(const std::string& selector, const std::string& image, const Frame& frame,
                const FramePlace& place, std::string* out) {
  out->append(selector).append(" {\n");
  out->append("  background: url(\"").append(format_css_url(image)).append("\") ");
  out->append(position(place.x)).append(" ").append(position(place.y)).append(" no-repeat;\n");
  out->append("  width: ").append(px(frame.box.w)).append(";\n");
  out->append("  height: ").append(px(frame.box.h)).append(";\n");
  if (frame.trimmed()) {
    out->append("  --source-width: ").append(px(frame.source.w)).append(";\n");
    out->append("  --source-height: ").append(px(frame.source.h)).append(";\n");
    out->append("  --offset-x: ").append(px(frame.box.x)).append(";\n");
    out->append("  --offset-y: ").append(px(frame.box.y)).append(";\n");
  }
  out->append("}\n");
}

Status not_utf8(const std::string& text) {
  return status_bad_input({}, text + " is not UTF-8, which a .css data file must be");
}

}  // namespace

std::string format_css_ident(const std::string& ident) {
  const std::vector<Code> codes = codes_of(ident);
  std::string out;
  for (size_t i = 0; i < codes.size(); ++i) {
    const std::string escaped = codes[i].code == kNotUtf8
                                    ? std::string()
                                    : escaped_code(codes[i].code, i, codes[0].code, codes.size());
    if (escaped.empty()) {
      out.append(codes[i].bytes);
    } else {
      out.append(escaped);
    }
  }
  return out;
}

std::string format_css_url(const std::string& path) {
  // The single quote and parentheses can stay because write_rule puts the URL in double quotes.
  constexpr std::string_view kKept =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~/!$&'()*+,;=@";
  std::string out;
  for (const char c : path) {
    if (kKept.find(c) != std::string_view::npos) {
      out += c;
      continue;
    }
    // Room for "%", two digits and the terminator. The cast to unsigned char keeps a byte such as
    // 0xC3 from widening as a negative number, which would print more than two digits.
    char text[4];
    std::snprintf(text, sizeof text, "%%%02X", unsigned((unsigned char)c));
    out += text;
  }
  return out;
}

Status format_css(const FormatInput& in, std::vector<FormatFile>* files) {
  files->clear();
  const std::string& data = in.data_files.front();
  if (!format_is_utf8(in.css_prefix)) return status_bad_input(data, not_utf8(in.css_prefix).detail);
  std::vector<std::string> images;
  for (const std::string& sheet : in.sheet_files)
    images.push_back(format_relative_to_data(data, sheet));
  // @charset counts only as the very first bytes of a style sheet, so the version comment has to
  // follow it.
  std::string bytes = "@charset \"UTF-8\";\n/* tavrolin-pack " + in.version + " */\n";
  // Prefix and name are joined before escaping because position matters: "1up" alone needs its
  // digit escaped, but after the prefix "s-" it gives "s-1up" unchanged.
  for (size_t i = 0; i < in.frames.size(); ++i) {
    const Frame& frame = in.frames[i];
    if (!format_is_utf8(frame.name)) return status_bad_input(data, not_utf8(frame.name).detail);
    // Appended: GCC 12 warns (wrongly) of overlapping copies in "." + string.
    const std::string selector =
        std::string(".").append(format_css_ident(in.css_prefix + frame.name));
    write_rule(selector, images[size_t(in.places[i].sheet)], frame, in.places[i], &bytes);
  }
  files->push_back({data, std::move(bytes)});
  return status_ok();
}
