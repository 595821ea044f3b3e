// The usage text.
#pragma once

/// The whole usage text, as printed.
extern const char kUsageText[];

/// Prints the usage text on standard output and ends the run with status 0 (process_end).
[[noreturn]] void usage();
