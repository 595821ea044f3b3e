#include "pack/write/depfile.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// Why a path cannot be written into a dependency file.
enum class DepfileProblem {
  kNone,
  kLineBreak,   // it holds a newline or carriage return, which end the rule
  kNoSpelling,  // make cannot read it back, or make and ninja read it differently
};

Status refused(const std::string& name, const std::string& path, DepfileProblem problem) {
  return status_bad_input(
      name, path + " cannot be spelled in a depfile" +
                (problem == DepfileProblem::kLineBreak ? " (it holds a line break)" : ""));
}

enum class Role { kTarget, kFirstPrerequisite, kPrerequisite };

// Bytes that make reads as a separator, a comment, the rule's colon, a wildcard or the
// order-only bar unless a backslash comes first.
bool takes_backslash(char c) {
  return c != 0 && std::strchr(" \t#:*?[|", c) != nullptr;
}

// Make reads a rule line as a variable assignment when its target holds '=', or when its first
// prerequisite does before any space; and it reads a target that holds '%' as a pattern.
bool make_reads_otherwise(std::string_view path, Role role) {
  switch (role) {
    case Role::kTarget:
      return path.find_first_of("=%") != std::string_view::npos;
    case Role::kFirstPrerequisite:
      return path.substr(0, path.find(' ')).find('=') != std::string_view::npos;
    case Role::kPrerequisite:
      break;
  }
  return false;
}

// Problems of the path as a whole: those make reads as something else ('~' starts a home
// folder, and ninja takes a final ':' for the rule's colon).
DepfileProblem whole_path_problem(std::string_view path, Role role) {
  if (path.find_first_of("\n\r") != std::string_view::npos) return DepfileProblem::kLineBreak;
  if (path.empty() || path.front() == '~' || path.back() == ':' ||
      path.find_first_of(std::string_view(";\0", 2)) != std::string_view::npos ||
      make_reads_otherwise(path, role)) {
    return DepfileProblem::kNoSpelling;
  }
  return DepfileProblem::kNone;
}

// Appends the run of backslashes at *at and moves *at past it; returns false when make and
// ninja would read it differently. Both read 2n + 1 backslashes and a space as n and a space,
// and leave backslashes before other plain bytes alone; but they halve those before '#' and
// ':' by different rules, neither keeps them before the end of the path, and ninja takes one
// before '$$' for a backslash and a lone '$'.
bool append_backslashes(std::string_view path, size_t* at, std::string* out) {
  const size_t end = std::min(path.find_first_not_of('\\', *at), path.size());
  if (end == path.size()) return false;
  const char next = path[end];
  if (next == '$' || (next != ' ' && takes_backslash(next))) return false;
  out->append((end - *at) * (next == ' ' ? 2 : 1), '\\');
  *at = end;
  return true;
}

DepfileProblem append_path(std::string_view path, Role role, std::string* out) {
  const DepfileProblem problem = whole_path_problem(path, role);
  if (problem != DepfileProblem::kNone) return problem;
  for (size_t at = 0; at < path.size();) {
    const char c = path[at];
    if (c == '\\') {
      if (!append_backslashes(path, &at, out)) return DepfileProblem::kNoSpelling;
      continue;
    }
    if (takes_backslash(c)) out->push_back('\\');
    if (c == '$') out->push_back('$');
    out->push_back(c);
    ++at;
  }
  return DepfileProblem::kNone;
}

}  // namespace

Status write_depfile_text(const std::string& name, const std::string& target,
                          const std::vector<std::string>& prerequisites, std::string* out) {
  std::string text;
  DepfileProblem problem = append_path(target, Role::kTarget, &text);
  if (problem != DepfileProblem::kNone) return refused(name, target, problem);
  text += ':';
  for (size_t i = 0; i < prerequisites.size(); ++i) {
    text += " \\\n  ";
    const Role role = i == 0 ? Role::kFirstPrerequisite : Role::kPrerequisite;
    problem = append_path(prerequisites[i], role, &text);
    if (problem != DepfileProblem::kNone) return refused(name, prerequisites[i], problem);
  }
  text += '\n';
  *out = std::move(text);
  return status_ok();
}
