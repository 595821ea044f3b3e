/*
 * Redraws one console line; each write is flushed because a line without a newline may stay
 * buffered.
 */
#include "tavrolin/progress.h"

#include <cstdio>

void progress_percent(const char* name, int percent) {
  std::printf("\r%s... %d%%", name, percent);
  std::fflush(stdout);
}

void progress_stage(const char* name, const char* stage) {
  std::printf("\r%s... %s", name, stage);
  std::fflush(stdout);
}

void progress_break() {
  std::fputs("\r\n", stdout);
  std::fflush(stdout);
}
