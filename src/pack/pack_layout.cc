#include "pack/pack_layout.h"

#include "pack/place/packer.h"
#include "pack/write/sheet_rows.h"

namespace {

PackOptions packer_options(const PackCommand& c) {
  PackOptions o;
  o.max_w = c.max_w, o.max_h = c.max_h;
  o.padding = c.padding, o.border = c.border, o.extrude = c.extrude;
  o.rotate = c.rotate, o.pot = c.pot;
  o.reserve_corner = !c.variant.empty();
  return o;
}

// Packs the items, turning frames only where the sheet also holds the frame's rows (its own
// and its extrusion strips) as they are before the turn: the area list's reader sizes an image
// by its rows before their operators, so a turned frame whose unturned rows reached past the
// sheet would make the sheets larger than the packer chose (past the limit, or no longer
// powers of two), in tavrolin's rebuild and in tavrolin-pack's own. Frames placed so are
// packed again unturned, a few rounds at most, then every frame is.
PackResult pack_turned_within_sheets(std::vector<PackItem>* items, const PackOptions& options) {
  constexpr int kRounds = 8;
  for (int round = 0;; ++round) {
    PackResult packed = place_pack(*items, options);
    if (packed.too_large >= 0 || !options.rotate) return packed;
    bool repack = false;
    for (size_t i = 0; i < items->size(); ++i) {
      const PackPlace& p = packed.places[i];
      PackItem& item = (*items)[i];
      const PackSheet& sheet = packed.sheets[size_t(p.sheet)];
      const SheetSize reach = write_rows_reach(
          item.w, item.h, FramePlace{p.sheet, p.x, p.y, p.rotated}, options.extrude);
      const bool reaches_past = reach.width > sheet.width || reach.height > sheet.height;
      if (p.rotated && (reaches_past || round == kRounds)) {
        item.may_rotate = false;
        item.has_kept = false;
        repack = true;
      }
    }
    if (!repack) return packed;
  }
}

}  // namespace

Status pack_place_frames(const PackCommand& c, const std::vector<Frame>& frames,
                         const std::vector<InputFile>& inputs,
                         const std::map<std::string, ListedPlace>& earlier,
                         std::vector<FramePlace>* places, std::vector<SheetSize>* sizes) {
  std::vector<PackItem> items;
  std::vector<size_t> item_of(frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    const Frame& f = frames[i];
    if (f.duplicate_of >= 0) continue;
    item_of[i] = items.size();
    PackItem item;
    item.w = f.box.w, item.h = f.box.h;
    const auto listed = earlier.find(f.name);
    if (listed != earlier.end() && listed->second.w == f.box.w && listed->second.h == f.box.h) {
      item.has_kept = true;
      item.kept_sheet = listed->second.sheet;
      item.kept_x = listed->second.x, item.kept_y = listed->second.y;
      item.kept_rotated = listed->second.rotated;
    }
    items.push_back(item);
  }
  const PackResult packed = pack_turned_within_sheets(&items, packer_options(c));
  if (packed.too_large >= 0) {
    for (size_t i = 0; i < frames.size(); ++i) {
      if (frames[i].duplicate_of < 0 && item_of[i] == size_t(packed.too_large)) {
        const Frame& f = frames[i];
        return status_bad_input(
            inputs[size_t(f.input)].path,
            "the frame " + f.name + " (" + std::to_string(f.box.w) + "x" + std::to_string(f.box.h) +
                ") is larger than a sheet can hold (--max-size " + std::to_string(c.max_w) + "x" +
                std::to_string(c.max_h) + ", --border " + std::to_string(c.border) +
                ", --extrude " + std::to_string(c.extrude) + ")");
      }
    }
  }
  places->assign(frames.size(), FramePlace{});
  sizes->clear();
  for (size_t i = 0; i < frames.size(); ++i) {
    const size_t original = frames[i].duplicate_of >= 0 ? size_t(frames[i].duplicate_of) : i;
    const PackPlace& p = packed.places[item_of[original]];
    (*places)[i] = FramePlace{p.sheet, p.x, p.y, p.rotated};
  }
  for (const PackSheet& s : packed.sheets) sizes->push_back(SheetSize{s.width, s.height});
  return status_ok();
}

PlaceCounts pack_place_counts(const std::vector<Frame>& frames,
                              const std::vector<FramePlace>& places,
                              const std::map<std::string, ListedPlace>& earlier) {
  PlaceCounts n;
  int& kept = n.kept;
  int& moved = n.moved;
  int& added = n.added;
  std::map<std::string, bool> present;
  for (size_t i = 0; i < frames.size(); ++i) {
    present[frames[i].name] = true;
    const auto listed = earlier.find(frames[i].name);
    if (listed == earlier.end()) {
      ++added;
      continue;
    }
    const ListedPlace& l = listed->second;
    const FramePlace& p = places[i];
    const bool same = l.sheet == p.sheet && l.x == p.x && l.y == p.y && l.rotated == p.rotated &&
                      l.w == frames[i].box.w && l.h == frames[i].box.h;
    ++(same ? kept : moved);
  }
  for (const auto& [name, place] : earlier) n.removed += present.count(name) ? 0 : 1;
  return n;
}

std::string pack_summary(const PlaceCounts& n) {
  return "kept " + std::to_string(n.kept) + ", moved " + std::to_string(n.moved) + ", added " +
         std::to_string(n.added) + ", removed " + std::to_string(n.removed);
}
