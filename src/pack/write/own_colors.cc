#include "pack/write/own_colors.h"

#include <cstdint>

#include "base/memory.h"
#include "color/exact_palette.h"
#include "image/indexed_png.h"
#include "pack/write/sheet_png.h"

namespace {

// The entries found so far, by colour: open addressing in four times as many slots as a
// palette holds entries, so that a probe ends after a few slots.
class ColorSlots {
 public:
  ColorSlots() {
    for (int16_t& entry : entries_) entry = -1;
  }

  // The entry of `color`, added at `palette`'s end when it is new; -1 when it is new and the
  // palette is full.
  int entry(uint32_t color, ExactPalette* palette) {
    uint32_t slot = (color * 2654435761u) >> (32 - kBits);
    while (entries_[slot] >= 0 && colors_[slot] != color) slot = (slot + 1) & kMask;
    if (entries_[slot] >= 0) return entries_[slot];
    if (palette->count == kExactMostEntries) return -1;
    colors_[slot] = color;
    entries_[slot] = int16_t(palette->count);
    palette->entries[palette->count] = color;
    return palette->count++;
  }

 private:
  static constexpr int kBits = 10;
  static constexpr uint32_t kMask = (1u << kBits) - 1;
  uint32_t colors_[1u << kBits] = {};
  int16_t entries_[1u << kBits];
};

}  // namespace

Status write_own_colors(const Image& sheet, const std::string& name, OwnColorSheet* out,
                        bool* fits) {
  const size_t count = size_t(sheet.width) * size_t(sheet.height);
  out->palette = ExactPalette{};
  out->indexed.width = sheet.width;
  out->indexed.height = sheet.height;
  out->indexed.indexes.reset(static_cast<uint8_t*>(mem_alloc(count)));
  if (!out->indexed.indexes) return status_no_memory(name);
  uint8_t* indexes = out->indexed.indexes.get();
  ColorSlots slots;
  *fits = true;
  uint32_t last = 0;
  int last_entry = -1;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t color = pixel_at(sheet.pixels + i * 4);
    // Runs of one colour, as a sheet's transparent space is, are looked up once.
    if (last_entry < 0 || color != last) {
      last = color;
      last_entry = slots.entry(color, &out->palette);
      if (last_entry < 0) {
        *fits = false;
        return status_ok();
      }
    }
    indexes[i] = uint8_t(last_entry);
  }
  return status_ok();
}

Status write_own_colors_png(const OwnColorSheet& sheet, const SheetEncoding& how,
                            const char* comment, const std::string& name, std::string* bytes) {
  const IndexedImage image{sheet.indexed.indexes.get(), sheet.indexed.width, sheet.indexed.height,
                           &sheet.palette};
  return sheet_png_indexed(image, pal_least_bit_depth(sheet.palette.count), how, comment, name,
                           bytes);
}
