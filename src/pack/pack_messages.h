// What tavrolin-pack says on standard error: its messages, the progress bar, and the one rule
// that words a failed run's status.
#pragma once

#include <string>

#include "base/status.h"

/// Prints "tavrolin-pack: MESSAGE" on standard error, a line of its own.
void pack_report(const std::string& message);

/// The message of a failure: "out of memory" for kNoMemory; "PATH: DETAIL (REASON)" for a
/// kSystemError that says in its detail what was refused ("cannot be written"); else
/// status_message's "PATH: REASON".
std::string pack_failure_message(const Status& status);

/// A progress bar on standard error, shown only where that is a terminal.
class PackProgress {
 public:
  explicit PackProgress(bool shown) : shown_(shown) {}
  /// Shows the stage ("reading", "packing", "writing 2/3").
  void stage(const std::string& what);
  /// Clears the bar.
  void done();

 private:
  bool shown_;
  bool drawn_ = false;
};
