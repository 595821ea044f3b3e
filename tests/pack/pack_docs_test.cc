// tavrolin-pack's man page and bash completion offer the options its --help text lists, and
// the completion offers what each place of the command line takes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pack/pack_options.h"
#include "support/test_support.h"

namespace {

const std::string kSource = TAVROLIN_SOURCE_DIR;

// The option spellings of the help text ("-q", "--quiet", "--sheet", ...): the words that
// start with "-" at the head of each indented line.
std::set<std::string> help_options() {
  std::set<std::string> options;
  std::istringstream help(kPackHelp);
  for (std::string line; std::getline(help, line);) {
    if (line.rfind("  -", 0) != 0) continue;
    std::istringstream words(line);
    for (std::string word; words >> word && word[0] == '-';) {
      if (word.back() == ',') word.pop_back();
      options.insert(word);
    }
  }
  return options;
}

std::set<std::string> long_only(const std::set<std::string>& options) {
  std::set<std::string> longs;
  for (const std::string& o : options) {
    if (o.rfind("--", 0) == 0) longs.insert(o);
  }
  return longs;
}

// `text` with groff's \- as -, and its font changes (\fB, \fI, \fR, \fP) left out.
std::string plain_roff(const std::string& text) {
  return std::regex_replace(std::regex_replace(text, std::regex(R"(\\-)"), "-"),
                            std::regex(R"(\\f[BIRP])"), "");
}

// The option spellings in `text`: "-" or "--" and a name, at the start or after a blank, a
// quote, a bracket or a bar.
std::set<std::string> options_in(const std::string& text) {
  std::set<std::string> options;
  const std::regex option(R"((?:^|[\s"'(|])(--?[A-Za-z][a-z-]*))");
  for (std::sregex_iterator m(text.begin(), text.end(), option), end; m != end; ++m)
    options.insert((*m)[1].str());
  return options;
}

TEST(PackDocs, ManPageNamesTheHelpOptions) {
  const std::set<std::string> in_help = help_options();
  ASSERT_TRUE(in_help.count("--sheet") && in_help.count("-V") && in_help.count("--version"));
  std::set<std::string> items, mentioned;
  std::ifstream man(kSource + "/docs/tavrolin-pack.1");
  bool options = false, item_next = false;
  for (std::string line; std::getline(man, line);) {
    if (line.rfind(".SH", 0) == 0) options = line == ".SH OPTIONS";
    const std::set<std::string> here = options_in(plain_roff(line));
    // The line after .TP is an item's tag.
    if (options && item_next) items.insert(here.begin(), here.end());
    item_next = line == ".TP";
    for (const std::string& o : here) {
      if (o.rfind("--", 0) == 0) mentioned.insert(o);
    }
  }
  EXPECT_EQ(items, in_help);
  // Every long option the page speaks of is one that exists.
  const std::set<std::string> in_help_long = long_only(in_help);
  for (const std::string& o : mentioned) EXPECT_TRUE(in_help_long.count(o)) << o;
}

// What the completion function puts in COMPREPLY for the words after the program's name (the
// last being the one completed), one reply a line. bash-completion's _filedir is replaced by
// a stub that replies "files:" and its pattern, or "files:any".
std::string complete(const std::vector<std::string>& words) {
  TempDir dir;
  std::string script = "source '" + kSource + "/completions/tavrolin-pack.bash'\n" +
                       "_filedir() { COMPREPLY=(\"files:${1-any}\"); }\n" +
                       "COMP_WORDS=(tavrolin-pack";
  for (const std::string& w : words) script += " '" + w + "'";
  script += ")\nCOMP_CWORD=" + std::to_string(words.size()) + "\nCOMPREPLY=()\n_tavrolin_pack\n" +
            "for reply in \"${COMPREPLY[@]}\"; do printf '%s\\n' \"$reply\"; done\n";
  const std::string out = dir.path("out");
  const std::string command = "bash " + dir.write("run.sh", script) + " >" + out + " 2>&1";
  if (std::system(command.c_str()) != 0) return "bash failed: " + read_file(out);
  return read_file(out);
}

TEST(PackDocs, CompletionOffersTheHelpOptions) {
  const std::set<std::string> in_help_long = long_only(help_options());
  std::set<std::string> offered;
  std::istringstream replies(complete({"--"}));
  for (std::string reply; std::getline(replies, reply);) offered.insert(reply);
  EXPECT_EQ(offered, in_help_long);
  // And the file names no option that does not exist.
  for (const std::string& o : options_in(read_file(kSource + "/completions/tavrolin-pack.bash")))
    EXPECT_TRUE(o.rfind("--", 0) != 0 || in_help_long.count(o)) << o;
}

TEST(PackDocs, CompletionFitsEachPlace) {
  const struct {
    std::vector<std::string> words;
    std::string replies;
  } cases[] = {
      {{"--mu"}, "--multi-atlas\n"},
      {{"sprites", "--tr"}, "--trim\n--truecolor\n--transparent-index\n"},
      {{"--format", ""}, "hash\narray\npixi\naseprite\n"},
      {{"--format", "a"}, "array\naseprite\n"},
      // "--format=" reaches the function as "--format", "=", and then the value's start.
      {{"--format", "="}, "hash\narray\npixi\naseprite\n"},
      {{"--format", "=", "h"}, "hash\n"},
      {{"--grid", ""}, ""},
      {{"--padding", "="}, ""},
      {{"--max-size", "=", "1"}, ""},
      {{"--sheet", ""}, "files:@(png|PNG)\n"},
      {{"--data", "="}, "files:@(json|JSON|tres|atlas|plist|css)\n"},
      {{"--list", "a"}, "files:@(csv|CSV)\n"},
      {{"--depfile", ""}, "files:any\n"},
      {{"--bit-depth", ""}, "1\n2\n4\n8\n"},
      {{"--swap-palette", ""}, "files:@(aco|ase|pal|gpl|hex|txt|gif)\n"},
      {{"--trim", ""}, "files:any\n"},
      {{"--padding", "2", ""}, "files:any\n"},
      {{"--", "--tr"}, "files:any\n"},
      {{"--", "--sheet", ""}, "files:any\n"},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& w : c.words) line += "[" + w + "]";
    SCOPED_TRACE(line);
    EXPECT_EQ(complete(c.words), c.replies);
  }
}

}  // namespace
