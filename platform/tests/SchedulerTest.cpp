#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "dispatch/ManualMainQueue.h"
#include "dispatch/ManualScheduler.h"
#include "dispatch/QueueScheduler.h"

using namespace std::chrono_literals;

TEST(ManualScheduler, RunsDueWorkInTimeOrderAtItsOwnTime) {
  ManualScheduler scheduler;
  std::vector<std::string> runs;
  auto stamp = [&](const char* name) {
    return [&, name] { runs.push_back(std::string(name) + "@" + std::to_string(scheduler.clock().Now().count() / 1000)); };
  };
  Timer late = scheduler.scheduleAfter(300ms, stamp("late"));
  Timer tick = scheduler.scheduleRepeating(100ms, stamp("tick"));
  Timer early = scheduler.scheduleAfter(100ms, stamp("early"));  // same time as the first tick: scheduled later
  EXPECT_EQ(scheduler.advance(99ms), 0u);
  EXPECT_EQ(scheduler.advance(251ms), 5u);
  // At 300 ms "late" goes first: it was scheduled before the tick's third run was.
  EXPECT_EQ(runs, (std::vector<std::string>{"tick@100", "early@100", "tick@200", "late@300", "tick@300"}));
  EXPECT_EQ(scheduler.clock().Now(), 350ms);
  EXPECT_FALSE(late.isActive());
  EXPECT_TRUE(tick.isActive());
  tick.cancel();
  EXPECT_EQ(scheduler.advance(1s), 0u);
  EXPECT_EQ(scheduler.pending(), 0u);
}

TEST(ManualScheduler, WorkMayScheduleAndCancelTimers) {
  ManualScheduler scheduler;
  int repeats = 0, follows = 0;
  Timer follow;
  Timer repeating;
  repeating = scheduler.scheduleRepeating(1s, [&] {
    if (++repeats == 2) repeating.cancel();
  });
  Timer first = scheduler.scheduleAfter(0ms, [&] { follow = scheduler.scheduleAfter(10ms, [&] { ++follows; }); });
  scheduler.advance(5s);
  EXPECT_EQ(repeats, 2);
  EXPECT_EQ(follows, 1);
}

TEST(ManualScheduler, DroppingTheHandleCancels) {
  ManualScheduler scheduler;
  int runs = 0;
  { Timer dropped = scheduler.scheduleAfter(1ms, [&] { ++runs; }); }
  Timer moved = scheduler.scheduleAfter(1ms, [&] { ++runs; });
  moved = scheduler.scheduleAfter(2ms, [&] { runs += 10; });  // replacing cancels the first
  scheduler.advance(10ms);
  EXPECT_EQ(runs, 10);
}

TEST(QueueScheduler, PostsDueWorkToItsQueueAndSkipsCancelledWork) {
  ManualMainQueue queue;
  int runs = 0, cancelledRuns = 0;
  {
    QueueScheduler scheduler(queue);
    Timer once = scheduler.scheduleAfter(1ms, [&] { ++runs; });
    Timer cancelled = scheduler.scheduleAfter(1ms, [&] { ++cancelledRuns; });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (queue.Pending() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    cancelled.cancel();  // already posted: must still not run
    queue.Drain();
    EXPECT_FALSE(once.isActive());
  }
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(cancelledRuns, 0);
}
