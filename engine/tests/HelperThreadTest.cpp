// The second thread that splits a job: a task given to it runs once, or, taken back before it
// began, never; the owner never goes on while it runs.
#include <gtest/gtest.h>

#include <array>
#include <atomic>

#include "ObjectTracker/Imp/HelperThread.h"

namespace {

TEST(HelperThread, ATaskRunsOnceOrIsTakenBackUnrun) {
  constexpr int kTasks = 500;
  std::array<std::atomic<int>, kTasks> runs{};
  std::array<bool, kTasks> withdrawn{};
  const auto task = [](void* context) { static_cast<std::atomic<int>*>(context)->fetch_add(1); };
  {
    HelperThread helper;
    for (int n = 0; n < kTasks; ++n) {
      ASSERT_TRUE(helper.Start(task, &runs[n]));
      if (n % 2 == 0) {
        helper.Wait();
      } else {
        withdrawn[n] = helper.WithdrawOrWait();
      }
      // Whichever way, the task is over: it ran to its end or never began.
      EXPECT_EQ(runs[n].load(), withdrawn[n] ? 0 : 1) << n;
    }
  }
  // Joined: a task taken back did not run later either.
  for (int n = 0; n < kTasks; ++n) EXPECT_EQ(runs[n].load(), withdrawn[n] ? 0 : 1) << n;
}

}  // namespace
