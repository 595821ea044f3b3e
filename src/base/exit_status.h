// The exit statuses of both programs, and the one rule that gives a failure its status.
#pragma once

#include "base/status.h"

/// How a program's process ends.
enum ExitStatus : int {
  kExitOk = 0,        ///< everything done (for tavrolin also a layout converted, the usage shown)
  kExitNoMemory = 1,  ///< memory ran out
  kExitFailure = 2,   ///< every other failure
};

/// The exit status that ends a run with `status`: 0 for success, 1 when memory ran out, else 2.
inline int exit_status_of(const Status& status) {
  if (status.ok()) return kExitOk;
  return status.kind == StatusKind::kNoMemory ? kExitNoMemory : kExitFailure;
}
