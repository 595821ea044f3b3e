/*
 * Flushes both standard streams, then ends the process through the installed hook or exit().
 */
#include "tavrolin/process_end.h"

#include <cstdio>
#include <cstdlib>

#include "tavrolin/progress.h"

namespace {
ProcessEndHook end_hook = nullptr;
}

void process_set_end_hook(ProcessEndHook hook) {
  end_hook = hook;
}

void process_end(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  // A hook that returns falls through to exit.
  if (end_hook) end_hook(status);
  std::exit(status);
}

void fatal_no_memory(bool progress_line_open) {
  if (progress_line_open) progress_break();
  std::fputs("Not enough memory\r\n", stderr);
  process_end(kExitNoMemory);
}
