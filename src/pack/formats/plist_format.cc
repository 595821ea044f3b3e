#include "pack/formats/plist_format.h"

#include <cstdio>
#include <optional>

#include "pack/formats/data_paths.h"
#include "pack/formats/format_text.h"

namespace {

constexpr const char* kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n"
    "<dict>\n";
constexpr const char* kTail = "</dict>\n</plist>\n";
// What cocos2d decodes every PNG to, whatever its colour type; it reads this field for no more.
constexpr const char* kPixelFormat = "RGBA8888";

// Whether XML 1.0 has `code` among its characters.
bool xml_char(char32_t code) {
  return code == 0x9 || code == 0xa || code == 0xd || (code >= 0x20 && code <= 0xd7ff) ||
         (code >= 0xe000 && code <= 0xfffd) || code >= 0x10000;
}

std::string code_name(char32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", unsigned(code));
  return text;
}

// `text` as XML character data: "&", "<" and ">" escaped, and a carriage return as a
// reference, which a parser's line-end handling would otherwise turn into a line feed.
// Fails when `text` is not UTF-8 or holds a character XML cannot.
Status xml_text(const std::string& text, std::string* out) {
  out->clear();
  char32_t code = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t length = format_utf8_at(text, at, &code);
    if (length == 0)
      return status_bad_input({}, text + " is not UTF-8, which a .plist data file must be");
    if (!xml_char(code)) {
      return status_bad_input(
          {}, text + " holds " + code_name(code) + ", which a .plist data file cannot hold");
    }
    const char* escaped = code == '&'   ? "&amp;"
                          : code == '<' ? "&lt;"
                          : code == '>' ? "&gt;"
                          : code == 0xd ? "&#13;"
                                        : nullptr;
    if (escaped) {
      out->append(escaped);
    } else {
      out->append(text, at, length);
    }
    at += length;
  }
  return status_ok();
}

// Lines of the property list, each indented by `depth` tabs.
struct PlistText {
  std::string bytes;
  void line(int depth, const std::string& text) {
    bytes.append(size_t(depth), '\t').append(text).append("\n");
  }
  void key(int depth, const std::string& name) { line(depth, "<key>" + name + "</key>"); }
  void string(int depth, const std::string& name, const std::string& value) {
    key(depth, name);
    line(depth, "<string>" + value + "</string>");
  }
  void boolean(int depth, const std::string& name, bool value) {
    key(depth, name);
    line(depth, value ? "<true/>" : "<false/>");
  }
};

// Built by appending, here and below: GCC 12 warns (wrongly) of overlapping copies in
// "{" + string.
std::string braced(const std::string& a, const std::string& b) {
  return std::string("{").append(a).append(",").append(b).append("}");
}

std::string pair(int32_t a, int32_t b) {
  return braced(std::to_string(a), std::to_string(b));
}

// The offset from the untrimmed frame's centre to the trimmed box's, y up: "{x,y}".
std::string sprite_offset(const Frame& frame) {
  const FrameRect& box = frame.box;
  const int32_t x = 2 * box.x + box.w - frame.source.w;
  const int32_t y = frame.source.h - 2 * box.y - box.h;
  return braced(format_plist_halves(x), format_plist_halves(y));
}

// A fraction as the anchor's coordinates write it: at most nine digits, so that 1 - 0.7 is 0.3.
std::string fraction(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

void write_frame(const std::string& key, const Frame& frame, const FramePlace& place,
                 const std::optional<FramePivot>& pivot, PlistText* text) {
  text->key(2, key);
  text->line(2, "<dict>");
  text->key(3, "aliases");
  text->line(3, "<array/>");
  // cocos2d's anchor is a fraction of the untrimmed frame too, but from its bottom-left corner.
  if (pivot) text->string(3, "anchor", braced(fraction(pivot->x), fraction(1 - pivot->y)));
  text->string(3, "spriteOffset", sprite_offset(frame));
  text->string(3, "spriteSize", pair(frame.box.w, frame.box.h));
  text->string(3, "spriteSourceSize", pair(frame.source.w, frame.source.h));
  text->string(3, "textureRect", braced(pair(place.x, place.y), pair(frame.box.w, frame.box.h)));
  text->boolean(3, "textureRotated", place.rotated);
  text->line(2, "</dict>");
}

void write_metadata(const FormatInput& in, size_t sheet, const std::string& image,
                    PlistText* text) {
  text->key(1, "metadata");
  text->line(1, "<dict>");
  text->key(2, "format");
  text->line(2, "<integer>3</integer>");
  text->string(2, "pixelFormat", kPixelFormat);
  text->boolean(2, "premultiplyAlpha", in.premultiplied);
  text->string(2, "realTextureFileName", image);
  text->string(2, "size", pair(in.sheets[sheet].width, in.sheets[sheet].height));
  text->string(2, "textureFileName", image);
  text->line(1, "</dict>");
}

// The property list of sheet `sheet` in *out; fails for a name it cannot hold.
Status sheet_plist(const FormatInput& in, size_t sheet, std::string* out) {
  PlistText text{kHead};
  std::string escaped;
  text.key(1, "frames");
  text.line(1, "<dict>");
  for (size_t i = 0; i < in.frames.size(); ++i) {
    if (in.places[i].sheet != int32_t(sheet)) continue;
    const Status named = xml_text(in.frames[i].name, &escaped);
    if (!named.ok()) return named;
    write_frame(escaped, in.frames[i], in.places[i], in.pivot, &text);
  }
  text.line(1, "</dict>");
  const std::string& data = in.data_files[sheet];
  const Status named = xml_text(format_relative_to_data(data, in.sheet_files[sheet]), &escaped);
  if (!named.ok()) return named;
  write_metadata(in, sheet, escaped, &text);
  *out = text.bytes + kTail;
  return status_ok();
}

}  // namespace

std::string format_plist_halves(int32_t halves) {
  const int64_t magnitude = halves < 0 ? -int64_t(halves) : halves;
  std::string text = halves < 0 ? "-" : "";
  text += std::to_string(magnitude / 2);
  if (magnitude % 2) text += ".5";
  return text;
}

Status format_plist(const FormatInput& in, std::vector<FormatFile>* files) {
  files->clear();
  for (size_t s = 0; s < in.sheets.size(); ++s) {
    std::string bytes;
    Status made = sheet_plist(in, s, &bytes);
    if (!made.ok()) {
      made.path = in.data_files[s];
      return made;
    }
    files->push_back({in.data_files[s], std::move(bytes)});
  }
  return status_ok();
}
