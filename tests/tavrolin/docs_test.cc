// The user's documents stay true: the README's pictures are what the tool makes of the
// examples today, and the man page renders cleanly and names the options the usage text names.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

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

TEST(Docs, PicturesAreWhatTheToolMakesOfTheExamples) {
  TempDir out;
  std::string err;
  ASSERT_EQ(shell("TAVROLIN=" + std::string(TAVROLIN_BIN) + " " + kSource +
                      "/scripts/make-pictures.sh " + out.root().string(),
                  &err),
            0)
      << err;
  int pictures = 0;
  for (const auto& entry : fs::directory_iterator(kSource + "/docs")) {
    if (entry.path().extension() != ".png") continue;
    ++pictures;
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(read_file(out.path(name)), read_file(entry.path().string())) << name << " is out of date";
  }
  EXPECT_GT(pictures, 0);
  for (const auto& entry : fs::directory_iterator(out.root())) {
    EXPECT_TRUE(fs::exists(kSource + "/docs/" + entry.path().filename().string()))
        << entry.path().filename() << " is made but not committed";
  }
}

TEST(Docs, ManPageRendersWithoutWarnings) {
  std::string err;
  const int status = shell("groff -man -Tutf8 -ww " + kSource + "/docs/tavrolin.1 >/dev/null", &err);
  if (status != 0 && err.find("not found") != std::string::npos) GTEST_SKIP() << "groff is not installed";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(err, "");
}

TEST(Docs, ManPageAndUsageNameTheSameOptions) {
  std::set<char> in_usage, in_man;
  std::istringstream usage(kUsageText);
  for (std::string line; std::getline(usage, line);) {
    if (line.size() > 3 && line[0] == ' ' && line[1] == '-' && line[2] != ' ') in_usage.insert(line[2]);
  }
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
