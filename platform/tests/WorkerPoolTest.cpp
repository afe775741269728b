/*
 * Checks that a pool splits an index range into parts without gaps or repeats, gives a worker
 * number to one part at a time, and accepts runs from several threads. Each test shares atomics
 * with the parts, so the counting adds no data race of its own.
 */
#include "compute/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(WorkerPool, CoversEveryIndexOnceWithValidWorkers) {
  for (int threads : {1, 2, 5}) {
    WorkerPool pool(threads);
    for (int count : {0, 1, 7, 1000}) {
      // A count of 0 gives no slots, so a part with any index in it would write out of bounds.
      std::vector<std::atomic<int>> hits(static_cast<std::size_t>(count));
      std::atomic<bool> badWorker{false};
      pool.run(count, 3, [&](int begin, int end, int worker) {
        if (worker < 0 || worker >= threads) badWorker = true;
        for (int i = begin; i < end; ++i) hits[static_cast<std::size_t>(i)]++;
      });
      EXPECT_FALSE(badWorker);
      for (int i = 0; i < count; ++i) ASSERT_EQ(hits[static_cast<std::size_t>(i)].load(), 1) << threads << " " << count;
    }
  }
}

TEST(WorkerPool, SameWorkerNeverRunsTwoPartsAtOnce) {
  WorkerPool pool(4);
  std::vector<std::atomic<int>> inside(4);
  std::atomic<bool> overlap{false};
  pool.run(400, 1, [&](int, int, int worker) {
    // The increment yields the old value, so anything but 0 means another part is inside under the
    // same worker number.
    if (inside[static_cast<std::size_t>(worker)]++ != 0) overlap = true;
    std::this_thread::yield();
    inside[static_cast<std::size_t>(worker)]--;
  });
  EXPECT_FALSE(overlap);
}

TEST(WorkerPool, CallersOnSeveralThreadsTakeTurns) {
  WorkerPool pool(3);
  std::atomic<long> total{0};
  auto caller = [&] {
    for (int round = 0; round < 200; ++round)
      pool.run(64, 4, [&](int begin, int end, int) { total += end - begin; });
  };
  std::thread a(caller), b(caller);
  a.join();
  b.join();
  EXPECT_EQ(total.load(), 2L * 200 * 64);
}

}  // namespace
