/*
 * Checks how a run recognises outputs that an equal command left behind. The parts of a run are
 * gathered into a StandingRun and hashed to a key, and a table of cases compares the key of a
 * changed run with that of an unchanged one. The key then travels in the text of the list, among
 * its records, and a seal shows whether the list still has the bytes it was sealed with. Sealing
 * comes last, once the list is complete, because a later change to the text breaks the seal.
 */
#include "pack/write/standing_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A run's parts, each of which a case can change.
struct Parts {
  WriteOptions options;
  // Held apart from options: one case turns options.trim on and another rewrites this text, and
  // either change alone must give a new key.
  std::string frame_options = "version 1.0, trim 1";
  bool repack = false, list_read = true;
  // Two inputs, so that a case can change the second alone and show that the key takes in more
  // than the first.
  std::vector<InputFile> inputs = {{"spr/a.png", "a"}, {"spr/b.png", "b"}};
  std::vector<std::string> folders = {"spr"};

  // The depfile is left alone here, because the case that expects list_read to make no difference
  // needs a run without one.
  Parts() {
    options.sheet = "out/s.png";
    options.list = "out/s.csv";
    options.version = "1.0";
  }
  // Hashes the members as they stand at the call, so a case makes its change first and asks for
  // the key afterwards. The initialiser goes by position: repack and list_read are both bool, and
  // swapping them would still compile.
  PixelHash key() const {
    return write_standing_key(
        StandingRun{options, frame_options, repack, list_read, inputs, folders});
  }
};

// Every part but the threads changes the key, so that no run takes outputs that another
// command made.
TEST(StandingRun, EveryPartOfARunButItsThreadsChangesTheKey) {
  // A case expects a different key unless it sets same, so a new option needs just its name and
  // its change. Two cases set it: the thread count, and list_read in a run without a depfile.
  const struct {
    const char* what;
    std::function<void(Parts*)> change;
    bool same = false;
  } cases[] = {
      {"the threads", [](Parts* p) { p->options.jobs = 7; }, true},
      {"whether the list was read, without a depfile", [](Parts* p) { p->list_read = false; },
       true},
      {"whether the list was read, with a depfile",
       [](Parts* p) { p->options.depfile = "out/s.d", p->list_read = false; }},
      {"the sheet", [](Parts* p) { p->options.sheet = "out/t.png"; }},
      {"a data file", [](Parts* p) { p->options.data.push_back({"out/s.json"}); }},
      {"a data file's form",
       [](Parts* p) {
         p->options.data.push_back({"out/s.json", DataForm::kJsonArray});
       }},
      {"multi-atlas", [](Parts* p) { p->options.multi_atlas = true; }},
      {"animations", [](Parts* p) { p->options.animations = false; }},
      {"the frame rate", [](Parts* p) { p->options.fps = 12; }},
      {"a pivot",
       [](Parts* p) {
         // A pivot at 0, 0 is a choice of its own and must not hash like a run that was given no
         // pivot.
         p->options.pivot = FramePivot{0, 0};
       }},
      {"the pivot's y",
       [](Parts* p) {
         p->options.pivot = FramePivot{0, 0.5};
       }},
      {"the CSS prefix", [](Parts* p) { p->options.css_prefix = "s-"; }},
      {"the list", [](Parts* p) { p->options.list = "out/t.csv"; }},
      {"the depfile", [](Parts* p) { p->options.depfile = "out/s.d"; }},
      {"the index image", [](Parts* p) { p->options.swap_index = "out/i.png"; }},
      {"the lookup image", [](Parts* p) { p->options.swap_lut = "out/l.png"; }},
      {"the version", [](Parts* p) { p->options.version = "1.1"; }},
      {"the compression", [](Parts* p) { p->options.compress = SheetCompression::kBest; }},
      {"a grid",
       [](Parts* p) {
         p->options.grids.push_back({16, 16, ""});
       }},
      {"trimming", [](Parts* p) { p->options.trim = true; }},
      {"turning", [](Parts* p) { p->options.rotate = true; }},
      {"powers of two", [](Parts* p) { p->options.pot = true; }},
      {"the width", [](Parts* p) { p->options.max_w = 1024; }},
      {"the height", [](Parts* p) { p->options.max_h = 1024; }},
      {"the padding", [](Parts* p) { p->options.padding = 1; }},
      {"the border", [](Parts* p) { p->options.border = 1; }},
      {"the extrusion", [](Parts* p) { p->options.extrude = 1; }},
      {"truecolor", [](Parts* p) { p->options.truecolor = true; }},
      {"quantised", [](Parts* p) { p->options.quantize = true; }},
      {"premultiplied", [](Parts* p) { p->options.premultiplied = true; }},
      {"bled", [](Parts* p) { p->options.bleed = true; }},
      {"a strict palette", [](Parts* p) { p->options.strict_palette = true; }},
      {"a palette", [](Parts* p) { p->options.palette = "p.gpl"; }},
      {"a replacement", [](Parts* p) { p->options.replace = "r.png"; }},
      {"a variant", [](Parts* p) { p->options.variant = "v.png"; }},
      {"an exact palette", [](Parts* p) { p->options.exact_palette = "e.gpl"; }},
      {"a swap palette", [](Parts* p) { p->options.swap_palettes.push_back("w.gpl"); }},
      {"the frame options", [](Parts* p) { p->frame_options = "version 1.0, trim 0"; }},
      {"repacking", [](Parts* p) { p->repack = true; }},
      {"an input's path", [](Parts* p) { p->inputs[1].path = "spr/c.png"; }},
      {"an input's name", [](Parts* p) { p->inputs[1].name = "c"; }},
      {"an input more",
       [](Parts* p) {
         p->inputs.push_back({"spr/c.png", "c"});
       }},
      {"a folder more", [](Parts* p) { p->folders.push_back("spr/sub"); }},
  };
  const PixelHash base = Parts().key();
  for (const auto& c : cases) {
    // Fresh parts for each case, so that changes do not add up and a key that differs is due to
    // this case.
    Parts changed;
    c.change(&changed);
    // One comparison serves both kinds of case: it fails when a key that should change stays, and
    // when one that should stay changes.
    EXPECT_EQ(changed.key() == base, c.same) << c.what;
  }
}

// A list as write_records_text puts the standing line in it.
std::string list_with_standing() {
  RunRecords records;
  // The numbers are arbitrary, but the read-back test below expects these same two.
  records.standing = PixelHash{1, 2};
  return "# tavrolin-pack 1.0\n" + write_records_text(records) + "32,16,0,0,0,0,0,,,a\n";
}

TEST(StandingRun, ASealedListIsSealedUntilAnyOfItsBytesChanges) {
  std::string list = list_with_standing();
  EXPECT_FALSE(write_list_sealed(list)) << "not sealed yet";
  write_seal_list(&list);
  EXPECT_TRUE(write_list_sealed(list));
  // One byte each from the heading line, the key, the seal's own value and the end of the list, so
  // that no region escapes the check.
  for (size_t at : {size_t(0), list.find("key ") + 5, list.find("seal ") + 5, list.size() - 2}) {
    std::string changed = list;
    // A '1' becomes '2' and anything else becomes '1', so the byte is sure to differ from what it
    // was.
    changed[at] = changed[at] == '1' ? '2' : '1';
    EXPECT_FALSE(write_list_sealed(changed)) << "byte " << at;
  }
  // Added bytes count too, even a line break that would add no row.
  EXPECT_FALSE(write_list_sealed(list + "\n"));
  std::string without = "# tavrolin-pack 1.0\n32,16,0,0,0,0,0,,,a\n";
  // Without a standing line there is nowhere to put a seal: the text stays as it was and does not
  // count as sealed.
  write_seal_list(&without);
  EXPECT_EQ(without, "# tavrolin-pack 1.0\n32,16,0,0,0,0,0,,,a\n");
  EXPECT_FALSE(write_list_sealed(without));
}

TEST(StandingRun, TheStandingLineReadsBackWithItsKey) {
  RunRecords read;
  std::string list = list_with_standing();
  // Sealed before it is read, to show that the seal does not get in the way of reading the key.
  write_seal_list(&list);
  ASSERT_TRUE(write_read_records(list, &read));
  ASSERT_TRUE(read.standing.has_value());
  EXPECT_TRUE(*read.standing == (PixelHash{1, 2}));
  RunRecords none;
  // Records without a key must read back as no key at all, not as a key of zeros.
  ASSERT_TRUE(write_read_records(
      "# tavrolin-pack 1.0\n" + write_records_text(RunRecords{}) + "32,16,0,0,0,0,0,,,a\n", &none));
  EXPECT_FALSE(none.standing.has_value());
}

}  // namespace
