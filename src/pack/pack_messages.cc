/*
 * Words failures and draws a one-line progress display on standard error: stage redraws the same
 * line after a carriage return and done blanks it, so done belongs before other output.
 */
#include "pack/pack_messages.h"

#include <cstdio>
#include <cstring>

void pack_report(const std::string& message) {
  std::fprintf(stderr, "tavrolin-pack: %s\n", message.c_str());
}

std::string pack_failure_message(const Status& status) {
  if (status.kind == StatusKind::kNoMemory) return "out of memory";
  if (status.kind == StatusKind::kSystemError && !status.detail.empty()) {
    return status.path + ": " + status.detail + " (" + std::strerror(status.sys_errno) + ")";
  }
  return status_message(status);
}

void PackProgress::stage(const std::string& what) {
  if (!shown_) return;
  std::fprintf(stderr, "\rtavrolin-pack: %-24s", what.c_str());
  std::fflush(stderr);
  drawn_ = true;
}

void PackProgress::done() {
  if (!drawn_) return;
  // The prefix takes 15 columns and the padded stage 24, so 40 blanks cover them.
  std::fprintf(stderr, "\r%40s\r", "");
  std::fflush(stderr);
  drawn_ = false;
}
