/*
 * Checks that work posted to the queue waits until it is drained by hand, then runs in posting
 * order on the draining thread, whichever thread posted it.
 */
#include "dispatch/ManualMainQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(ManualMainQueueTest, RunsNothingUntilDrainedThenEverythingInOrder) {
  ManualMainQueue main;
  std::vector<int> order;
  main.Post([&] {
    order.push_back(1);
    main.Post([&] { order.push_back(3); });  // posted while draining: runs in the same drain
  });
  main.Post([&] { order.push_back(2); });
  // Empty work is dropped, which is why two items are pending and not three.
  main.Post(nullptr);
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(main.Pending(), 2u);
  EXPECT_EQ(main.Drain(), 3u);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(main.RunOne());
}

TEST(ManualMainQueueTest, AcceptsWorkFromOtherThreads) {
  ManualMainQueue main;
  // Needs no lock: the posting threads merely queue the work, and the additions run in Drain on
  // this thread after both have been joined.
  int sum = 0;
  std::thread a([&] { for (int i = 0; i < 100; ++i) main.Post([&] { sum += 1; }); });
  std::thread b([&] { for (int i = 0; i < 100; ++i) main.Post([&] { sum += 1; }); });
  a.join();
  b.join();
  EXPECT_EQ(main.Drain(), 200u);
  EXPECT_EQ(sum, 200);
}
