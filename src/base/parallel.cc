#include "base/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The state the workers and the taking thread share, under `lock_`. Each change wakes only
// whom it concerns: a made index the taking thread when it waits for that one, a taken index
// one worker (one more may start), a stop everyone. Waking every thread at every index made
// their locking cost more than the work over thousands of small inputs.
class OrderedRun {
 public:
  OrderedRun(int32_t count, int32_t window, const OrderedWork& work)
      : work_(work), window_(window), limit_(count), made_(size_t(count)), thrown_(size_t(count)) {}

  // A worker's loop: the next index in turn, until none is left to start.
  void serve(int32_t worker) {
    for (;;) {
      std::unique_lock<std::mutex> hold(lock_);
      room_.wait(hold, [&] { return next_ >= limit_ || next_ < taken_ + window_; });
      if (next_ >= limit_) {
        room_.notify_all();  // the others waiting for room end too
        return;
      }
      const int32_t i = next_++;
      hold.unlock();
      bool ok = false;
      std::exception_ptr thrown;
      try {
        ok = work_.make(i, worker);
      } catch (...) {
        thrown = std::current_exception();
      }
      hold.lock();
      finish(i, ok, thrown);
    }
  }

  // The taking thread's loop; returns the exception to rethrow once the workers are gone.
  std::exception_ptr take_all() {
    for (int32_t i = 0;; ++i) {
      std::unique_lock<std::mutex> hold(lock_);
      ready_.wait(hold, [&] { return i >= limit_ || made_[size_t(i)] != kPending; });
      if (i >= limit_) return nullptr;
      if (thrown_[size_t(i)]) return stop(thrown_[size_t(i)]);
      hold.unlock();
      bool ok = false;
      try {
        ok = work_.take(i);
      } catch (...) {
        hold.lock();
        return stop(std::current_exception());
      }
      hold.lock();
      taken_ = i + 1;
      if (!ok || made_[size_t(i)] == kFailed) {
        limit_ = std::min(limit_, i + 1);
        room_.notify_all();
      } else {
        room_.notify_one();
      }
    }
  }

  // Ends the run where it stands: no index is started after those running.
  std::exception_ptr stop(std::exception_ptr thrown) {
    limit_ = 0;
    room_.notify_all();
    ready_.notify_all();
    return thrown;
  }

  // Lets the workers go, as when the taking thread cannot go on.
  void abandon() {
    std::lock_guard<std::mutex> hold(lock_);
    stop(nullptr);
  }

 private:
  enum Made : uint8_t { kPending, kDone, kFailed };

  void finish(int32_t i, bool ok, std::exception_ptr thrown) {
    made_[size_t(i)] = ok && !thrown ? kDone : kFailed;
    thrown_[size_t(i)] = thrown;
    if (i == taken_) ready_.notify_one();  // the index the taking thread waits for
    if (!ok && i + 1 < limit_) {
      limit_ = i + 1;
      room_.notify_all();
      ready_.notify_one();
    }
  }

  const OrderedWork& work_;
  const int32_t window_;
  std::mutex lock_;
  std::condition_variable room_;   // workers wait here for an index to start
  std::condition_variable ready_;  // the taking thread waits here for the next made index
  int32_t limit_;                  // no index at or past it is started or taken
  int32_t next_ = 0;               // the next index to start
  int32_t taken_ = 0;              // the indices before it are taken
  std::vector<Made> made_;
  std::vector<std::exception_ptr> thrown_;
};

// The indices one by one on the calling thread.
void in_order_here(int32_t count, const OrderedWork& work) {
  for (int32_t i = 0; i < count; ++i) {
    const bool made = work.make(i, 0);
    if (!work.take(i) || !made) return;
  }
}

}  // namespace

void parallel_in_order(int32_t count, int32_t threads, int32_t window, const OrderedWork& work) {
  const int32_t workers = std::min(threads, count);
  if (workers <= 1) return in_order_here(count, work);
  OrderedRun run(count, std::max(window, 1), work);
  std::vector<std::thread> pool;
  try {
    for (int32_t w = 0; w < workers; ++w) pool.emplace_back([&run, w] { run.serve(w); });
  } catch (const std::system_error&) {
    // Fewer threads than asked for still do the work; none at all leaves it to this one.
    if (pool.empty()) return in_order_here(count, work);
  }
  std::exception_ptr thrown;
  try {
    thrown = run.take_all();
  } catch (...) {
    thrown = std::current_exception();  // the vectors of the run could not grow, say
    run.abandon();
  }
  for (std::thread& thread : pool) thread.join();
  if (thrown) std::rethrow_exception(thrown);
}

void parallel_for(int32_t count, int32_t threads,
                  const std::function<void(int32_t i, int32_t worker)>& work) {
  const int32_t workers = std::min(threads, count);
  if (workers <= 1) {
    for (int32_t i = 0; i < count; ++i) work(i, 0);
    return;
  }
  // The indices go out in chunks, in order, from one counter: work as small as a stat call
  // costs less than taking a lock for each. A chunk claimed runs to its end or its throw, and
  // no chunk is claimed after a throw, so every index below the lowest that threw has run, as
  // on one thread.
  const int32_t chunk = std::max(1, count / (workers * 8));
  std::atomic<int32_t> next{0};
  std::atomic<bool> stopped{false};
  std::mutex lock;
  int32_t thrown_at = count;
  std::exception_ptr thrown;
  const auto serve = [&](int32_t worker) {
    while (!stopped.load(std::memory_order_relaxed)) {
      const int32_t start = next.fetch_add(chunk);
      if (start >= count) return;
      for (int32_t i = start; i < std::min(count, start + chunk); ++i) {
        try {
          work(i, worker);
        } catch (...) {
          std::lock_guard<std::mutex> hold(lock);
          if (i < thrown_at) thrown_at = i, thrown = std::current_exception();
          stopped = true;
          break;
        }
      }
    }
  };
  std::vector<std::thread> pool;
  try {
    for (int32_t w = 1; w < workers; ++w) pool.emplace_back(serve, w);
  } catch (const std::system_error&) {
    // Fewer threads than asked for still do the work, this one among them.
  }
  serve(0);
  for (std::thread& thread : pool) thread.join();
  if (thrown) std::rethrow_exception(thrown);
}
