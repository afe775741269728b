/*
 * Drives a run loop by hand and then one on a real thread, checking timer order, cancelling,
 * stopping and errors in work. The manual tests move a ManualClock forward by set amounts, so the
 * times are exact and nothing waits. The thread tests run on real time and use promises to learn
 * when work has run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <vector>

#include "dispatch/ManualClock.h"
#include "dispatch/SteadyClock.h"
#include "hid/HidThread.h"
#include "hid/ManualRunLoop.h"

namespace {

using namespace std::chrono_literals;

TEST(ManualRunLoop, TimersFireAtTheirOwnTimesInOrder) {
  ManualClock clock;
  ManualRunLoop loop(clock);
  std::vector<std::string> log;
  // The clock counts microseconds, so dividing by 1000 gives milliseconds: 1500ms is held as
  // 1500000 and logged as 1500.
  const auto at = [&] { return std::to_string(clock.Now().count() / 1000); };
  loop.Schedule(1000ms, 1000ms, [&] { log.push_back("tick@" + at()); });
  // A repeat interval of zero means once. Work posted from the callback runs before the clock
  // moves on to 2000.
  loop.Schedule(1500ms, 0ms, [&] {
    log.push_back("once@" + at());
    loop.Post([&] { log.push_back("posted@" + at()); });
  });
  loop.AdvanceBy(3000ms);
  EXPECT_EQ(log, (std::vector<std::string>{"tick@1000", "once@1500", "posted@1500", "tick@2000", "tick@3000"}));
  EXPECT_EQ(clock.Now(), 3000ms);
}

TEST(ManualRunLoop, CancelledTimerNeverFiresEvenWhenDue) {
  ManualClock clock;
  ManualRunLoop loop(clock);
  int fired = 0;
  // Declared before both timers because the first callback captures it by reference and reads the
  // id that is assigned afterwards.
  HidRunLoop::TimerId second = 0;
  loop.Schedule(1000ms, 0ms, [&] { loop.Cancel(second); });
  second = loop.Schedule(1000ms, 1000ms, [&] { ++fired; });
  loop.AdvanceBy(5000ms);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(loop.ActiveTimers(), 0u);
  loop.Stop();
  loop.Post([&] { ++fired; });
  // Work posted after Stop is not run, so the count is zero.
  EXPECT_EQ(loop.RunUntilIdle(), 0u);
}

TEST(HidThread, RunsPostedWorkAndTimersOnItsOwnThreadAndStopJoins) {
  SteadyClock clock;
  HidThread thread("test.hid", clock);
  std::promise<std::thread::id> ran;
  thread.Post([&] { ran.set_value(std::this_thread::get_id()); });
  EXPECT_NE(ran.get_future().get(), std::this_thread::get_id());

  std::promise<void> ticked;
  std::atomic<int> ticks{0};
  std::atomic<HidRunLoop::TimerId> timer{0};
  timer = thread.Schedule(1ms, 1ms, [&] {
    if (++ticks == 3) {
      thread.Cancel(timer);
      ticked.set_value();
    }
  });
  ticked.get_future().get();
  EXPECT_FALSE(thread.IsCurrent());
  thread.Stop();
  const int after = ticks.load();
  thread.Post([&] { ++ticks; });
  EXPECT_EQ(ticks.load(), after);
  EXPECT_GE(after, 3);
}

TEST(HidThread, ExceptionInWorkDoesNotEndTheLoop) {
  SteadyClock clock;
  HidThread thread("test.hid", clock);
  thread.Post([] { throw std::runtime_error("boom"); });
  std::promise<void> after;
  thread.Post([&] { after.set_value(); });
  // The time limit turns a loop that died into a failed check instead of a test that hangs.
  EXPECT_EQ(after.get_future().wait_for(10s), std::future_status::ready);
}

}  // namespace
