// The user's documents stay true: the README's pictures are what the tool makes of the
// examples today, its command examples run as written, and the man pages render cleanly
// (tavrolin's names the options the usage text names; tests/pack/pack_docs_test.cc checks
// tavrolin-pack's).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "tavrolin/usage.h"

namespace fs = std::filesystem;

namespace {

const std::string kSource = TAVROLIN_SOURCE_DIR;

// Runs a shell command; returns its exit status and keeps what it wrote to standard error.
int shell(const std::string& command, std::string* err) {
  TempDir dir;
  const std::string err_path = dir.path("err");
  const int status = std::system((command + " 2>" + err_path).c_str());
  *err = read_file(err_path);
  return status;
}

// The option letters the usage text lists, one per line of the form " -x ...".
std::set<char> usage_options() {
  std::set<char> letters;
  std::istringstream usage(kUsageText);
  for (std::string line; std::getline(usage, line);) {
    if (line.size() > 3 && line[0] == ' ' && line[1] == '-' && line[2] != ' ')
      letters.insert(line[2]);
  }
  return letters;
}

bool is_command_example(const std::string& text) {
  return (text.rfind("tavrolin ", 0) == 0 || text.rfind("tavrolin-pack ", 0) == 0) &&
         text.find_first_of("<[") == std::string::npos;
}

// The texts between pairs of backticks.
std::vector<std::string> code_spans(const std::string& text) {
  std::vector<std::string> spans;
  const std::regex span("`([^`]+)`");
  for (std::sregex_iterator m(text.begin(), text.end(), span), end; m != end; ++m)
    spans.push_back((*m)[1].str());
  return spans;
}

// The command examples of a Markdown text: every `tavrolin ...` in backticks (a span may run
// over a line break) or on a line of an indented block (a trailing " #" comment left out),
// but not the synopsis lines, which hold <placeholders> and [optional parts].
std::vector<std::string> command_examples(const std::string& markdown) {
  std::vector<std::string> commands;
  std::string paragraph;
  auto take_spans = [&] {
    for (const std::string& span : code_spans(paragraph)) {
      if (is_command_example(span)) commands.push_back(span);
    }
    paragraph.clear();
  };
  std::istringstream in(markdown);
  for (std::string line; std::getline(in, line);) {
    const size_t text = line.find_first_not_of(" \t");
    if (text == std::string::npos) {
      take_spans();
    } else if (text >= 4) {
      take_spans();
      const std::string code = line.substr(text, line.find(" #", text) - text);
      if (is_command_example(code)) commands.push_back(code);
    } else {
      paragraph += line + " ";
    }
  }
  take_spans();
  return commands;
}

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

TEST(Docs, PicturesAreWhatTheToolMakesOfTheExamples) {
  TempDir out;
  std::string err;
  ASSERT_EQ(shell("TAVROLIN=" + std::string(TAVROLIN_BIN) +
                      " TAVROLIN_PACK=" + std::string(TAVROLIN_PACK_BIN) + " " + kSource +
                      "/scripts/make-pictures.sh " + out.root().string(),
                  &err),
            0)
      << err;
  int pictures = 0;
  for (const auto& entry : fs::directory_iterator(kSource + "/docs")) {
    if (entry.path().extension() != ".png") continue;
    ++pictures;
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(read_file(out.path(name)), read_file(entry.path().string()))
        << name << " is out of date";
  }
  EXPECT_GT(pictures, 0);
  for (const auto& entry : fs::directory_iterator(out.root())) {
    EXPECT_TRUE(fs::exists(kSource + "/docs/" + entry.path().filename().string()))
        << entry.path().filename() << " is made but not committed";
  }
}

// Each example runs, in the README's order, from a scratch folder laid out like the checkout's
// root, so that its examples/ paths resolve and what it writes stays in the scratch folder.
TEST(Docs, ReadmeCommandExamplesRunAsWritten) {
  const std::vector<std::string> commands = command_examples(read_file(kSource + "/README.md"));
  TempDir checkout;
  fs::copy(kSource + "/examples", checkout.path("examples"), fs::copy_options::recursive);
  std::set<char> options_shown;
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    ASSERT_EQ(command.find_first_of("'\"\\$|;&>*?"), std::string::npos)
        << "the example needs a shell, which this test does not run";
    std::vector<std::string> args = words(command);
    const bool packs = args[0] == "tavrolin-pack";
    args.erase(args.begin());
    for (const std::string& arg : args) {
      if (!packs && arg.size() == 2 && arg[0] == '-') options_shown.insert(arg[1]);
    }
    const ToolRun r =
        packs ? run_pack(args, checkout.root().string()) : run_tool(args, checkout.root().string());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
  }
  // The option table gives every option an example.
  EXPECT_EQ(options_shown, usage_options());
  for (const auto& entry : fs::recursive_directory_iterator(kSource + "/examples")) {
    if (!entry.is_regular_file()) continue;
    const std::string name = fs::relative(entry.path(), kSource + "/examples").string();
    EXPECT_EQ(read_file(checkout.path("examples/" + name)), read_file(entry.path().string()))
        << "an example overwrites examples/" << name;
  }
}

TEST(Docs, ManPagesRenderWithoutWarnings) {
  for (const char* page : {"tavrolin.1", "tavrolin-pack.1"}) {
    SCOPED_TRACE(page);
    std::string err;
    const int status =
        shell("groff -man -Tutf8 -ww " + kSource + "/docs/" + page + " >/dev/null", &err);
    if (status != 0 && err.find("not found") != std::string::npos)
      GTEST_SKIP() << "groff is not installed";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(err, "");
  }
}

TEST(Docs, ManPageAndUsageNameTheSameOptions) {
  const std::set<char> in_usage = usage_options();
  std::set<char> in_man;
  std::ifstream man(kSource + "/docs/tavrolin.1");
  bool options = false;
  const std::regex item(R"(^\.(B|BI) \\-([a-z]))");
  for (std::string line; std::getline(man, line);) {
    if (line.rfind(".SH", 0) == 0) options = line == ".SH OPTIONS";
    std::smatch m;
    if (options && std::regex_search(line, m, item)) in_man.insert(m[2].str()[0]);
  }
  EXPECT_EQ(in_man, in_usage);
  EXPECT_EQ(in_usage.size(), 8u);
}

}  // namespace
