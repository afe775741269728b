#include "dispatch/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

TEST(SerialQueueTest, RunsWorkFromSeveralPostersInEachPostersOrderOneAtATime) {
  std::mutex mutex;
  std::vector<int> seen[3];
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  {
    SerialQueue queue("com.tarrow.process.queue");
    std::vector<std::thread> posters;
    for (int p = 0; p < 3; ++p) {
      posters.emplace_back([&, p] {
        for (int i = 0; i < 200; ++i) {
          queue.Post([&, p, i] {
            if (running.fetch_add(1) != 0) overlapped = true;
            {
              std::lock_guard lock(mutex);
              seen[p].push_back(i);
            }
            running.fetch_sub(1);
          });
        }
      });
    }
    for (auto& t : posters) t.join();
  }  // the destructor runs everything posted before it
  EXPECT_FALSE(overlapped);
  for (const auto& list : seen) {
    ASSERT_EQ(list.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(list[i], i);
  }
}

TEST(SerialQueueTest, PostAndWaitReturnsAfterEarlierWorkAndItsOwn) {
  SerialQueue queue("q");
  std::vector<int> order;  // touched only on the queue until PostAndWait returns
  for (int i = 0; i < 50; ++i) queue.Post([&order, i] { order.push_back(i); });
  ASSERT_TRUE(queue.PostAndWait([&order] { order.push_back(-1); }));
  ASSERT_EQ(order.size(), 51u);
  EXPECT_EQ(order.front(), 0);
  EXPECT_EQ(order[49], 49);
  EXPECT_EQ(order.back(), -1);
}

TEST(SerialQueueTest, PostAndWaitFromItsOwnThreadRunsInline) {
  SerialQueue queue("q");
  bool inner_ran = false;
  bool on_queue = false;
  ASSERT_TRUE(queue.PostAndWait([&] {
    on_queue = queue.IsCurrent();
    EXPECT_TRUE(queue.PostAndWait([&] { inner_ran = true; }));  // would deadlock if queued
  }));
  EXPECT_TRUE(on_queue);
  EXPECT_TRUE(inner_ran);
  EXPECT_FALSE(queue.IsCurrent());
}

TEST(SerialQueueTest, ThrowingWorkReachesTheWaiterAndLeavesTheQueueRunning) {
  SerialQueue queue("q");
  EXPECT_THROW(queue.PostAndWait([] { throw std::runtime_error("bad frame"); }), std::runtime_error);
  queue.Post([] { throw std::runtime_error("nobody waits"); });
  bool later_ran = false;
  ASSERT_TRUE(queue.PostAndWait([&] { later_ran = true; }));
  EXPECT_TRUE(later_ran);
}

TEST(SerialQueueTest, RefusesEmptyWork) {
  SerialQueue queue("q");
  EXPECT_FALSE(queue.Post(nullptr));
  EXPECT_FALSE(queue.PostAndWait(nullptr));
}

TEST(SerialQueueTest, MayBeDestroyedByItsOwnWork) {
  auto queue = std::make_unique<SerialQueue>("q");
  std::atomic<bool> done{false};
  SerialQueue* raw = queue.release();
  raw->Post([raw, &done] {
    delete raw;
    done = true;
  });
  while (!done) std::this_thread::yield();
  SUCCEED();
}
