// Setters and queries from other threads while frames run on one serial thread.

#include <atomic>
#include <thread>
#include <vector>

#include "LayoutHandler/BufferLayoutHandler.h"
#include "LayoutHandler/ManualLayoutClock.h"

#include <gtest/gtest.h>

namespace {

TEST(LayoutThreads, SettersAndQueriesRaceFramesSafely) {
  ManualLayoutClock clock;
  BufferLayoutHandler handler(clock);
  handler.Init(true, 3840, 640, 1920, 1080, 1920, 320, false);
  std::atomic<bool> stop{false};

  std::thread setter([&] {
    int i = 0;
    while (!stop) {
      const std::vector<rect> rects{{static_cast<float>(i % 3000), 10, 100, 200, 1 + i % 5}};
      handler.SetRects(rects, {});
      handler.SetDisplayMode(i % 10);
      handler.SetFocusModePattern(1 + i % 3);
      handler.EnableBeamforming(i % 2 == 0);
      handler.EnableMirror(i % 3 == 0);
      handler.SetRectColor(2, {i % 255, 1, 2});
      handler.AddNameTag(i % 7, "a\nb", "c", "d");
      handler.SetDraggingRect(i % 4);
      handler.SetBasePositionSrcXOffset(i);
      ++i;
    }
  });
  std::thread reader([&] {
    std::vector<roi_pair> pairs(8);
    while (!stop) {
      int count = 0;
      if (handler.GetDisplayViewROIPairCount(1, &count) && count > 0 && count <= 8)
        handler.GetDisplayViewROIPairs(1, count, pairs.data());
      int id = 0;
      handler.GetDataInt(0, &id);
      (void)handler.GetDisplayMode();
    }
  });
  for (int frame = 0; frame < 2000; ++frame) {
    clock.Advance(33);
    handler.DoBufferLayout_ROIPairs();
    handler.LayoutRect({100, 0, 100, 100, 1}, {0, 0, 200, 200, -1}, 21, true, 2.0f, 0, -1, 0);
    handler.UpdateUserQueryData();
  }
  stop = true;
  setter.join();
  reader.join();
  // The last mode set is random; one more frame in a mode that lays out nothing by itself.
  handler.SetDisplayMode(10);
  handler.DoBufferLayout_ROIPairs();
  handler.LayoutRect({100, 0, 100, 100, 1}, {0, 0, 200, 200, -1}, 21, true, 2.0f, 0, -1, 0);
  handler.UpdateUserQueryData();
  int count = -1;
  ASSERT_TRUE(handler.GetDisplayViewROIPairCount(1, &count));
  EXPECT_EQ(count, 1);
}

}  // namespace
