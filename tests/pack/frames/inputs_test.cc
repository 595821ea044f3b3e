#include "pack/frames/inputs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

struct Collected {
  bool ok = false;
  std::vector<std::string> paths;  // each input as "path = name"
  std::vector<std::string> folders;
  std::string error;
};

Collected collect(const std::vector<std::string>& args,
                  const std::vector<std::string>& own_outputs = {}) {
  Collected got;
  std::vector<InputFile> inputs;
  const Status status = frames_collect_inputs(args, own_outputs, &inputs, &got.folders);
  got.ok = status.ok();
  got.error = status_message(status);
  for (const InputFile& input : inputs) got.paths.push_back(input.path + " = " + input.name);
  return got;
}

// What collect() gives on `jobs` threads, each input's stamp checked against a stat of it.
Collected collect_on(int32_t jobs, const std::vector<std::string>& args,
                     const std::vector<std::string>& own_outputs = {}) {
  Collected got;
  std::vector<InputFile> inputs;
  std::vector<FileStamp> stamps;
  const Status status =
      frames_collect_inputs(args, own_outputs, &inputs, &got.folders, jobs, &stamps);
  got.ok = status.ok();
  got.error = status_message(status);
  EXPECT_EQ(stamps.size(), inputs.size());
  for (size_t i = 0; i < inputs.size() && i < stamps.size(); ++i) {
    got.paths.push_back(inputs[i].path + " = " + inputs[i].name);
    EXPECT_EQ(stamps[i], frames_stamp(inputs[i].path)) << inputs[i].path;
  }
  return got;
}

// A scratch folder whose files are all empty: collecting never opens them.
class InputsTest : public ::testing::Test {
 protected:
  std::string touch(const std::string& name) {
    fs::create_directories(fs::path(dir.path(name)).parent_path());
    return dir.write(name, "");
  }
  std::string folder(const std::string& name) {
    fs::create_directories(dir.path(name));
    return dir.path(name);
  }
  void link(const std::string& target, const std::string& name) {
    fs::create_symlink(target, dir.path(name));
  }
  // `text` with every "@" replaced by the scratch folder's path.
  std::string at(const std::string& text) const {
    std::string out;
    for (const char c : text) out += c == '@' ? dir.root().string() : std::string(1, c);
    return out;
  }
  std::vector<std::string> at_all(const std::vector<std::string>& texts) const {
    std::vector<std::string> out;
    for (const std::string& text : texts) out.push_back(at(text));
    return out;
  }

  TempDir dir;
};

TEST(InputNames, ImageExtensionsInAnyCase) {
  for (const char* name : {"a.png", "a.PNG", "a.jpg", "a.JpG", "a.jpeg", "a.gif", "a.tga", "a.bmp",
                           "a.ppm", "a.pgm", "a.pnm", "a.psd", "a.Pic", "b.c.png"}) {
    EXPECT_TRUE(frames_is_image_name(name)) << name;
  }
  for (const char* name : {"a.txt", "png", "apng", "a.png.bak", "a.webp", "a.pn", "a."}) {
    EXPECT_FALSE(frames_is_image_name(name)) << name;
  }
}

TEST(InputNames, StemDropsTheLastPartsExtension) {
  struct Case {
    const char* relative;
    const char* stem;
  };
  for (const Case& c : std::vector<Case>{{"a.png", "a"},
                                         {"sub/b.c.png", "sub/b.c"},
                                         {"dir.d/file", "dir.d/file"},
                                         {"sub/.x", "sub/.x"},
                                         {".x", ".x"},
                                         {"plain", "plain"}}) {
    EXPECT_EQ(frames_input_name(c.relative), c.stem) << c.relative;
  }
}

TEST_F(InputsTest, FolderWalkIsSortedWhateverTheArgumentOrder) {
  touch("sprites/b.png");
  touch("sprites/a.PNG");
  touch("sprites/C.JpEg");
  touch("sprites/sub/d.gif");
  touch("sprites/notes.txt");
  touch("sprites/.hidden.png");
  touch("sprites/.git/x.png");
  touch("sprites/sub/.e.png");
  touch("extra/x.tga");
  touch("extra/deeper/y.bmp");
  const std::vector<std::string> expected = at_all({
      "@/extra/deeper/y.bmp = deeper/y",
      "@/extra/x.tga = x",
      "@/sprites/C.JpEg = C",
      "@/sprites/a.PNG = a",
      "@/sprites/b.png = b",
      "@/sprites/sub/d.gif = sub/d",
  });
  const std::vector<std::string> folders =
      at_all({"@/extra", "@/extra/deeper", "@/sprites", "@/sprites/sub"});
  for (const auto& args : {at_all({"@/sprites", "@/extra"}), at_all({"@/extra/", "@/sprites//"})}) {
    const Collected got = collect(args);
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_EQ(got.paths, expected);
    EXPECT_EQ(got.folders, folders);
  }
}

TEST_F(InputsTest, NamedFileIsAnInputWhateverItsName) {
  touch("sprites/sub/notes.txt");
  touch("sprites/.hidden.png");
  const Collected got = collect(at_all({"@/sprites/sub/notes.txt", "@/sprites/.hidden.png"}));
  ASSERT_TRUE(got.ok) << got.error;
  EXPECT_EQ(got.paths,
            at_all({"@/sprites/.hidden.png = .hidden", "@/sprites/sub/notes.txt = notes"}));
  EXPECT_TRUE(got.folders.empty());
}

TEST_F(InputsTest, OwnOutputsArePassedOver) {
  touch("sprites/a.png");
  touch("sprites/sheet.png");
  touch("sprites/sheet-1.png");
  link("sheet-1.png", "sprites/alias.png");
  // One output by another spelling of its path, one through a link to it, one not made yet.
  const Collected got = collect(
      at_all({"@/sprites"}),
      at_all({"@/sprites/../sprites/./sheet.png", "@/sprites/alias.png", "@/sprites/x.png"}));
  ASSERT_TRUE(got.ok) << got.error;
  EXPECT_EQ(got.paths, at_all({"@/sprites/a.png = a"}));
}

TEST_F(InputsTest, SameFileTwiceIsOneInputUnderItsFirstPath) {
  touch("sprites/b.png");
  touch("sprites/sub/d.png");
  link("sprites/b.png", "alias.png");
  folder("other");
  link("../sprites", "other/linked");
  link("linked", "other/again");
  // alias.png is sprites/b.png; sprites/sub/d.png is reached from two folders.
  const std::vector<std::string> expected =
      at_all({"@/alias.png = alias", "@/sprites/sub/d.png = d"});
  for (const auto& args : {
           at_all({"@/sprites", "@/alias.png", "@/sprites/sub", "@/sprites/b.png"}),
           at_all({"@/sprites/b.png", "@/sprites/sub", "@/alias.png", "@/sprites", "@/sprites"}),
       }) {
    const Collected got = collect(args);
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_EQ(got.paths, expected);
  }
  // Linked folders are followed, two links to one folder being no loop; their files sort
  // under the first link's path, before the folder's own.
  const Collected linked = collect(at_all({"@/sprites", "@/other"}));
  ASSERT_TRUE(linked.ok) << linked.error;
  EXPECT_EQ(linked.paths,
            at_all({"@/other/again/b.png = again/b", "@/other/again/sub/d.png = again/sub/d"}));
  EXPECT_EQ(linked.folders,
            at_all({"@/other", "@/other/again", "@/other/again/sub", "@/other/linked",
                    "@/other/linked/sub", "@/sprites", "@/sprites/sub"}));
}

TEST_F(InputsTest, ErrorsNameThePath) {
  touch("sprites/a.png");
  touch("loop/a.png");
  folder("loop/sub");
  link("..", "loop/sub/up");
  folder("inner/sub");
  link(".", "inner/sub/self");
  folder("broken");
  link("nowhere.png", "broken/dangling.png");
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  for (const Case& c : std::vector<Case>{
           {{"@/sprites", "@/missing.png"}, "@/missing.png: No such file or directory"},
           {{"@/sprites/a.png/x"}, "@/sprites/a.png/x: Not a directory"},
           {{"@/loop"}, "@/loop/sub/up: a symbolic link loop (the folder is inside itself)"},
           {{"@/inner"}, "@/inner/sub/self: a symbolic link loop (the folder is inside itself)"},
           {{"@/broken"}, "@/broken/dangling.png: No such file or directory"},
       }) {
    const Collected got = collect(at_all(c.args));
    EXPECT_FALSE(got.ok);
    EXPECT_EQ(got.error, at(c.error));
    EXPECT_TRUE(got.paths.empty());
    EXPECT_TRUE(got.folders.empty());
  }
}

// The walk lists and stats on many threads; what it finds, and the first error a walk in name
// order meets, must not depend on how many. The folders are big enough that their entries are
// stat'ed in several pieces.
class InputsOnThreadsTest : public InputsTest {
 protected:
  // `count` files "f000.png"... in the folder `name` (created), with a "notes.txt" and a
  // hidden one.
  void fill(const std::string& name, int count) {
    folder(name);
    for (int i = 0; i < count; ++i) {
      char file[16];
      std::snprintf(file, sizeof file, "/f%03d.png", i);
      touch(name + file);
    }
    touch(name + "/notes.txt");
    touch(name + "/.hidden.png");
  }
};

TEST_F(InputsOnThreadsTest, ManyThreadsFindWhatOneFinds) {
  fill("sprites/a", 300);
  fill("sprites/a/deep", 150);
  fill("sprites/b-c", 200);
  link("a", "sprites/z-link");
  const std::vector<std::string> args = at_all({"@/sprites/a", "@/sprites/b-c", "@/extra.png"});
  touch("extra.png");
  const Collected one = collect_on(1, args, at_all({"@/sprites/a/f007.png"}));
  ASSERT_TRUE(one.ok) << one.error;
  EXPECT_EQ(one.paths.size(), size_t(300 - 1 + 150 + 200 + 1));
  EXPECT_EQ(one.paths[0], at("@/extra.png = extra"));
  EXPECT_EQ(one.paths[1], at("@/sprites/a/deep/f000.png = deep/f000"));
  for (const int32_t jobs : {2, 8}) {
    const Collected many = collect_on(jobs, args, at_all({"@/sprites/a/f007.png"}));
    ASSERT_TRUE(many.ok) << many.error;
    EXPECT_EQ(many.paths, one.paths) << jobs;
    EXPECT_EQ(many.folders, one.folders) << jobs;
  }
  // A file reached through a link and its folder's own path is one input, whatever the
  // threads.
  const Collected linked = collect_on(8, at_all({"@/sprites/z-link", "@/sprites/a"}));
  ASSERT_TRUE(linked.ok) << linked.error;
  EXPECT_EQ(linked.paths, collect_on(1, at_all({"@/sprites/z-link", "@/sprites/a"})).paths);
  EXPECT_EQ(linked.paths.size(), size_t(300 + 150));
}

TEST_F(InputsOnThreadsTest, FirstErrorOfTheWalkIsTheOneReported) {
  // An entry that fails early and one late in a big folder: the early one.
  fill("two", 300);
  link("nowhere", "two/e-dangling.png");
  link("nowhere", "two/z-dangling.png");
  // A loop inside the first subfolder and a failing entry after it in the folder above: the
  // loop, met first, though the later entry's stat fails sooner.
  fill("nested/a/b", 200);
  link("..", "nested/a/b/up");
  fill("nested", 300);
  link("nowhere", "nested/z-dangling.png");
  // A failing entry deep in the first subfolder, and one in a later sibling.
  fill("siblings/a/b", 200);
  link("nowhere", "siblings/a/b/g-dangling.png");
  fill("siblings/c", 300);
  link("nowhere", "siblings/c/a-dangling.png");
  // The folders given are listed side by side too: an error in one given earlier comes first.
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  for (const Case& c : std::vector<Case>{
           {{"@/two"}, "@/two/e-dangling.png: No such file or directory"},
           {{"@/nested"}, "@/nested/a/b/up: a symbolic link loop (the folder is inside itself)"},
           {{"@/siblings"}, "@/siblings/a/b/g-dangling.png: No such file or directory"},
           {{"@/siblings/c", "@/two"}, "@/siblings/c/a-dangling.png: No such file or directory"},
           {{"@/two", "@/siblings/c"}, "@/two/e-dangling.png: No such file or directory"},
           {{"@/nested/f000.png", "@/missing", "@/two"}, "@/missing: No such file or directory"},
           {{"@/two", "@/missing"}, "@/two/e-dangling.png: No such file or directory"},
       }) {
    for (const int32_t jobs : {1, 2, 8}) {
      const Collected got = collect_on(jobs, at_all(c.args));
      EXPECT_FALSE(got.ok) << c.args[0] << " on " << jobs;
      EXPECT_EQ(got.error, at(c.error)) << jobs;
      EXPECT_TRUE(got.paths.empty());
      EXPECT_TRUE(got.folders.empty());
    }
  }
}

}  // namespace
