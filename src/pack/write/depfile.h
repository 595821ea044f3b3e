// The dependency file of a packing run, for the build system that runs it: one make rule,
// "target: prerequisite ...", which GNU make includes and ninja reads as its depfile.
//
// Paths are escaped as GNU make reads them back exactly: a backslash before a space, tab,
// '#', ':' and the wildcard characters '*', '?', '[' and '|', and '$' doubled. ninja shares
// the escapes of space, '#', ':' and '$' and reads those paths back too. What ninja's reader
// has no spelling for (tab, '*', '?', '|', and in ninja 1.11 also '&', quotes, '<', '>' and
// more), or reads with its backslash ('\['), comes to it as files that do not exist, which
// makes it rebuild every time but never miss a change. Paths that make cannot read back, or
// whose backslashes make and ninja unescape differently, are refused.
#pragma once

#include <string>
#include <vector>

/// Why a path cannot be written into a dependency file.
enum class DepfileProblem {
  kNone,
  kLineBreak,   ///< it holds a newline or carriage return, which end the rule
  kNoSpelling,  ///< make has no way to read it back (it is empty, holds ';' or a zero byte,
                ///< starts with '~', ends with ':', holds '=' in the target or before the
                ///< first space of the first prerequisite, or '%' in the target), or make
                ///< and ninja read its backslashes differently (a backslash right before a
                ///< character written escaped other than space, or at its end)
};

/// The problem and the path that has it, as given.
struct DepfileError {
  DepfileProblem problem = DepfileProblem::kNone;
  std::string path;
};

/// Makes in *out the dependency file that says `target` depends on `prerequisites`, in their
/// order: "target: \", then each prerequisite on a line of its own led by two spaces and
/// continued by " \" but the last, then a newline ("target:" and a newline for none).
/// Returns false with *error set for the first path (target first) that cannot be written,
/// leaving *out as it was.
bool write_depfile_text(const std::string& target, const std::vector<std::string>& prerequisites,
                        std::string* out, DepfileError* error);
