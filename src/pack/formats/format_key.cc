#include "pack/formats/format_key.h"

#include <bit>
#include <cstring>

namespace {

// The bytes hashed, each value at a fixed width and each text after its length, so that no
// two inputs write the same bytes.
class KeyBytes {
 public:
  void number(int64_t v) {
    for (int i = 0; i < 8; ++i) bytes_.push_back(char(uint64_t(v) >> (8 * i)));
  }
  void real(double v) { number(std::bit_cast<int64_t>(v)); }
  void text(const std::string& s) {
    number(int64_t(s.size()));
    bytes_ += s;
  }
  void rect(const FrameRect& r) {
    for (int32_t v : {r.x, r.y, r.w, r.h}) number(v);
  }
  PixelHash hash() const { return frames_hash_bytes(bytes_.data(), bytes_.size()); }

 private:
  std::string bytes_;
};

}  // namespace

PixelHash format_input_key(const FormatInput& in) {
  KeyBytes key;
  key.number(int64_t(in.frames.size()));
  for (const Frame& f : in.frames) {
    key.text(f.name);
    key.number(f.input);
    key.rect(f.source);
    key.rect(f.box);
    key.number(f.duplicate_of);
    key.number(f.duration_ms);
  }
  key.number(int64_t(in.places.size()));
  for (const FramePlace& p : in.places) {
    for (int32_t v : {p.sheet, p.x, p.y, int32_t(p.rotated)}) key.number(v);
  }
  key.number(int64_t(in.sheets.size()));
  for (const SheetSize& s : in.sheets) key.number(s.width), key.number(s.height);
  for (const std::vector<std::string>* names : {&in.sheet_files, &in.data_files}) {
    key.number(int64_t(names->size()));
    for (const std::string& name : *names) key.text(name);
  }
  key.text(in.version);
  key.number(int64_t(in.form));
  key.text(in.exact_palette);
  key.number(in.bit_depth);
  key.number(in.multi_atlas), key.number(in.animations);
  key.number(in.pivot.has_value());
  key.real(in.pivot ? in.pivot->x : 0), key.real(in.pivot ? in.pivot->y : 0);
  key.number(in.fps);
  key.number(in.premultiplied);
  key.text(in.css_prefix);
  return key.hash();
}
