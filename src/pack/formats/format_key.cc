/*
 * Feeds a format's input into one HashInput, field by field in a fixed order, and returns the
 * hash. A new FormatInput field that changes a format's bytes must be added here too, or a rerun
 * would see the same key for different files.
 */
#include "pack/formats/format_key.h"

namespace {

void put_rect(HashInput* key, const FrameRect& r) {
  for (int32_t v : {r.x, r.y, r.w, r.h}) key->number(v);
}

}  // namespace

PixelHash format_input_key(const FormatInput& in) {
  HashInput key;
  key.number(int64_t(in.frames.size()));
  for (const Frame& f : in.frames) {
    key.text(f.name);
    key.number(f.input);
    put_rect(&key, f.source);
    put_rect(&key, f.box);
    key.number(f.duplicate_of);
    key.number(f.duration_ms);
  }
  key.number(int64_t(in.places.size()));
  for (const FramePlace& p : in.places) {
    for (int32_t v : {p.sheet, p.x, p.y, int32_t(p.rotated)}) key.number(v);
  }
  key.number(int64_t(in.sheets.size()));
  for (const SheetSize& s : in.sheets) key.number(s.width), key.number(s.height);
  key.texts(in.sheet_files);
  key.texts(in.data_files);
  key.text(in.version);
  key.number(int64_t(in.form));
  key.text(in.exact_palette);
  key.number(in.bit_depth);
  key.number(in.multi_atlas), key.number(in.animations);
  // The flag keeps a missing pivot apart from one at 0, 0, since both hash the same two numbers
  // after it.
  key.number(in.pivot.has_value());
  key.real(in.pivot ? in.pivot->x : 0), key.real(in.pivot ? in.pivot->y : 0);
  key.number(in.fps);
  key.number(in.premultiplied);
  key.text(in.css_prefix);
  return key.hash();
}
