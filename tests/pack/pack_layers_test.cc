// tavrolin-pack's stages stand on one another in one order: frames/ at the bottom, then
// place/, formats/, write/, and the driver in src/pack/ on top. A file includes headers of its
// own folder or of a folder below it, never of the driver above, and no two modules of a folder
// include each other, however indirectly.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The stages from the bottom up; the driver is the folder itself.
const std::map<std::string, int> kLevel = {
    {"frames", 0}, {"place", 1}, {"formats", 2}, {"write", 3}, {"", 4}};

// "pack/write/pack_list" for "pack/write/pack_list.h" or ".cc": a module is its pair of files.
std::string module_of(const std::string& path) {
  return path.substr(0, path.rfind('.'));
}

// The stage of a module ("write", or "" for the driver).
std::string stage_of(const std::string& module) {
  const size_t first = module.find('/'), second = module.find('/', first + 1);
  return second == std::string::npos ? "" : module.substr(first + 1, second - first - 1);
}

// Every module of src/pack with the modules of src/pack it includes.
std::map<std::string, std::set<std::string>> pack_includes() {
  const fs::path root = fs::path(TAVROLIN_SOURCE_DIR) / "src";
  const std::regex include(R"re(^#include "(pack/[^"]+)")re");
  std::map<std::string, std::set<std::string>> graph;
  for (const auto& entry : fs::recursive_directory_iterator(root / "pack")) {
    if (!entry.is_regular_file()) continue;
    const std::string module = module_of(entry.path().lexically_relative(root).string());
    std::ifstream file(entry.path());
    for (std::string line; std::getline(file, line);) {
      std::smatch match;
      if (!std::regex_search(line, match, include)) continue;
      const std::string included = module_of(match[1]);
      if (included != module) graph[module].insert(included);
    }
    graph[module];  // a module that includes nothing is one all the same
  }
  return graph;
}

TEST(PackLayers, EveryIncludeGoesToItsOwnStageOrOneBelow) {
  const auto graph = pack_includes();
  ASSERT_GT(graph.size(), 10u);  // the walk found the sources
  for (const auto& [module, included] : graph) {
    ASSERT_TRUE(kLevel.count(stage_of(module))) << module << " is in no known stage";
    for (const std::string& other : included) {
      ASSERT_TRUE(kLevel.count(stage_of(other))) << other << " is in no known stage";
      EXPECT_LE(kLevel.at(stage_of(other)), kLevel.at(stage_of(module)))
          << module << " includes " << other << ", a stage above it";
    }
  }
}

// Depth-first, with the path walked so far: a module met again on it closes a circle.
void find_circle(const std::map<std::string, std::set<std::string>>& graph,
                 const std::string& module, std::vector<std::string>* path,
                 std::set<std::string>* done, std::string* circle) {
  path->push_back(module);
  for (const std::string& next : graph.at(module)) {
    if (!circle->empty()) break;
    const auto on_path = std::find(path->begin(), path->end(), next);
    if (on_path != path->end()) {
      for (auto it = on_path; it != path->end(); ++it) *circle += *it + " -> ";
      *circle += next;
    } else if (!done->count(next) && graph.count(next)) {
      find_circle(graph, next, path, done, circle);
    }
  }
  path->pop_back();
  done->insert(module);
}

TEST(PackLayers, NoModulesIncludeEachOther) {
  const auto graph = pack_includes();
  std::set<std::string> done;
  for (const auto& [module, included] : graph) {
    if (done.count(module)) continue;
    std::vector<std::string> path;
    std::string circle;
    find_circle(graph, module, &path, &done, &circle);
    EXPECT_EQ(circle, "");
  }
}

}  // namespace
