/*
 * Runs parallel_in_order and parallel_for with work that notes which indices ran, in what order
 * and on which thread. Uneven waits mix up the order in which threads finish, so an ordered result
 * has to come from the functions under test. The tests cover complete runs, runs ended by a false
 * return or an exception, worker numbering and the single-threaded case.
 */
#include "base/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// A short wait that differs from index to index, so that later indices often finish first.
void wait_a_little(int32_t i) {
  // The product modulo 13 gives 0 to 12 steps of 50 microseconds: index 6 waits 600 and index 7
  // only 50, so 7 tends to finish first.
  std::this_thread::sleep_for(std::chrono::microseconds((i * 7919) % 13 * 50));
}

// What a run of parallel_in_order did: the indices made and taken, in the order taken.
struct Record {
  // Guards the two vectors and most_ahead; ahead is atomic because it changes outside the lock.
  std::mutex lock;
  std::vector<int32_t> made;
  std::vector<int32_t> taken;
  std::atomic<int32_t> ahead{0};  // indices started but not yet taken
  int32_t most_ahead = 0;
};

// Work that records itself, fails to make index `fail_make` and to take `fail_take`.
OrderedWork recording(Record* record, int32_t fail_make = -1, int32_t fail_take = -1) {
  // The lambdas copy the pointer and the two indices, so the returned work stays usable after this
  // function ends, but the record must outlive the run.
  OrderedWork work;
  work.make = [=](int32_t i, int32_t) {
    // Counted before the wait, so that an index still being made shows up in the peak.
    const int32_t ahead = ++record->ahead;
    wait_a_little(i);
    std::lock_guard<std::mutex> hold(record->lock);
    record->made.push_back(i);
    record->most_ahead = std::max(record->most_ahead, ahead);
    // The failing index is already in made by now, and likewise in taken when take fails.
    return i != fail_make;
  };
  work.take = [=](int32_t i) {
    --record->ahead;
    std::lock_guard<std::mutex> hold(record->lock);
    record->taken.push_back(i);
    return i != fail_take;
  };
  return work;
}

std::vector<int32_t> up_to(int32_t end) {
  std::vector<int32_t> indices;
  for (int32_t i = 0; i < end; ++i) indices.push_back(i);
  return indices;
}

struct Shape {
  int32_t count, threads, window;
};

// Among these are no indices at all, more threads than indices, a window smaller than the thread
// count and a window larger than the whole run.
const Shape kShapes[] = {{0, 4, 8},  {1, 4, 8},    {5, 1, 1},   {40, 2, 1},
                         {40, 3, 3}, {100, 8, 16}, {7, 16, 32}, {60, 4, 100}};

TEST(ParallelInOrder, EveryIndexIsMadeOnceAndTakenInOrder) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(std::to_string(shape.count) + " on " + std::to_string(shape.threads));
    Record record;
    parallel_in_order(shape.count, shape.threads, shape.window, recording(&record));
    EXPECT_EQ(record.taken, up_to(shape.count));
    // Indices are recorded as they finish, so they are sorted first; a missing or repeated one
    // still breaks the comparison.
    std::sort(record.made.begin(), record.made.end());
    EXPECT_EQ(record.made, up_to(shape.count));
    EXPECT_LE(record.most_ahead, std::max(shape.window, 1));
  }
}

TEST(ParallelInOrder, AFailureEndsTheRunWhereOneThreadWouldEndIt) {
  for (const Shape& shape : kShapes) {
    // With at least 5 indices, the failing one in the middle has others on both sides.
    if (shape.count < 5) continue;
    SCOPED_TRACE(std::to_string(shape.count) + " on " + std::to_string(shape.threads));
    for (const bool in_make : {true, false}) {
      Record record;
      const int32_t k = shape.count / 2;
      parallel_in_order(shape.count, shape.threads, shape.window,
                        in_make ? recording(&record, k) : recording(&record, -1, k));
      // Index k itself is in the list in both cases: a make that returns false is still followed
      // by its take. With 40 indices k is 20, and 0 to 20 are taken.
      EXPECT_EQ(record.taken, up_to(k + 1));
      // Nothing is started past what the window allowed when the failure became known.
      for (const int32_t i : record.made) EXPECT_LE(i, k + std::max(shape.window, 1)) << i;
    }
  }
}

TEST(ParallelInOrder, TheFirstExceptionInOrderComesBack) {
  for (const int32_t threads : {1, 2, 5}) {
    SCOPED_TRACE(threads);
    std::vector<int32_t> taken;
    OrderedWork work;
    work.make = [](int32_t i, int32_t) {
      // The later index throws first.
      if (i == 9) throw std::runtime_error("nine");
      // The sleep gives another thread time to reach 9, which lies within the window of 8, while 6
      // is unfinished. The exception of 6 must win all the same.
      if (i == 6) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        throw std::bad_alloc();
      }
      return true;
    };
    work.take = [&](int32_t i) {
      taken.push_back(i);
      return true;
    };
    EXPECT_THROW(parallel_in_order(20, threads, 8, work), std::bad_alloc);
    // Unlike a false return, an exception from make leaves its index untaken, so the list stops at
    // 5.
    EXPECT_EQ(taken, up_to(6));
  }
}

TEST(ParallelInOrder, AnExceptionFromTakeComesBackOnceTheThreadsAreDone) {
  std::atomic<int32_t> running{0};
  OrderedWork work;
  work.make = [&](int32_t i, int32_t) {
    ++running;
    wait_a_little(i);
    --running;
    return true;
  };
  work.take = [](int32_t i) {
    if (i == 3) throw std::bad_alloc();
    return true;
  };
  EXPECT_THROW(parallel_in_order(50, 4, 8, work), std::bad_alloc);
  // A make still running here would be using locals of this test that are about to go away.
  EXPECT_EQ(running.load(), 0);
}

TEST(ParallelInOrder, WorkersAreNumberedBelowTheThreadCount) {
  std::mutex lock;
  // Default ids stand for no thread, which marks a worker number not seen yet.
  std::vector<std::thread::id> by_worker(3);
  bool same_worker_same_thread = true;
  OrderedWork work;
  work.make = [&](int32_t i, int32_t worker) {
    wait_a_little(i);
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_GE(worker, 0);
    EXPECT_LT(worker, 3);
    std::thread::id& id = by_worker[size_t(worker)];
    if (id == std::thread::id()) id = std::this_thread::get_id();
    // Once false it stays false, so a single change of thread under one worker number fails the
    // test.
    same_worker_same_thread = same_worker_same_thread && id == std::this_thread::get_id();
    return true;
  };
  work.take = [](int32_t) { return true; };
  parallel_in_order(30, 3, 6, work);
  EXPECT_TRUE(same_worker_same_thread);
}

TEST(ParallelInOrder, OneThreadRunsOnTheCallingThreadMakeThenTake) {
  std::vector<std::string> steps;
  const std::thread::id caller = std::this_thread::get_id();
  OrderedWork work;
  // No lock is needed around steps, since make and take both run on the calling thread.
  work.make = [&](int32_t i, int32_t worker) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    EXPECT_EQ(worker, 0);
    steps.push_back("make " + std::to_string(i));
    return true;
  };
  work.take = [&](int32_t i) {
    steps.push_back("take " + std::to_string(i));
    return true;
  };
  parallel_in_order(2, 1, 4, work);
  // The window of 4 would let index 1 be made early, yet each take comes before the next make.
  EXPECT_EQ(steps, (std::vector<std::string>{"make 0", "take 0", "make 1", "take 1"}));
}

TEST(ParallelFor, EveryIndexRunsAndTheLowestExceptionComesBack) {
  // Atomics cannot be copied, so the vector is built by size alone, with its counters at zero.
  std::vector<std::atomic<int32_t>> runs(200);
  parallel_for(200, 6, [&](int32_t i, int32_t) { ++runs[size_t(i)]; });
  for (const std::atomic<int32_t>& n : runs) EXPECT_EQ(n.load(), 1);
  // Two neighbouring indices throw and may both be under way at once; the message tells which
  // exception came back.
  const auto throwing = [](int32_t i, int32_t) {
    wait_a_little(i);
    if (i == 30 || i == 31) throw std::runtime_error(std::to_string(i));
  };
  try {
    parallel_for(100, 6, throwing);
    // Without this line a run that throws nothing would pass.
    ADD_FAILURE() << "nothing thrown";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "30");
  }
}

}  // namespace
