/*
 * Ends a run by flushing both standard streams and throwing, so that destructors run on the way
 * out; the memory failures print their message first and then take that same path.
 */
#include "tavrolin/process_end.h"

#include <cstdio>

#include "tavrolin/progress.h"

void process_end(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  throw ProcessEnded{status};
}

void report_no_memory(bool progress_line_open) {
  if (progress_line_open) progress_break();
  std::fputs("Not enough memory\r\n", stderr);
}

void fatal_no_memory(bool progress_line_open) {
  report_no_memory(progress_line_open);
  process_end(kExitNoMemory);
}

void end_if_no_memory(const Status& status, bool progress_line_open) {
  if (status.kind == StatusKind::kNoMemory) fatal_no_memory(progress_line_open);
}
