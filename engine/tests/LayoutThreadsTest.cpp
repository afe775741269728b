// Setters and queries from other threads while frames run on one serial thread.

#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include <filesystem>

#include <opencv2/imgcodecs.hpp>

#include "LayoutHandler/BufferLayoutHandler.h"
#include "LayoutHandler/ManualLayoutClock.h"
#include "Layout_Impl.h"

#include <gtest/gtest.h>

namespace {

TEST(LayoutThreads, SettersAndQueriesRaceFramesSafely) {
  ManualLayoutClock clock;
  BufferLayoutHandler handler(clock);
  handler.Init(true, 3840, 640, 1920, 1080, 1920, 320, false);
  // Atomic because three threads use it: this one writes it and the other two poll it.
  std::atomic<bool> stop{false};

  std::thread setter([&] {
    int i = 0;
    while (!stop) {
      // The vector lives for one pass only, so the handler may not hold on to its storage while
      // frames run.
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
      // Count and pairs come from two calls, and a frame may publish between them. Limiting the
      // count to 8 and passing it as the capacity keeps the copy inside `pairs`; the result is not
      // checked because the count may be out of date.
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
    // Emits one pair by hand on the frame thread, after the frame and before UpdateUserQueryData
    // makes it visible to queries. `frame()` is touched from this thread only.
    handler.frame().fit.LayoutRect({100, 0, 100, 100, 1}, {0, 0, 200, 200, -1}, 21, true, 2.0f, 0, -1, 0);
    handler.UpdateUserQueryData();
  }
  stop = true;
  // Both threads must be joined before the exact count is checked, or a late setter could change
  // the mode again. A std::thread destroyed while still joinable would also end the program.
  setter.join();
  reader.join();
  // The last mode set is random; one more frame in a mode that lays out nothing by itself.
  handler.SetDisplayMode(10);
  handler.DoBufferLayout_ROIPairs();
  handler.frame().fit.LayoutRect({100, 0, 100, 100, 1}, {0, 0, 200, 200, -1}, 21, true, 2.0f, 0, -1, 0);
  handler.UpdateUserQueryData();
  int count = -1;
  ASSERT_TRUE(handler.GetDisplayViewROIPairCount(1, &count));
  // Mode 10 adds no pairs, so the one from LayoutRect is the only one.
  EXPECT_EQ(count, 1);
}

// Two callers handing rects to one layout object at once: the copies it makes must not be
// shared between the calls.
TEST(LayoutThreads, ConcurrentSetRectsOnOneLayoutObject) {
  BufferLayoutHandler handler;
  handler.Init(true, 3840, 640, 1920, 1080, 1920, 320, false);
  Layout_Impl layout(handler);
  auto caller = [&](int seed) {
    std::vector<rect> rects;
    for (int i = 0; i < 20000; ++i) {
      // Sizes that keep the shared copies reallocating.
      rects.assign(static_cast<size_t>(1 + (i * seed) % 400), rect{10, 10, 100, 100, seed});
      // The same array serves as both lists, the untracked one at half length. With seed 3 the
      // sizes run 1, 4, 7 and so on and wrap within 1 to 400; a single rect gives an untracked
      // count of 0.
      layout.SetRects(rects.data(), static_cast<int>(rects.size()), rects.data(), static_cast<int>(rects.size() / 2));
    }
  };
  std::thread a(caller, 3), b(caller, 7);
  a.join();
  b.join();
  handler.DoBufferLayout_ROIPairs();
  int count = -1;
  // Which caller's rects came last is open, so only the success of the query is checked and not
  // the count.
  EXPECT_TRUE(handler.GetDisplayViewROIPairCount(1, &count));
}

// Icon loads and re-initialisation from one thread while another composes frames with the
// icons: every frame sees whole images, never ones being replaced or freed.
TEST(LayoutThreads, IconLoadsAndReInitDuringDrawnFrames) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("layout_icons_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string icon = (dir / "icon.png").string();
  const std::string logo = (dir / "logo.png").string();
  // Four channels with an alpha of 128 make the icon half transparent; the logo below has three
  // channels and no alpha. These asserts come before the thread starts, so an early return leaves
  // nothing to join.
  ASSERT_TRUE(cv::imwrite(icon, cv::Mat(120, 120, CV_8UC4, cv::Scalar(10, 200, 30, 128))));
  ASSERT_TRUE(cv::imwrite(logo, cv::Mat(200, 400, CV_8UC3, cv::Scalar(90, 40, 220))));

  constexpr int kSrcW = 1920, kSrcH = 320, kOutW = 1280, kOutH = 720, kEditW = 960, kEditH = 160;
  BufferLayoutHandler handler;
  Layout_Impl layout(handler);
  layout.Initialize(true, kSrcW, kSrcH, kOutW, kOutH, kEditW, kEditH, false);
  layout.SetDisplayMode(3);
  layout.EnableSubwindowRectDisplay(true);
  layout.SetSubwindowRectVisible(~0u);
  layout.SetSubwindowIconVisible(~0u);
  const rect people[] = {{100, 40, 120, 160, 1}, {900, 50, 140, 170, 2}, {1500, 30, 100, 150, 3}};
  layout.SetRects(people, 3, nullptr, 0);
  layout.SetPinIds(1, &people[0].id);
  layout.SetNameTag(2, "Someone", "Company", "Title");

  // One and a half bytes per pixel, as in 4:2:0 YUV: 1920 x 320 gives 921600. The cast comes first
  // so the product is computed as size_t.
  std::vector<uint8_t> src(static_cast<size_t>(kSrcW) * kSrcH * 3 / 2, 100);
  std::vector<uint8_t> out(static_cast<size_t>(kOutW) * kOutH * 3 / 2);
  std::vector<uint8_t> edit(static_cast<size_t>(kEditW) * kEditH * 3 / 2);
  std::atomic<bool> stop{false};
  std::thread loader([&] {
    for (int i = 0; !stop.load(); ++i) {
      layout.SetPinIcon(icon.c_str());
      layout.SetVoiceIndicatorIcon(icon.c_str());
      layout.SetIgnoreIcon(icon.c_str());
      layout.SetAnchorPointSymbol(icon.c_str());
      layout.SetNameTagBackground(icon.c_str(), i % 3);
      layout.SetDefaultLogo(logo.c_str());
      // Runs on every fourth pass, and with the same sizes, because the frame thread keeps using
      // buffers allocated once for them.
      if (i % 4 == 3) layout.ReInitialize(true, kSrcW, kSrcH, kOutW, kOutH, kEditW, kEditH, false);
    }
  });
  for (int frame = 0; frame < 300; ++frame) {
    // Switches between modes 3 and 0 so that loads meet frames of two different layouts.
    layout.SetDisplayMode(frame % 2 == 0 ? 3 : 0);
    layout.DoBufferLayout(src.data(), out.data());
    layout.SetSrcToSubwindow(src.data(), kSrcW, kSrcH, edit.data(), kEditW, kEditH);
  }
  stop.store(true);
  // The loader reads the image files, so it has to finish before the folder is removed.
  loader.join();
  std::filesystem::remove_all(dir);
  int count = -1;
  EXPECT_TRUE(layout.GetROIPairCount(1, &count));
  EXPECT_GT(count, 0);
}

}  // namespace
