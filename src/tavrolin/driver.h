// The program's run: the command line, the option files, and the pipeline that reads the
// area list, copies every area from the inputs, runs the colour passes and saves each image.
#pragma once

/// Runs the program on its argument vector and returns the exit status. The usage text and
/// the fatal failures end the process through process_end instead of returning.
/// Works on g_run, which it releases before returning.
int run_main(int argc, char** argv);
