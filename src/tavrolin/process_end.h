// The one way to end the run at once, for the cases that end it wherever they are met: the
// usage text, memory exhausted, an output file that cannot be created. process_end unwinds
// to run_main, which returns the status (main then returns it), so that nothing lives past
// the run and tests and fuzz targets call the run, and the adapters, in their own process.
#pragma once

#include "base/exit_status.h"

/// What process_end throws; run_main catches it and returns `status`.
struct ProcessEnded {
  int status;
};

/// Flushes standard output and standard error and ends the run with `status` by throwing
/// ProcessEnded.
[[noreturn]] void process_end(int status);

/// Prints "Not enough memory\r\n" on standard error, preceded by "\r\n" on standard output
/// when a progress line is open.
void report_no_memory(bool progress_line_open);

/// report_no_memory, then ends the run with kExitNoMemory.
[[noreturn]] void fatal_no_memory(bool progress_line_open);

/// Ends the run as fatal_no_memory does when `status` is kNoMemory; otherwise returns.
void end_if_no_memory(const Status& status, bool progress_line_open);
