// Heap allocation for every buffer the program owns: the C heap (so that buffers from the
// image decoder and our own are released alike with free), plus a fault-injection hook that
// lets tests reach the out-of-memory paths.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

/// Allocates n bytes from the C heap; returns null on failure (or on an injected failure).
void* mem_alloc(size_t n);

/// Allocates count * size zero bytes; returns null on failure or when the product overflows.
void* mem_calloc(size_t count, size_t size);

/// Resizes a block as realloc does; returns null on failure, leaving the old block intact.
void* mem_realloc(void* block, size_t n);

/// Test hook: the allocation after `n` more successful ones fails (0: the next one).
/// A negative value turns injection off, which is the default.
void mem_fail_after(long n);

/// Test hook: how many allocations have been asked for since the process started.
long mem_allocation_count();

/// Test hook: how many allocations have failed (for real or injected) since the process
/// started, so that a test can see that the failure it asked for happened. No reader infers
/// its result from it: each returns kNoMemory itself.
long mem_failure_count();

/// Owns a block from the C heap and releases it with free.
struct FreeDeleter {
  void operator()(void* block) const { std::free(block); }
};
template <class T>
using HeapPtr = std::unique_ptr<T, FreeDeleter>;
