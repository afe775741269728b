/*
 * Checks that the manual clock adds up its steps and ignores a negative one, and that the steady
 * clock never runs backwards.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "dispatch/ManualClock.h"
#include "dispatch/SteadyClock.h"

using std::chrono::microseconds;
using std::chrono::milliseconds;

TEST(ClockTest, ManualClockMovesOnlyForwardAndOnlyWhenTold) {
  ManualClock clock(milliseconds{5});
  EXPECT_EQ(clock.Now(), milliseconds{5});
  clock.Advance(milliseconds{1000});
  EXPECT_EQ(clock.Now(), milliseconds{1005});
  clock.Advance(microseconds{-1});
  EXPECT_EQ(clock.Now(), milliseconds{1005});
}

TEST(ClockTest, SteadyClockNeverGoesBackwards) {
  SteadyClock clock;
  microseconds previous = clock.Now();
  for (int i = 0; i < 1000; ++i) {
    microseconds now = clock.Now();
    // Equal readings are allowed, since two calls can fall within the same microsecond.
    EXPECT_GE(now, previous);
    previous = now;
  }
}
