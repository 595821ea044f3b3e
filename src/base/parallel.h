// Work over a range of indices on a bounded number of threads, handed back in index order, so
// that a run on many threads ends as the same run on one thread would: the same results, the
// same first failure, the same exception.
#pragma once

#include <cstdint>
#include <functional>

/// What parallel_in_order does with each index.
struct OrderedWork {
  /// Makes index `i`'s result on worker `worker` (0 .. threads - 1), into storage the caller
  /// owns; false when `i` failed, which starts no later index. May throw.
  std::function<bool(int32_t i, int32_t worker)> make;
  /// Takes index `i`'s result on the calling thread, indices in order; false to stop there.
  /// May throw.
  std::function<bool(int32_t i)> take;
};

/// Runs work.make for the indices 0 .. count - 1 on up to `threads` threads (one or less: on
/// the calling thread, make(i) then take(i) index by index), at most `window` (at least 1)
/// indices made or being made ahead of the one taken, and work.take for each in order, until
/// one fails: take is called for every index up to and including the first whose make or take
/// returns false, and for no later one. An exception from make(i) is rethrown, once no thread
/// is running, where take(i) would have been called; one from take likewise.
void parallel_in_order(int32_t count, int32_t threads, int32_t window, const OrderedWork& work);

/// Runs `work(i, worker)` for the indices 0 .. count - 1 on up to `threads` threads. Rethrows
/// the exception of the lowest index that threw, once no thread is running; indices after it
/// may then not have run.
void parallel_for(int32_t count, int32_t threads,
                  const std::function<void(int32_t i, int32_t worker)>& work);
