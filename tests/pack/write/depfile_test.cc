#include "pack/write/depfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

using Paths = std::vector<std::string>;

std::string depfile(const std::string& target, const Paths& prerequisites) {
  std::string out;
  const Status status = write_depfile_text("hero.d", target, prerequisites, &out);
  EXPECT_TRUE(status.ok()) << status_message(status);
  return out;
}

TEST(DepfileTest, OnePrerequisiteALineContinuedByBackslashes) {
  EXPECT_EQ(depfile("hero.json", {"a.png", "sprites/b.png"}),
            "hero.json: \\\n  a.png \\\n  sprites/b.png\n");
  EXPECT_EQ(depfile("hero.json", {}), "hero.json:\n");
}

struct SpellingCase {
  std::string path;
  std::string written;
};

const SpellingCase kSpellingCases[] = {
    {"a b.png", R"(a\ b.png)"},
    {"a\tb.png", "a\\\tb.png"},
    {"a#b.png", R"(a\#b.png)"},
    {"a$b.png", "a$$b.png"},
    {"a:b.png", R"(a\:b.png)"},
    {"u*v?w[1].png", R"(u\*v\?w\[1].png)"},
    {"y|z.png", R"(y\|z.png)"},
    {"c%d=e&f'g\"h.png", "c%d=e&f'g\"h.png"},
    {R"(back\slash.png)", R"(back\slash.png)"},
    {R"(a\\ b.png)", R"(a\\\\\ b.png)"},
    {"h\xc3\xa9ros.png", "h\xc3\xa9ros.png"},
};

// Each as the second prerequisite, where nothing but its own bytes matters.
TEST(DepfileTest, PathsAreEscapedAsMakeReadsThem) {
  for (const SpellingCase& c : kSpellingCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(depfile("hero.json", {"first.png", c.path}),
              "hero.json: \\\n  first.png \\\n  " + c.written + "\n");
  }
}

// Where the path at fault stands.
enum class Place { kTarget, kFirst, kSecond };

// Why it is refused: a line break, or no spelling that make and ninja both read back.
enum class DepfileProblem { kLineBreak, kNoSpelling };

struct RefusedCase {
  const char* what;
  std::string path;
  Place place;
  DepfileProblem problem;
};

const RefusedCase kRefusedCases[] = {
    {"a newline", "a\nb.png", Place::kSecond, DepfileProblem::kLineBreak},
    {"a carriage return", "hero\r.json", Place::kTarget, DepfileProblem::kLineBreak},
    {"an empty path", "", Place::kSecond, DepfileProblem::kNoSpelling},
    {"';', which starts a recipe", "a;b.png", Place::kSecond, DepfileProblem::kNoSpelling},
    {"a zero byte", std::string("a\0b", 3), Place::kSecond, DepfileProblem::kNoSpelling},
    {"a home folder", "~/a.png", Place::kSecond, DepfileProblem::kNoSpelling},
    {"a final colon", "a:", Place::kSecond, DepfileProblem::kNoSpelling},
    {"'=' in the target", "a=b.json", Place::kTarget, DepfileProblem::kNoSpelling},
    {"'=' in the first word of the first prerequisite", "a=b c.png", Place::kFirst,
     DepfileProblem::kNoSpelling},
    {"'%' in the target", "hero%.json", Place::kTarget, DepfileProblem::kNoSpelling},
    {"a backslash before '#'", R"(a\#b.png)", Place::kSecond, DepfileProblem::kNoSpelling},
    {"a backslash before ':'", R"(a\:b.png)", Place::kSecond, DepfileProblem::kNoSpelling},
    {"a backslash before '$'", R"(a\$b.png)", Place::kSecond, DepfileProblem::kNoSpelling},
    {"a final backslash", "a\\", Place::kSecond, DepfileProblem::kNoSpelling},
};

TEST(DepfileTest, PathsMakeOrNinjaCannotReadBackAreRefused) {
  for (const RefusedCase& c : kRefusedCases) {
    SCOPED_TRACE(c.what);
    const std::string target = c.place == Place::kTarget ? c.path : "hero.json";
    Paths prerequisites;
    if (c.place == Place::kSecond) prerequisites = {"a.png"};
    if (c.place != Place::kTarget) prerequisites.push_back(c.path);
    std::string out = "untouched";
    const Status status = write_depfile_text("hero.d", target, prerequisites, &out);
    EXPECT_EQ(status.kind, StatusKind::kBadInput);
    EXPECT_EQ(status.path, "hero.d");
    EXPECT_EQ(status.detail,
              c.path + " cannot be spelled in a depfile" +
                  (c.problem == DepfileProblem::kLineBreak ? " (it holds a line break)" : ""));
    EXPECT_EQ(out, "untouched");
  }
}

// Only its first word decides whether make reads an assignment.
TEST(DepfileTest, EqualsSignIsRefusedOnlyWhereMakeReadsAnAssignment) {
  EXPECT_EQ(depfile("hero.json", {"a b=c.png", "d=e.png"}),
            "hero.json: \\\n  a\\ b=c.png \\\n  d=e.png\n");
}

// What a shell command printed on its standard output and error.
std::string output_of(const std::string& command) {
  std::string output;
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return output;
  char chunk[4096];
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, got);
  pclose(pipe);
  return output;
}

// The lines of `text` that start with `lead` (and then no space), with `lead`, `prefix` and
// `suffix` taken off.
Paths lines_between(const std::string& text, const std::string& lead, const std::string& prefix,
                    const std::string& suffix) {
  Paths found;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = text.substr(start, end - start);
    const std::string head = lead + prefix;
    if (line.starts_with(head) && line.ends_with(suffix) &&
        line.size() >= head.size() + suffix.size()) {
      found.push_back(line.substr(head.size(), line.size() - head.size() - suffix.size()));
    }
  }
  return found;
}

// The paths read back, each with whether ninja reads it too; the files that a wildcard would
// also match lie beside them, so that make lists them if a wildcard is left unescaped.
struct ReadBackCase {
  std::string path;
  bool ninja_reads;
};

const ReadBackCase kReadBackCases[] = {
    {"plain.png", true},
    {"hero walk.png", true},
    {"sprites/a#b$c:d.png", true},
    {"two  spaces.png", true},
    {R"(back\slash.png)", true},
    {R"(back\ space.png)", true},
    {R"(two\\ backslashes.png)", true},
    {"c%d e=f!g@h~i,j+k.png", true},
    {"h\xc3\xa9ros \xe2\x9c\x93.png", true},
    {"u*v.png", false},
    {"w?x.png", false},
    {"g[h].png", false},
    {"y|z.png", false},
    {"tab\there.png", false},
    {"r&d's \"best\".png", false},
};

const char* const kLookalikes[] = {"uXv.png", "wzx.png", "gh.png"};
const std::string kOddTarget = "out dir/hero #1 $5:a.json";

// The files of kReadBackCases (with their folders) and the lookalikes, in `dir`.
void make_files(const TempDir& dir) {
  Paths all(std::begin(kLookalikes), std::end(kLookalikes));
  for (const ReadBackCase& c : kReadBackCases) all.push_back(c.path);
  for (const std::string& path : all) {
    fs::create_directories(fs::path(dir.path(path)).parent_path());
    dir.write(path, "");
  }
}

// make, with no built-in rules and a do-nothing rule for files it cannot make, debugging what
// it considers: the goal (the depfile's target, the first rule it reads) at the margin, then
// its prerequisites two spaces in.
TEST(DepfileTest, MakeReadsBackEveryPath) {
  TempDir dir;
  make_files(dir);
  Paths paths;
  for (const ReadBackCase& c : kReadBackCases) paths.push_back(c.path);
  dir.write("out.d", depfile(kOddTarget, paths));
  dir.write("Makefile", "include out.d\n.DEFAULT: ; @:\n");
  const std::string log = output_of("cd '" + dir.root().string() + "' && make -d -n -r");
  const std::string goals = log.substr(log.find("\nUpdating goal targets"));
  EXPECT_EQ(lines_between(goals, "", "Considering target file '", "'."), Paths{kOddTarget});
  EXPECT_EQ(lines_between(goals, "  ", "Considering target file '", "'."), paths) << log;
}

// ninja records the depfile's prerequisites of an edge whose one output is its target.
TEST(DepfileTest, NinjaReadsBackEveryPathItHasASpellingFor) {
  if (output_of("command -v ninja").empty()) GTEST_SKIP() << "ninja is not installed";
  TempDir dir;
  make_files(dir);
  Paths paths;
  for (const ReadBackCase& c : kReadBackCases) {
    if (c.ninja_reads) paths.push_back(c.path);
  }
  dir.write("out.src", depfile(kOddTarget, paths));
  std::string output;  // the target in ninja's own escaping
  for (char c : kOddTarget) {
    if (c == ' ' || c == ':' || c == '$') output += '$';
    output += c;
  }
  dir.write("build.ninja",
            "rule copy\n  command = cp out.src out.d\n  depfile = out.d\n"
            "  deps = gcc\nbuild " +
                output + ": copy\n");
  const std::string run = output_of("cd '" + dir.root().string() + "' && ninja");
  const std::string log = output_of("cd '" + dir.root().string() + "' && ninja -t deps");
  EXPECT_EQ(lines_between(log, "    ", "", ""), paths) << run << log;
  EXPECT_TRUE(log.starts_with(kOddTarget + ": #deps " + std::to_string(paths.size()))) << log;
}

}  // namespace
