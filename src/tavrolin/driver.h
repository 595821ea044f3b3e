// The program's run: the command line, the option files, and the pipeline that reads the
// area list, copies every area from the inputs, runs the colour passes and saves each image.
#pragma once

/// Runs the program on its argument vector and returns the exit status, also for the usage
/// text and the failures that end the run at once (process_end). Holds nothing once it returns.
int run_main(int argc, char** argv);
