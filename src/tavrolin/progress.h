// tavrolin's progress line on standard output: one line rewritten in place with a leading
// carriage return, flushed at every write so that it shows at once.
#pragma once

/// Shows "<name>... <percent>%".
void progress_percent(const char* name, int percent);

/// Shows "<name>... <stage>", the stage padded as the line needs ("palettes", "saving  ",
/// "OK      " and its line end).
void progress_stage(const char* name, const char* stage);

/// Ends the open progress line ("\r\n"), so that a message on standard error stands on a
/// line of its own.
void progress_break();
