// The one way out of the process for the cases that end it at once: the usage text, memory
// exhausted, an output file that cannot be created. Tests and fuzz targets install a hook
// that unwinds back to them instead of ending the process.
#pragma once

#include "base/exit_status.h"

/// A function that ends the run with a status; it must not return (it may throw).
using ProcessEndHook = void (*)(int status);

/// Replaces how process_end ends the process; null restores exit().
void process_set_end_hook(ProcessEndHook hook);

/// Flushes standard output and ends the process (or calls the installed hook) with `status`.
[[noreturn]] void process_end(int status);

/// Prints "Not enough memory\r\n" on standard error, preceded by "\r\n" on standard output
/// when a progress line is open, and ends with kExitNoMemory.
[[noreturn]] void fatal_no_memory(bool progress_line_open);
