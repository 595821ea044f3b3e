// tavrolin-pack end to end under random combinations of its layout options: whatever the
// combination, every sheet keeps its size limit (powers of two where asked), every frame and
// every pixel of its extrusion is where the data file says, trimmed and turned as it says,
// with its sprite's pixels; no two frames' rooms overlap and nothing is drawn outside them; a
// second run over the list changes nothing; and tavrolin rebuilds the same sheets from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/png_support.h"
#include "support/seeded_random.h"
#include "support/test_support.h"

namespace {

constexpr uint64_t kSeed = 20270101;
constexpr int kOptionSets = 500;

// Every sprite colour has even channels and the variant image's colours odd ones, so that the
// variant's greying leaves the sprites alone.
uint32_t sprite_color(SeededRandom& random) {
  const uint32_t alpha = random.below(4) == 0 ? 128 : 255;
  return pack(uint32_t(random.below(128) * 2), uint32_t(random.below(128) * 2),
              uint32_t(random.below(128) * 2), alpha);
}

// A sprite of w x h of noisy colours, some of them inside a transparent margin (so that
// trimming cuts something) and with a few transparent holes.
Rgba sprite(SeededRandom& random, int w, int h) {
  Rgba image(w, h);
  const bool margins = random.below(2) == 0;
  auto margin = [&](int side) { return margins ? random.below(side / 3 + 1) : 0; };
  const int left = margin(w), top = margin(h), right = margin(w), bottom = margin(h);
  for (int y = top; y < std::max(top + 1, h - bottom); ++y) {
    for (int x = left; x < std::max(left + 1, w - right); ++x) {
      if (random.below(10) > 0 || (x == left && y == top)) image.set(x, y, sprite_color(random));
    }
  }
  return image;
}

// The variant image: eight odd colours in its first row, a fill below.
Rgba variant_image() {
  Rgba image(8, 16, pack(1, 1, 1, 255));
  for (int i = 0; i < 8; ++i) image.set(i, 0, pack(uint32_t(2 * i + 3), 101, 201, 255));
  return image;
}

// One run's options and the sprites it packs, by frame name.
struct Case {
  std::vector<std::string> options;
  std::map<std::string, Rgba> frames;  // frame name -> its picture before trimming
  int max_w = 2048, max_h = 2048;
  int extrude = 0, padding = 0, border = 0;
  bool pot = false, trim = false, variant = false;
  std::string text() const {
    std::string joined;
    for (const std::string& o : options) joined += o + " ";
    return joined;
  }
};

// Writes 2 to 8 sprites of 1 to 29 pixels a side into dir/spr, now and then with a copy of
// one; returns the largest side.
int write_sprites(SeededRandom& random, const TempDir& dir, Case* c) {
  std::filesystem::remove_all(dir.path("spr"));
  std::filesystem::create_directory(dir.path("spr"));
  const int count = 2 + random.below(7);
  int largest = 0;
  for (int i = 0; i < count; ++i) {
    const Rgba image = sprite(random, 1 + random.below(29), 1 + random.below(29));
    dir.write("spr/p" + std::to_string(i) + ".png", png_file(image));
    c->frames["p" + std::to_string(i)] = image;
    largest = std::max({largest, image.width, image.height});
  }
  if (random.below(4) == 0) {
    dir.write("spr/copy.png", read_file(dir.path("spr/p0.png")));
    c->frames["copy"] = c->frames["p0"];
  }
  return largest;
}

// Now and then writes dir/spr/cells.png, a sheet of up to 3 x 2 cells, and cuts it by --grid.
void write_cells(SeededRandom& random, const TempDir& dir, Case* c) {
  if (random.below(3) > 0) return;
  const int cw = 1 + random.below(12), ch = 1 + random.below(12);
  const int columns = 1 + random.below(3), rows = 1 + random.below(2);
  Rgba cells(cw * columns, ch * rows);
  for (int k = 0; k < columns * rows; ++k) {
    const Rgba cell = sprite(random, cw, ch);
    const int cx = (k % columns) * cw, cy = (k / columns) * ch;
    for (int y = 0; y < ch; ++y)
      for (int x = 0; x < cw; ++x) cells.set(cx + x, cy + y, cell.at(x, y));
    // A grid's cell adds its number, also when it is the only one.
    c->frames["cells_" + std::to_string(k)] = cell;
  }
  dir.write("spr/cells.png", png_file(cells));
  c->options.insert(c->options.end(),
                    {"--grid", std::to_string(cw) + "x" + std::to_string(ch) + ":spr/cells.png"});
}

int power_of_two_from(int n) {
  int p = 1;
  while (p < n) p *= 2;
  return p;
}

// Draws the layout options. A limit, when there is one, holds the largest frame with its room
// (and beside it the variant's corner), but often not many more.
void draw_layout_options(SeededRandom& random, const TempDir& dir, int largest, Case* c) {
  auto flag = [&](const char* name, int one_in) {
    const bool on = random.below(one_in) == 0;
    if (on) c->options.push_back(name);
    return on;
  };
  auto number = [&](const char* name, int most, int* value) {
    *value = random.below(2) == 0 ? 0 : random.below(most + 1);
    if (*value > 0) c->options.insert(c->options.end(), {name, std::to_string(*value)});
  };
  flag("--rotate", 2);
  c->trim = flag("--trim", 2);
  c->pot = flag("--pot", 3);
  number("--extrude", 2, &c->extrude);
  number("--padding", 2, &c->padding);
  number("--border", 2, &c->border);
  c->variant = random.below(4) == 0;
  if (c->variant) {
    dir.write("variant.png", png_file(variant_image()));
    c->options.insert(c->options.end(), {"--variant", "variant.png"});
  }
  if (random.below(5) == 0) return;
  const int room = largest + 2 * c->extrude + 2 * c->border;
  int least_w = c->variant ? room + 8 : room, least_h = c->variant ? std::max(room, 17) : room;
  if (c->pot) least_w = power_of_two_from(least_w), least_h = power_of_two_from(least_h);
  c->max_w = least_w + random.below(40);
  c->max_h = random.below(2) == 0 ? std::max(c->max_w, least_h) : least_h + random.below(40);
  c->options.insert(c->options.end(),
                    {"--max-size", std::to_string(c->max_w) + "x" + std::to_string(c->max_h)});
}

// Draws a case: its sprites in dir/spr and its options.
Case make_case(SeededRandom& random, const TempDir& dir) {
  Case c;
  const int largest = write_sprites(random, dir, &c);
  write_cells(random, dir, &c);
  draw_layout_options(random, dir, std::max(largest, 12), &c);
  return c;
}

bool power_of_two(int n) {
  return n > 0 && (n & (n - 1)) == 0;
}

std::string numbered(const std::string& stem, int k, const std::string& ext) {
  return k == 0 ? stem + ext : stem + "-" + std::to_string(k) + ext;
}

// The box of the pixels whose alpha is above 0: x, y, w, h.
std::vector<int> visible_box(const Rgba& image) {
  int x0 = image.width, y0 = image.height, x1 = -1, y1 = -1;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if ((image.at(x, y) >> 24) == 0) continue;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  }
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// A frame's room in its sheet: its drawn box grown by the extrusion.
struct Room {
  int x0, y0, x1, y1;  // x1, y1 past the end
};

// Checks one frame of one sheet: its trim, and every pixel of its box and of its extrusion
// against its sprite. Returns its room.
Room check_frame(const Case& c, const Rgba& sheet, const std::string& name,
                 const nlohmann::json& record) {
  const Rgba& source = c.frames.at(name);
  const nlohmann::json& r = record["frame"];
  const nlohmann::json& s = record["spriteSourceSize"];
  const int fx = r["x"], fy = r["y"], w = r["w"], h = r["h"];
  const int sx = s["x"], sy = s["y"];
  const bool turned = record["rotated"];
  EXPECT_EQ(record["sourceSize"], (nlohmann::json{{"w", source.width}, {"h", source.height}}))
      << name;
  const std::vector<int> box =
      c.trim ? visible_box(source) : std::vector<int>{0, 0, source.width, source.height};
  EXPECT_EQ((std::vector<int>{sx, sy, w, h}), box) << name << " trimmed";
  EXPECT_EQ(int(s["w"]), w);
  EXPECT_EQ(int(s["h"]), h);
  const int dw = turned ? h : w, dh = turned ? w : h;
  // Turned clockwise, the drawn (x, y) is the box's (y, h - 1 - x).
  auto drawn = [&](int x, int y) {
    return turned ? source.at(sx + y, sy + h - 1 - x) : source.at(sx + x, sy + y);
  };
  const int e = c.extrude;
  int wrong = 0;
  for (int y = -e; y < dh + e; ++y) {
    for (int x = -e; x < dw + e; ++x) {
      const int px = fx + x, py = fy + y;
      if (px < 0 || py < 0 || px >= sheet.width || py >= sheet.height) {
        ADD_FAILURE() << name << ": (" << px << "," << py << ") is outside the sheet";
        return Room{fx - e, fy - e, fx + dw + e, fy + dh + e};
      }
      const uint32_t want = drawn(std::clamp(x, 0, dw - 1), std::clamp(y, 0, dh - 1));
      if (sheet.at(px, py) != want && wrong++ < 3) {
        ADD_FAILURE() << name << " at (" << x << "," << y << ") of its box: " << std::hex
                      << sheet.at(px, py) << ", not " << want;
      }
    }
  }
  return Room{fx - e, fy - e, fx + dw + e, fy + dh + e};
}

// Checks the rooms of one sheet's frames: inside the border, clear of the variant's corner,
// and padding apart (a duplicate shares its original's room); and, where neither powers of
// two nor the variant's corner size it, the sheet no larger than its rooms and border.
void check_rooms(const Case& c, const Rgba& sheet, const std::map<std::string, Room>& rooms) {
  int right = 0, bottom = 0;
  for (const auto& [name, room] : rooms) {
    right = std::max(right, room.x1);
    bottom = std::max(bottom, room.y1);
  }
  if (!c.pot && !c.variant) {
    EXPECT_EQ(sheet.width, right + c.border) << "the sheet is wider than its frames";
    EXPECT_EQ(sheet.height, bottom + c.border) << "the sheet is taller than its frames";
  }
  for (auto a = rooms.begin(); a != rooms.end(); ++a) {
    const Room& r = a->second;
    EXPECT_TRUE(r.x0 >= c.border && r.y0 >= c.border && r.x1 <= sheet.width - c.border &&
                r.y1 <= sheet.height - c.border)
        << a->first << " is within the border";
    if (c.variant) {
      EXPECT_TRUE(r.x1 <= sheet.width - 8 || r.y1 <= sheet.height - 16)
          << a->first << " lies under the variant's corner";
    }
    for (auto b = std::next(a); b != rooms.end(); ++b) {
      const Room& q = b->second;
      const bool same = r.x0 == q.x0 && r.y0 == q.y0 && r.x1 == q.x1 && r.y1 == q.y1;
      const bool apart = r.x1 + c.padding <= q.x0 || q.x1 + c.padding <= r.x0 ||
                         r.y1 + c.padding <= q.y0 || q.y1 + c.padding <= r.y0;
      EXPECT_TRUE(same || apart) << a->first << " and " << b->first << " overlap";
    }
  }
}

// Checks that nothing is drawn outside the frames' rooms (and the variant's stamp).
void check_nothing_else(const Case& c, const Rgba& sheet,
                        const std::map<std::string, Room>& rooms) {
  std::vector<bool> covered(size_t(sheet.width) * size_t(sheet.height), false);
  auto cover = [&](const Room& r) {
    for (int y = std::max(r.y0, 0); y < std::min(r.y1, sheet.height); ++y)
      for (int x = std::max(r.x0, 0); x < std::min(r.x1, sheet.width); ++x)
        covered[size_t(y) * size_t(sheet.width) + size_t(x)] = true;
  };
  for (const auto& [name, room] : rooms) cover(room);
  if (c.variant) cover(Room{sheet.width - 8, sheet.height - 16, sheet.width, sheet.height});
  int stray = 0;
  for (int y = 0; y < sheet.height; ++y) {
    for (int x = 0; x < sheet.width; ++x) {
      if (!covered[size_t(y) * size_t(sheet.width) + size_t(x)] && sheet.at(x, y) != 0) ++stray;
    }
  }
  EXPECT_EQ(stray, 0) << "pixels drawn outside every frame's room";
}

// Checks every sheet of a run and its data file; returns the number of sheets.
int check_sheets(const Case& c, const TempDir& dir) {
  std::map<std::string, int> seen;
  int k = 0;
  for (; file_exists(dir.path(numbered("out/s", k, ".png"))); ++k) {
    SCOPED_TRACE("sheet " + std::to_string(k));
    const PngRead png = read_png(dir.path(numbered("out/s", k, ".png")));
    EXPECT_TRUE(png.ok);
    EXPECT_LE(png.width, c.max_w);
    EXPECT_LE(png.height, c.max_h);
    if (c.pot) {
      EXPECT_TRUE(power_of_two(png.width) && power_of_two(png.height))
          << png.width << " x " << png.height;
    }
    const nlohmann::json data =
        nlohmann::json::parse(read_file(dir.path(numbered("out/s", k, ".json"))));
    EXPECT_EQ(data["meta"]["size"], (nlohmann::json{{"w", png.width}, {"h", png.height}}));
    std::map<std::string, Room> rooms;
    for (const auto& [name, record] : data["frames"].items()) {
      if (!c.frames.count(name)) {
        ADD_FAILURE() << "a frame no sprite gives: " << name;
        continue;
      }
      ++seen[name];
      rooms[name] = check_frame(c, png.rgba, name, record);
    }
    check_rooms(c, png.rgba, rooms);
    check_nothing_else(c, png.rgba, rooms);
  }
  for (const auto& [name, image] : c.frames) EXPECT_EQ(seen[name], 1) << name;
  return k;
}

// Rebuilds the sheets with tavrolin from the area list and compares their pixels.
void check_rebuild(const TempDir& dir, int sheets) {
  std::vector<std::string> args = list_rebuild_args(read_file(dir.path("out/s.csv")));
  ASSERT_GT(args.size(), 3u);
  for (std::string& a : args) {
    if (a == "out/s.png") a = "out/t.png";
  }
  const ToolRun rebuilt = run_tool(args, dir.root().string());
  ASSERT_EQ(rebuilt.status, 0) << rebuilt.err;
  for (int k = 0; k < sheets; ++k) {
    const PngRead ours = read_png(dir.path(numbered("out/s", k, ".png")));
    const PngRead again =
        read_png(dir.path(k == 0 ? "out/t.png" : "out/t.png_" + std::to_string(k) + ".png"));
    EXPECT_EQ(again.width, ours.width) << "sheet " << k;
    EXPECT_EQ(again.height, ours.height) << "sheet " << k;
    EXPECT_TRUE(again.rgba == ours.rgba) << "sheet " << k << ": other pixels";
  }
  EXPECT_FALSE(file_exists(dir.path("out/t.png_" + std::to_string(sheets) + ".png")))
      << "the rebuild made more sheets";
}

// The bytes of every file in dir/out.
std::map<std::string, std::string> outputs(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path("out"))) {
    files[entry.path().filename().string()] = read_file(entry.path().string());
  }
  return files;
}

// A second run that reads the first one's list keeps every place: it writes the same bytes.
void check_run_again(const TempDir& dir, const std::vector<std::string>& args) {
  const std::map<std::string, std::string> before = outputs(dir);
  const ToolRun again = run_pack(args, dir.root().string());
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err, "");
  const std::map<std::string, std::string> after = outputs(dir);
  EXPECT_TRUE(after == before) << "a second run over the same list changed the outputs";
}

TEST(PackProperties, EveryLayoutOptionKeepsTheSheetsWholeAndWithinTheirLimits) {
  TempDir dir;
  SeededRandom random(kSeed);
  for (int i = 0; i < kOptionSets; ++i) {
    const Case c = make_case(random, dir);
    SCOPED_TRACE("seed " + std::to_string(kSeed) + ", option set " + std::to_string(i) + ": " +
                 c.text());
    std::filesystem::remove_all(dir.path("out"));
    std::filesystem::create_directory(dir.path("out"));
    std::vector<std::string> args = {"-q",     "--truecolor", "--sheet", "out/s.png",
                                     "--data", "out/s.json",  "--list",  "out/s.csv"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("spr");
    const ToolRun packed = run_pack(args, dir.root().string());
    ASSERT_EQ(packed.status, 0) << packed.err;
    EXPECT_EQ(packed.err, "");
    const int sheets = check_sheets(c, dir);
    EXPECT_GE(sheets, 1);
    check_run_again(dir, args);
    check_rebuild(dir, sheets);
    if (testing::Test::HasFailure()) break;  // the first case that fails is the one to read
  }
}

}  // namespace
