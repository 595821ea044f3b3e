/*
 * Builds the failure values by kind and turns any status into text, the message being the reason
 * with the path in front.
 */
#include "base/status.h"

#include <cstring>
#include <utility>

Status status_bad_input(std::string path, std::string detail) {
  // Filled by position, so these lists must follow the order of Status's fields.
  return Status{StatusKind::kBadInput, std::move(path), std::move(detail), 0};
}

Status status_no_memory(std::string path) {
  return Status{StatusKind::kNoMemory, std::move(path), {}, 0};
}

Status status_system_error(std::string path, int sys_errno) {
  return Status{StatusKind::kSystemError, std::move(path), {}, sys_errno};
}

std::string status_reason(const Status& status) {
  switch (status.kind) {
    case StatusKind::kOk:
      return "";
    case StatusKind::kBadInput:
      return status.detail;
    case StatusKind::kNoMemory:
      return "out of memory";
    case StatusKind::kSystemError:
      // An errno of 0 would make strerror describe success, hence the fixed text.
      return status.sys_errno ? std::strerror(status.sys_errno) : "cannot be read";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

std::string status_message(const Status& status) {
  const std::string reason = status_reason(status);
  return status.path.empty() ? reason : status.path + ": " + reason;
}
