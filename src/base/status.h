// The one failure vocabulary of the core and of both programs. Every reader and writer returns
// a Status: ok, or what went wrong (bad input, memory run out, the system refused) with the
// file it concerns and the reason. Nothing below a program's driver prints it: each program
// turns it into its message and exit status in one place.
#pragma once

#include <cstdint>
#include <string>

/// What kind of outcome a Status is.
enum class StatusKind : uint8_t {
  kOk,
  kBadInput,     ///< the bytes are not what the reader takes; `detail` says why
  kNoMemory,     ///< memory ran out
  kSystemError,  ///< the system refused (open, read, write, rename...); `sys_errno` says why
};

/// An outcome, with what a message about it needs.
struct Status {
  StatusKind kind = StatusKind::kOk;
  std::string path;    ///< the file it concerns, as given; empty where there is none
  std::string detail;  ///< kBadInput: what is wrong, worded as the end of a message
  int sys_errno = 0;   ///< kSystemError: the errno the system gave (0 when it gave none)

  bool ok() const { return kind == StatusKind::kOk; }
};

/// Success.
inline Status status_ok() {
  return Status{};
}

/// The input at `path` (empty for none) is wrong as `detail` says.
Status status_bad_input(std::string path, std::string detail);

/// Memory ran out, while handling `path` where there is one.
Status status_no_memory(std::string path = {});

/// The system refused an operation on `path` with `sys_errno`.
Status status_system_error(std::string path, int sys_errno);

/// The reason in words: the detail, the system's text for the errno ("cannot be read" when
/// there is none), "out of memory", or "" for success.
std::string status_reason(const Status& status);

/// "PATH: REASON", or the reason alone when there is no path.
std::string status_message(const Status& status);
