// Once the pool has its frames, taking a camera frame allocates nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include <opencv2/core.hpp>

#include "FrameManager/FrameManager.h"
#include "Nv12Fixture.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// Counts every allocation made through operator new in this program; the replacement pair
// lives on malloc and free, which GCC cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(FrameManagerAllocation, WarmPoolTakesFramesWithoutAllocating) {
  cv::setNumThreads(1);  // OpenCV's worker pool hands out tasks through the heap
  Nv12Image frame = Nv12Fixture(4992, 1248);
  ASSERT_FALSE(frame.data.empty());
  FrameManager pool;
  ASSERT_TRUE(pool.Run(4992, 1248, true, 0));
  auto cycle = [&](int n) {
    const int id = pool.AddFrame(frame.data.data(), 4992, 1248, n % 2 == 0, n % 3 == 0);
    pool.ObtainFrame(id);
    const auto held = pool.GetFrame(id);
    pool.ReleaseFrame(held);
    pool.ReleaseFrame(id);
  };
  const long at_start = g_allocations.load();
  for (int n = 0; n < 6; ++n) cycle(n);
  const long before = g_allocations.load();
  EXPECT_GT(before, at_start);  // the first frame was created, and counted
  for (int n = 0; n < 30; ++n) cycle(n);
  EXPECT_EQ(g_allocations.load() - before, 0);
  EXPECT_EQ(pool.pool_size(), 1u);
}

}  // namespace
