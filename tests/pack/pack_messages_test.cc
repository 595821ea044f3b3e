/*
 * Builds failure statuses of several kinds by hand and compares the one-line message made from
 * each, word for word. No file is touched, so the paths are only text to be quoted.
 */
#include "pack/pack_messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

TEST(PackMessages, AFailureIsWordedByItsKind) {
  Status unwritable = status_system_error("out/hero.png", EACCES);
  // A detail set on a system error leads the message and moves the errno text into brackets;
  // without one the errno text stands alone.
  unwritable.detail = "cannot be written";
  const struct {
    const char* what;
    Status status;
    std::string message;
  } cases[] = {
      {"memory, whatever file it was for", status_no_memory("a.png"), "out of memory"},
      {"a file that cannot be read", status_system_error("a.png", ENOENT),
       "a.png: No such file or directory"},
      {"a read that gave no errno", status_system_error("a.png", 0), "a.png: cannot be read"},
      {"a file that cannot be written", unwritable,
       "out/hero.png: cannot be written (Permission denied)"},
      {"bad input in a file", status_bad_input("a.png", "not an image this program reads"),
       "a.png: not an image this program reads"},
      {"bad input of no file", status_bad_input({}, "no image found in the inputs given"),
       "no image found in the inputs given"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pack_failure_message(c.status), c.message);
  }
}

}  // namespace
