// What the writing stage tells its caller while it works: notes about the run and the stage it
// is at. The caller decides where they go; the stage itself prints nothing.
#pragma once

#include <functional>
#include <string>

/// The caller's sink for the writers' notes and progress. Either may be left empty.
struct WriteEvents {
  std::function<void(const std::string&)> note;   ///< a message that is not a failure
  std::function<void(const std::string&)> stage;  ///< the stage reached ("writing 2/3")

  /// Passes `message` to `note`, if there is one.
  void say(const std::string& message) const {
    if (note) note(message);
  }
  /// Passes `what` to `stage`, if there is one.
  void reach(const std::string& what) const {
    if (stage) stage(what);
  }
};
