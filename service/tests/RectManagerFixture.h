#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "RectManager.h"
#include "RegionIdCounter.h"

// A 3840 x 1080 panorama with its own id counter, so tests see predictable ids.
class RectManagerTest : public ::testing::Test {
 protected:
  static constexpr int W = 3840;
  static constexpr int H = 1080;

  void SetUp() override { ASSERT_TRUE(rm.SetVideoInfo(W, H, true)); }

  static rect R(float x, float y, float w, float h, int id = -1) { return rect{x, y, w, h, id}; }

  std::vector<Extended_Rect> Regions() { return rm.GetRegions(); }
  std::vector<int> Ids() {
    std::vector<int> ids;
    for (const Extended_Rect& r : rm.GetRegions()) ids.push_back(r.id());
    return ids;
  }
  // Adds a manual region at a display rectangle and answers its id.
  int AddManual(rect display) {
    EXPECT_TRUE(rm.AddManualRect(display));
    bool has_new = false;
    int id = -1;
    rm.GetLatestManulRectId(has_new, id);
    EXPECT_TRUE(has_new);
    return id;
  }

  RegionIdCounter ids{1000};  // manual ids start at 1001; detections bring their own
  RectManager rm{ids};
};

inline void ExpectRect(const rect& r, float x, float y, float w, float h) {
  EXPECT_FLOAT_EQ(r.x, x);
  EXPECT_FLOAT_EQ(r.y, y);
  EXPECT_FLOAT_EQ(r.width, w);
  EXPECT_FLOAT_EQ(r.height, h);
}
