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

#include "base/status.h"

/// Makes in *out the dependency file `name` that says `target` depends on `prerequisites`, in
/// their order: "target: \", then each prerequisite on a line of its own led by two spaces and
/// continued by " \" but the last, then a newline ("target:" and a newline for none).
/// Returns kBadInput for `name`, leaving *out as it was, for the first path (target first)
/// that cannot be written: "PATH cannot be spelled in a depfile (it holds a line break)" for
/// one with a newline or carriage return, which end the rule; "PATH cannot be spelled in a
/// depfile" for one that make has no way to read back (it is empty, holds ';' or a zero byte,
/// starts with '~', ends with ':', holds '=' in the target or before the first space of the
/// first prerequisite, or '%' in the target), or whose backslashes make and ninja read
/// differently (a backslash right before a character written escaped other than space, or at
/// its end).
Status write_depfile_text(const std::string& name, const std::string& target,
                          const std::vector<std::string>& prerequisites, std::string* out);
