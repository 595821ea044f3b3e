// A rerun with --list against its records: whatever changed between two runs, the rerun writes
// the bytes and messages of a run from scratch with the same list present, and a rerun that
// finds nothing changed reads none of the inputs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/png_support.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;  // path in the folder -> bytes

constexpr time_t kPast = 1600000000;  // long before any list a test writes

void set_mtime(const fs::path& path, time_t sec, long nsec) {
  const timespec times[2] = {{sec, nsec}, {sec, nsec}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

timespec mtime_of(const fs::path& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mtim;
}

void write_at(const fs::path& path, const std::string& bytes, time_t sec = kPast, long nsec = 0) {
  fs::create_directories(path.parent_path());
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(file);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  set_mtime(path, sec, nsec);
}

// Every file under `folder` (paths relative to it) and its bytes.
Files files_under(const fs::path& folder) {
  Files files;
  std::error_code ignored;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ignored)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = fs::relative(entry.path(), folder).string();
    if (name.find(".lock") != std::string::npos) continue;
    files[name] = read_file(entry.path().string());
  }
  return files;
}

// Copies the files under `from` into `to` with their modification times.
void copy_with_times(const fs::path& from, const fs::path& to) {
  for (const auto& [name, bytes] : files_under(from)) {
    const timespec t = mtime_of(from / name);
    write_at(to / name, bytes, t.tv_sec, t.tv_nsec);
  }
}

// A 32 x 32 sprite of one colour with a mark at (x, 0), so that every one differs.
std::string sprite(int mark, uint32_t color = pack(200, 40, 40, 255)) {
  Rgba image(32, 32, color);
  image.set(mark % 32, mark / 32, pack(0, 0, 255, 255));
  return png_file(image);
}

// A sprite other than `bytes` but of as many bytes, so that only its content tells it apart.
std::string same_size_sprite(const std::string& bytes) {
  for (int k = 0; k < 1024 * 200; ++k) {
    const std::string other = sprite(k % 1024, pack(200, uint32_t(k / 1024), 40, 255));
    if (other.size() == bytes.size() && other != bytes) return other;
  }
  ADD_FAILURE() << "no sprite of " << bytes.size() << " bytes";
  return bytes;
}

// Ten sprites, four to a 64 x 64 sheet: three sheets. p3 and p8 are the same pixels.
void make_sprites(const fs::path& spr) {
  for (int i = 0; i < 10; ++i) write_at(spr / ("p" + std::to_string(i) + ".png"), sprite(i));
  write_at(spr / "p8.png", sprite(3));
}

const std::vector<std::string> kArgs = {"--sheet",   "out/s.png", "--data",  "out/s.json", "--list",
                                        "out/s.csv", "--depfile", "out/s.d", "--max-size", "64"};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// What a run left: its messages and every file of out/.
struct Outcome {
  ToolRun run;
  Files out;
};

Outcome run_in(const fs::path& root, const std::vector<std::string>& args) {
  Outcome o;
  o.run = run_pack(args, root.string());
  o.out = files_under(root / "out");
  return o;
}

// A run from scratch in a fresh folder holding the sprites of `root` and the list `list`.
Outcome from_scratch(const fs::path& root, const std::string& list,
                     const std::vector<std::string>& args) {
  TempDir fresh;
  for (const char* inputs : {"spr", "art"}) {
    if (fs::exists(root / inputs)) copy_with_times(root / inputs, fresh.root() / inputs);
  }
  if (!list.empty()) write_at(fresh.root() / "out/s.csv", list, time(nullptr));
  fs::create_directories(fresh.root() / "out");
  return run_in(fresh.root(), args);
}

void expect_same(const Outcome& rerun, const Outcome& fresh, const std::string& what) {
  EXPECT_EQ(rerun.run.status, fresh.run.status) << what;
  EXPECT_EQ(rerun.run.out, fresh.run.out) << what;
  EXPECT_EQ(rerun.run.err, fresh.run.err) << what;
  EXPECT_EQ(rerun.out.size(), fresh.out.size()) << what;
  for (const auto& [name, bytes] : fresh.out) {
    const auto it = rerun.out.find(name);
    EXPECT_TRUE(it != rerun.out.end() && it->second == bytes) << what << ": " << name;
  }
}

// The sheet suffix ("" for the first) of each frame's own row in the list, by frame name.
std::map<std::string, std::string> sheets_of_frames(const std::string& list) {
  std::map<std::string, std::string> sheets;
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::istringstream row(line);
    for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
    if (fields.size() == 10) sheets[fields[9]] = fields[8];
  }
  return sheets;
}

struct Change {
  std::string what;
  std::function<void(const fs::path& root)> make;
  std::vector<std::string> more_args = {};  // the rerun's own options after the common ones
  std::vector<std::string> both_args = {};  // options of the first run and the rerun alike
  std::function<void(const fs::path& root)> before = {};  // sets up the sprites of the first run
  std::vector<std::string> first_inputs = {"spr"};
  std::vector<std::string> rerun_inputs = {"spr"};
};

// A sprite of noise: more colours than an indexed sheet holds.
std::string noise_sprite(uint32_t seed) {
  Rgba image(32, 32);
  uint32_t state = seed;
  for (int i = 0; i < 32 * 32; ++i) {
    state = state * 1664525 + 1013904223;
    image.set(i % 32, i / 32, state | 0xff000000);
  }
  return png_file(image);
}

std::string commented_sprite(int mark, const std::string& comment) {
  Rgba image(32, 32, pack(200, 40, 40, 255));
  image.set(mark % 32, mark / 32, pack(0, 0, 255, 255));
  return png_file(image, {ztxt_chunk("Comment", comment)});
}

// Every way a rerun's inputs, options, outputs and list can change.
std::vector<Change> every_change() {
  const auto at = [](const fs::path& root, const std::string& name) { return root / name; };
  return {
      {"nothing", [](const fs::path&) {}, {}},
      {"a sprite's pixels, size and time",
       [&](const fs::path& r) {
         Rgba bigger(40, 20, pack(9, 200, 9, 255));
         write_at(at(r, "spr/p2.png"), png_file(bigger), kPast + 5);
       },
       {}},
      {"a sprite's pixels and time, its size kept",
       [&](const fs::path& r) { write_at(at(r, "spr/p5.png"), sprite(40), kPast + 5); },
       {}},
      {"a sprite's time only",
       [&](const fs::path& r) { set_mtime(at(r, "spr/p1.png"), kPast, 7); },
       {}},
      {"a sprite that repeats another now",
       [&](const fs::path& r) { write_at(at(r, "spr/p9.png"), sprite(0), kPast + 5); },
       {}},
      {"a sprite repeated no more",
       [&](const fs::path& r) { write_at(at(r, "spr/p3.png"), sprite(33), kPast + 5); },
       {}},
      {"a new sprite", [&](const fs::path& r) { write_at(at(r, "spr/q.png"), sprite(50)); }, {}},
      {"a sprite removed", [&](const fs::path& r) { fs::remove(at(r, "spr/p4.png")); }, {}},
      {"a sprite renamed",
       [&](const fs::path& r) { fs::rename(at(r, "spr/p6.png"), at(r, "spr/r6.png")); },
       {}},
      {"the padding", [](const fs::path&) {}, {"--padding", "1"}},
      {"the sprites named from another folder, the sheets as they were",
       [](const fs::path&) {},
       {},
       {},
       [&](const fs::path& r) {
         for (int i = 0; i < 9; ++i)
           write_at(at(r, "art/sub/x" + std::to_string(i) + ".png"), sprite(60 + i));
       },
       {"art/sub"},
       {"art"}},
      {"the sheets' colours", [](const fs::path&) {}, {"--truecolor"}},
      {"the compression", [](const fs::path&) {}, {"--compress", "best"}},
      {"trimming", [](const fs::path&) {}, {"--trim"}},
      {"a sheet deleted", [&](const fs::path& r) { fs::remove(at(r, "out/s-1.png")); }, {}},
      {"a sheet edited on disk",
       [&](const fs::path& r) {
         std::string bytes = read_file(at(r, "out/s.png").string());
         bytes[bytes.size() - 20] ^= 1;
         write_at(at(r, "out/s.png"), bytes, time(nullptr));
       },
       {}},
      {"a sheet replaced by one of the same size",
       [&](const fs::path& r) {
         write_at(at(r, "out/s-2.png"), read_file(at(r, "out/s-1.png").string()), time(nullptr));
       },
       {}},
      {"a data file deleted", [&](const fs::path& r) { fs::remove(at(r, "out/s.json")); }, {}},
      {"a data file edited on disk, its size kept",
       [&](const fs::path& r) {
         std::string bytes = read_file(at(r, "out/s-1.json").string());
         bytes[bytes.find("\"x\"") + 1] = 'y';
         write_at(at(r, "out/s-1.json"), bytes, time(nullptr));
       },
       {}},
      {"the data form", [](const fs::path&) {}, {"--format", "array"}},
      {"a pivot, which only the data files hold", [](const fs::path&) {}, {"--pivot", "0.5,1"}},
      {"another data file beside", [](const fs::path&) {}, {"--data", "out/s.atlas"}},
      {"a data file of one file for every sheet", [](const fs::path&) {}, {"--multi-atlas"}},
      {"the list's rows edited",
       [&](const fs::path& r) {
         std::string list = read_file(at(r, "out/s.csv").string());
         const size_t row = list.find("\n0,0,");
         list.insert(row + 1, "32,32,0,0,32,32,0,,,moved\n");
         write_at(at(r, "out/s.csv"), list, time(nullptr));
       },
       {}},
      {"the list's records edited",
       [&](const fs::path& r) {
         std::string list = read_file(at(r, "out/s.csv").string());
         const size_t hash = list.find("# rerun sheet 0: pixels ") + 24;
         list[hash] = list[hash] == '0' ? '1' : '0';
         write_at(at(r, "out/s.csv"), list, time(nullptr));
       },
       {}},
      {"the list's records cut short",
       [&](const fs::path& r) {
         std::string list = read_file(at(r, "out/s.csv").string());
         list.erase(list.find("# rerun frame: input 2"), 10);
         write_at(at(r, "out/s.csv"), list, time(nullptr));
       },
       {}},
      {"a sprite changed in the list's own tick, its size and time kept",
       [&](const fs::path& r) {
         const timespec listed = mtime_of(at(r, "out/s.csv"));
         set_mtime(at(r, "spr/p7.png"), listed.tv_sec, listed.tv_nsec);
         // The first rerun sees it as written; then it changes within the same tick.
         ASSERT_EQ(run_pack(with(kArgs, {"spr"}), r.string()).status, 0);
         set_mtime(at(r, "out/s.csv"), listed.tv_sec, listed.tv_nsec);
         write_at(at(r, "spr/p7.png"), same_size_sprite(read_file(at(r, "spr/p7.png").string())),
                  listed.tv_sec, listed.tv_nsec);
       },
       {}},
      {"a sprite with a comment, where none had one",
       [&](const fs::path& r) {
         write_at(at(r, "spr/p6.png"), commented_sprite(6, "drawn by hand\nin 2020"), kPast + 5);
       },
       {}},
      {"a sprite changed, where one has a comment",
       [&](const fs::path& r) { write_at(at(r, "spr/p2.png"), sprite(44), kPast + 5); },
       {},
       {},
       [&](const fs::path& r) { write_at(at(r, "spr/p4.png"), commented_sprite(4, "a comment")); }},
      {"a sheet of too many colours kept, another changed",
       [&](const fs::path& r) { write_at(at(r, "spr/p9.png"), sprite(45), kPast + 5); },
       {},
       {"--quantize"},
       [&](const fs::path& r) { write_at(at(r, "spr/p1.png"), noise_sprite(1)); }},
  };
}

// Makes each change over a run's outputs, reruns, and compares with a run from scratch. When
// `settled`, a second run over the first one's list comes before the change, so that the
// rerun starts from a list of its own run's outputs, which may stand whole.
void expect_reruns_as_from_scratch(const std::vector<Change>& changes, bool settled) {
  for (const Change& change : changes) {
    SCOPED_TRACE(settled ? "settled" : "after one run");
    TempDir dir;
    make_sprites(dir.root() / "spr");
    if (change.before) change.before(dir.root());
    fs::create_directories(dir.root() / "out");
    const auto first_args = with(with(kArgs, change.both_args), change.first_inputs);
    ASSERT_EQ(run_pack(first_args, dir.root().string()).status, 0);
    if (settled) {
      ASSERT_EQ(run_pack(first_args, dir.root().string()).status, 0);
    }
    ASSERT_TRUE(file_exists(dir.path("out/s-2.png"))) << "three sheets";
    change.make(dir.root());
    const std::string list = read_file(dir.path("out/s.csv"));
    const auto args =
        with(with(with(kArgs, change.both_args), change.more_args), change.rerun_inputs);
    const Outcome rerun = run_in(dir.root(), args);
    ASSERT_EQ(rerun.run.status, 0) << change.what << ": " << rerun.run.err;
    if (change.what.find("too many colours") != std::string::npos) {
      EXPECT_NE(rerun.run.err.find("out/s.png: 1026 colours"), std::string::npos) << rerun.run.err;
    }
    expect_same(rerun, from_scratch(dir.root(), list, args), change.what);
  }
}

TEST(PackRerun, WhateverChangedTheRerunWritesWhatARunFromScratchWrites) {
  expect_reruns_as_from_scratch(every_change(), false);
}

// From a settled list a rerun with nothing changed takes the earlier outputs whole; whatever
// changed, it must still write and tell what a run from scratch does.
TEST(PackRerun, WhateverChangedARerunOverASettledListWritesWhatARunFromScratchWrites) {
  std::vector<Change> changes = every_change();
  const std::vector<Change> more = {
      {"the threads only", [](const fs::path&) {}, {"-j", "1"}},
      {"quiet", [](const fs::path&) {}, {"-q"}},
      {"a new folder of no image, which the depfile names",
       [](const fs::path& r) { write_at(r / "spr/notes/read.txt", "no image"); }},
      {"nothing, a sheet of too many colours",
       [](const fs::path&) {},
       {},
       {"--quantize"},
       [](const fs::path& r) { write_at(r / "spr/p1.png", noise_sprite(1)); }},
  };
  changes.insert(changes.end(), more.begin(), more.end());
  expect_reruns_as_from_scratch(changes, true);
}

// The limit: content changed with its size and modification time kept, after the list's tick,
// is not seen; the sheet stays as it was until the sprite's time changes.
TEST(PackRerun, ContentChangedWithItsSizeAndTimeKeptIsNotSeen) {
  TempDir dir;
  make_sprites(dir.root() / "spr");
  fs::create_directories(dir.root() / "out");
  ASSERT_EQ(run_pack(with(kArgs, {"spr"}), dir.root().string()).status, 0);
  const Files before = files_under(dir.root() / "out");
  write_at(dir.root() / "spr/p5.png", same_size_sprite(read_file(dir.path("spr/p5.png"))));
  const std::string list = read_file(dir.path("out/s.csv"));
  const Outcome rerun = run_in(dir.root(), with(kArgs, {"spr"}));
  for (const std::string sheet : {"s.png", "s-1.png", "s-2.png"}) {
    EXPECT_EQ(rerun.out.at(sheet), before.at(sheet)) << sheet;
  }
  EXPECT_NE(rerun.out.at("s-1.png"),
            from_scratch(dir.root(), list, with(kArgs, {"spr"})).out.at("s-1.png"));
  set_mtime(dir.root() / "spr/p5.png", kPast, 1);
  const std::string again = read_file(dir.path("out/s.csv"));
  expect_same(run_in(dir.root(), with(kArgs, {"spr"})),
              from_scratch(dir.root(), again, with(kArgs, {"spr"})), "its time changed");
}

// A trusted input whose pixels are found changed when its sheet is drawn again (its size and
// time kept, its sheet gone) sends the run back to read every input: it then writes what it
// writes when that input's time tells of the change.
TEST(PackRerun, AnInputFoundChangedWhenItsSheetIsDrawnIsReadAgainWithTheRest) {
  TempDir dir;
  make_sprites(dir.root() / "spr");
  fs::create_directories(dir.root() / "out");
  ASSERT_EQ(run_pack(with(kArgs, {"spr"}), dir.root().string()).status, 0);
  const timespec kept = mtime_of(dir.root() / "spr/p5.png");
  write_at(dir.root() / "spr/p5.png", same_size_sprite(read_file(dir.path("spr/p5.png"))),
           kept.tv_sec, kept.tv_nsec);
  const auto remove_sheets = [&] {
    for (const std::string sheet : {"s.png", "s-1.png", "s-2.png"})
      fs::remove(dir.root() / "out" / sheet);
  };
  remove_sheets();
  const Outcome found = run_in(dir.root(), with(kArgs, {"spr"}));
  ASSERT_EQ(found.run.status, 0) << found.run.err;
  set_mtime(dir.root() / "spr/p5.png", kept.tv_sec + 1, 0);
  remove_sheets();
  const Outcome told = run_in(dir.root(), with(kArgs, {"spr"}));
  EXPECT_EQ(found.run.err, told.run.err);
  for (const auto& [name, bytes] : told.out) {
    if (name == "s.csv") continue;  // it records p5's time, which differs
    EXPECT_TRUE(found.out.count(name) && found.out.at(name) == bytes) << name;
  }
  EXPECT_EQ(found.out.size(), told.out.size());
}

// Root reads files whatever their mode, so a test running as root runs the program as nobody,
// from a copy beside the files (nobody may not reach the build folder).
constexpr int kNobody = 65534;

Outcome run_as_owner(const fs::path& root, const std::vector<std::string>& args) {
  if (geteuid() != 0) return run_in(root, args);
  const fs::path binary = root / "bin/tavrolin-pack";
  if (!fs::exists(binary)) {
    fs::create_directories(binary.parent_path());
    fs::copy_file(TAVROLIN_PACK_BIN, binary);
  }
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    EXPECT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0);
  }
  EXPECT_EQ(chown(root.c_str(), kNobody, kNobody), 0);
  RunAs as;
  as.user = kNobody;
  Outcome o;
  o.run = run_program_as(binary.string(), args, root.string(), as);
  o.out = files_under(root / "out");
  return o;
}

// An input no run may read from now on.
void make_unreadable(const fs::path& path) {
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
}

TEST(PackRerun, ARerunThatFindsNothingChangedReadsNoInput) {
  TempDir dir;
  make_sprites(dir.root() / "spr");
  fs::create_directories(dir.root() / "out");
  const Outcome first = run_as_owner(dir.root(), with(kArgs, {"spr"}));
  ASSERT_EQ(first.run.status, 0);
  const Outcome plain = run_as_owner(dir.root(), with(kArgs, {"spr"}));
  for (const auto& entry : fs::directory_iterator(dir.root() / "spr")) {
    make_unreadable(entry.path());
  }
  const Outcome rerun = run_as_owner(dir.root(), with(kArgs, {"spr"}));
  EXPECT_EQ(rerun.run.status, 0) << rerun.run.err;
  EXPECT_EQ(rerun.run.out, plain.run.out);
  EXPECT_EQ(rerun.run.err, "");
  EXPECT_EQ(rerun.out, plain.out);
  // What does change makes the run read again, and fail on what it cannot read.
  const Outcome padded = run_as_owner(dir.root(), with(kArgs, {"--truecolor", "spr"}));
  EXPECT_NE(padded.run.status, 0);
  EXPECT_NE(padded.run.err.find("p0.png"), std::string::npos) << padded.run.err;
}

TEST(PackRerun, OneSpriteChangedReadsOnlyTheInputsOfItsSheet) {
  TempDir dir;
  make_sprites(dir.root() / "spr");
  fs::create_directories(dir.root() / "out");
  ASSERT_EQ(run_as_owner(dir.root(), with(kArgs, {"spr"})).run.status, 0);
  const std::map<std::string, std::string> sheet_of =
      sheets_of_frames(read_file(dir.path("out/s.csv")));
  ASSERT_EQ(sheet_of.size(), 10u);
  const std::string changed = "p5";
  write_at(dir.root() / "spr/p5.png", sprite(41), kPast + 9);
  const std::string list = read_file(dir.path("out/s.csv"));
  const Outcome fresh = from_scratch(dir.root(), list, with(kArgs, {"spr"}));
  std::set<std::string> other_sheets;
  for (const auto& [name, sheet] : sheet_of) {
    if (sheet == sheet_of.at(changed)) continue;
    make_unreadable(dir.root() / "spr" / (name + ".png"));
    other_sheets.insert(sheet.empty() ? "s.png" : "s-" + sheet + ".png");
  }
  ASSERT_EQ(other_sheets.size(), 2u);
  std::map<std::string, timespec> times;
  for (const std::string& sheet : other_sheets) times[sheet] = mtime_of(dir.root() / "out" / sheet);
  const Outcome rerun = run_as_owner(dir.root(), with(kArgs, {"spr"}));
  ASSERT_EQ(rerun.run.status, 0) << rerun.run.err;
  expect_same(rerun, fresh, "one sprite changed");
  for (const std::string& sheet : other_sheets) {
    const timespec now = mtime_of(dir.root() / "out" / sheet);
    EXPECT_TRUE(now.tv_sec == times[sheet].tv_sec && now.tv_nsec == times[sheet].tv_nsec)
        << sheet << " was written again";
  }
}

}  // namespace
