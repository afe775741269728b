#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CapturingLogSink.h"
#include "LayoutHandler/BufferLayoutHandler.h"
#include "LayoutHandler/ManualLayoutClock.h"
#include "LogHelper/LogMessage.h"

// A display mode that lays out nothing, for tests that emit pairs by hand.
inline constexpr int kModeWithoutLayout = 10;

// A fresh handler on a manual clock, with every log line captured.
class LayoutHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override { LogMessage::AddLogSink(&sink_); }
  void TearDown() override { LogMessage::AddLogSink(nullptr); }

  // 360-degree 3840 x 640 panorama into 1920 x 1080, edit view 1920 x 320.
  void InitPanorama360() { handler_.Init(true, 3840, 640, 1920, 1080, 1920, 320, false); }

  std::vector<roi_pair> DisplayPairs(int type) {
    int count = -1;
    EXPECT_TRUE(handler_.GetDisplayViewROIPairCount(type, &count));
    std::vector<roi_pair> pairs(static_cast<size_t>(count));
    if (count > 0) { EXPECT_TRUE(handler_.GetDisplayViewROIPairs(type, count, pairs.data())); }
    return pairs;
  }

  int CountLines(const std::string& needle) const {
    int n = 0;
    for (const auto& [line, severity] : sink_.Lines())
      if (line.find(needle) != std::string::npos) ++n;
    return n;
  }

  ManualLayoutClock clock_{100000};
  BufferLayoutHandler handler_{clock_};
  CapturingLogSink sink_;
};

inline void ExpectRect(const rect& r, float x, float y, float w, float h, int id) {
  EXPECT_FLOAT_EQ(r.x, x);
  EXPECT_FLOAT_EQ(r.y, y);
  EXPECT_FLOAT_EQ(r.width, w);
  EXPECT_FLOAT_EQ(r.height, h);
  EXPECT_EQ(r.id, id);
}
