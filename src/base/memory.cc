#include "base/memory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace {

// Atomic, as threads allocate side by side; the injection itself is meant for one thread.
std::atomic<long> fail_countdown{-1};
std::atomic<long> allocations{0};
std::atomic<long> failures{0};

// Counts a failed allocation and hands on its result.
void* counted(void* block) {
  if (!block) ++failures;
  return block;
}

bool injected_failure() {
  ++allocations;
  if (fail_countdown < 0) return false;
  if (fail_countdown.fetch_sub(1) == 0) {
    fail_countdown = -1;
    return true;
  }
  return false;
}

}  // namespace

void* mem_alloc(size_t n) {
  if (injected_failure()) return counted(nullptr);
  // A null from malloc(0) would be miscounted as a failure.
  return counted(std::malloc(n ? n : 1));
}

void* mem_calloc(size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return counted(nullptr);
  if (injected_failure()) return counted(nullptr);
  return counted(std::calloc(count ? count : 1, size ? size : 1));
}

void* mem_realloc(void* block, size_t n) {
  // Returns before realloc, so the old block stays valid.
  if (injected_failure()) return counted(nullptr);
  return counted(std::realloc(block, n ? n : 1));
}

void mem_fail_after(long n) {
  fail_countdown = n;
}

long mem_allocation_count() {
  return allocations;
}

long mem_failure_count() {
  return failures;
}
