// tavrolin-pack's run: from its command line to the sheets, the area list, the data files and
// the depfile.
#pragma once

/// Runs the program on its argument vector and returns the exit status: 0 when everything
/// was written, 1 when memory ran out, 2 for every other failure (each reported on standard
/// error as "tavrolin-pack: FILE: what went wrong").
int pack_main(int argc, char** argv);
