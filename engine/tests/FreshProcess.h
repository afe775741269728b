#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

// Runs `body` in a child process, so that it starts from the library's load-time state (the
// one-time log set-up not yet done); the test fails when any expectation inside fails. The child
// is a new run of the test binary, not a fork, so earlier tests of the same run leave no trace.
template <class Body>
void InFreshProcess(Body body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        body();
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}
