// A randomised run over the layout's public inputs: unbounded finite values, NaN, infinities and
// large counts. Whatever comes in, no call crashes or hangs, and every published pair is finite.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "LayoutHandler/BufferLayoutHandler.h"
#include "LayoutHandler/ManualLayoutClock.h"
#include "Layout_Impl.h"
#include "Layout_Setting_Impl.h"
#include "LogHelper/LogMessage.h"

namespace {

// Throws seeded random input at one handler for 600 frames per seed, through its layout and
// settings objects, and reads the published lists back after each frame to assert that their
// numbers are finite. Every random value comes from the single generator in Inputs, so adding,
// removing or moving one draw changes the whole rest of a run. Time comes from a manual clock,
// which keeps the machine's speed out of the result.
class Inputs {
 public:
  explicit Inputs(uint32_t seed) : random_(seed) {}

  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
  bool Chance(int percent) { return Int(0, 99) < percent; }
  // Mostly plausible pixels, sometimes anything a float can hold.
  float Coordinate() {
    // Four of the ten outcomes are extreme: NaN, an infinity, nearly the full float range, and up
    // to ten million either way. The other six stay near real pixel positions, so that enough
    // rects can be laid out.
    switch (Int(0, 9)) {
      case 0: return std::numeric_limits<float>::quiet_NaN();
      case 1: return Chance(50) ? INFINITY : -INFINITY;
      case 2: return std::uniform_real_distribution<float>(-3e38f, 3e38f)(random_);
      case 3: return std::uniform_real_distribution<float>(-1e7f, 1e7f)(random_);
      default: return std::uniform_real_distribution<float>(-100.0f, 4000.0f)(random_);
    }
  }
  // Four in five sides lie between -10 and 900, which includes small negative sizes; the rest may
  // be anything Coordinate yields.
  float Side() { return Chance(80) ? std::uniform_real_distribution<float>(-10.0f, 900.0f)(random_) : Coordinate(); }
  // Three in ten are one of the two int limits, where adding to, subtracting from or negating the
  // value could overflow.
  int AnyInt() { return Chance(30) ? (Chance(50) ? INT_MAX : INT_MIN) : Int(-100000, 100000); }
  rect Rect(int id) { return {Coordinate(), Coordinate(), Side(), Side(), id}; }
  std::vector<rect> Rects() {
    const int count = Chance(5) ? Int(500, 3000) : Int(0, 12);
    std::vector<rect> rects;
    // One rect in ten takes an id from 1 to 3 and so may repeat one already in the list; the
    // others are numbered by position.
    for (int i = 0; i < count; ++i) rects.push_back(Rect(Chance(10) ? Int(1, 3) : i + 1));
    return rects;
  }

 private:
  std::mt19937 random_;
};

// A failed ASSERT leaves only this function, so the caller has to ask HasFatalFailure itself.
void ExpectFinite(const std::vector<roi_pair>& pairs, const char* list) {
  for (const roi_pair& p : pairs) {
    const float values[] = {p.src_rect.x, p.src_rect.y, p.src_rect.width, p.src_rect.height, p.dst_rect.x,
                            p.dst_rect.y, p.dst_rect.width, p.dst_rect.height, p.scale};
    for (float v : values) ASSERT_TRUE(std::isfinite(v)) << list;
  }
}

// Asks for the count first and sizes the buffer to it. A refused count gives an empty list, and
// the pair query is skipped for it because a capacity of 0 would be refused.
std::vector<roi_pair> Pairs(Layout_Impl& layout, bool edit, int type) {
  int count = 0;
  const bool ok = edit ? layout.GetSubwindowROIPairCount(type, &count) : layout.GetROIPairCount(type, &count);
  std::vector<roi_pair> pairs(static_cast<size_t>(ok ? count : 0));
  if (!pairs.empty()) {
    if (edit) layout.GetSubwindowROIPairs(type, count, pairs.data());
    else layout.GetROIPairs(type, count, pairs.data());
  }
  return pairs;
}

class LayoutFuzz : public ::testing::TestWithParam<uint32_t> {};

TEST_P(LayoutFuzz, EveryPublishedPairStaysFinite) {
  LogMessage::LogToDebug(LS_NONE);
  ManualLayoutClock clock(1000);
  // Local to the test, so each seed starts from default settings. Both wrappers work on this one
  // handler, and the reverse order of destruction ends them before it and the clock.
  BufferLayoutHandler handler(clock);
  Layout_Impl layout(handler);
  Layout_Setting_Impl settings(handler);
  Inputs in(GetParam());
  layout.Initialize(true, 3840, 640, 1920, 1080, 1920, 320, false);
  std::vector<uint8_t> src, out;
  int laid_out = 0;  // frames that published display pairs: the run must reach the modes
  for (int frame = 0; frame < 600; ++frame) {
    SCOPED_TRACE(frame);
    // About 24 of the 600 frames change the sizes. Two in five of those changes draw them from
    // ranges that include zero, negative and huge values.
    if (in.Chance(4)) {
      const bool valid = in.Chance(60);
      layout.ReInitialize(in.Chance(50), valid ? in.Int(160, 8000) : in.AnyInt(), valid ? in.Int(90, 2000) : in.AnyInt(),
                          valid ? in.Int(160, 3840) : in.Int(-4, 60000), valid ? in.Int(90, 2160) : in.Int(-4, 4),
                          in.Int(0, 1920), in.Int(0, 480), false);
    }
    // All three lists are drawn in every frame, even when the obstacles are not used, so the 20
    // percent choice below does not decide whether they consume random numbers.
    const std::vector<rect> tracked = in.Rects(), untracked = in.Rects(), obstacles = in.Rects();
    layout.SetRects(tracked.data(), static_cast<int>(tracked.size()), untracked.data(),
                    static_cast<int>(untracked.size()));
    if (in.Chance(20)) layout.SetObstacleRects(obstacles.data(), static_cast<int>(obstacles.size()));
    layout.SetDisplayMode(in.Int(-1, 10));
    layout.SetFocusModePattern(in.Int(0, 4));
    if (in.Chance(20)) layout.SetFixedRect(in.Chance(50) ? 1 : 7, in.Rect(in.Int(1, 5)));
    if (in.Chance(20)) layout.EnableMirror(in.Chance(50));
    if (in.Chance(20)) layout.SetBasePositionSrcXOffset(in.AnyInt());
    if (in.Chance(20)) layout.SetDisplayBannerOffset(in.AnyInt());
    if (in.Chance(30)) layout.SetVADAndDOA(in.Chance(80), in.AnyInt());
    if (in.Chance(10)) layout.EnableBeamforming(in.Chance(50));
    if (in.Chance(10)) layout.EnableGridModeMerge(in.Chance(50));
    if (in.Chance(10)) layout.SetGridModeGridMaximum(in.AnyInt());
    if (in.Chance(10)) layout.SetComposeModeGridMaximum(in.AnyInt());
    if (in.Chance(10)) layout.SetPIPSmallWindowSize(in.Int(0, 4));
    // The cast turns negative values into very large ones; INT_MIN becomes 2147483648.
    if (in.Chance(10)) layout.SetFocusModeROIExtendPixel(static_cast<unsigned>(in.AnyInt()));
    if (in.Chance(10)) layout.SetAngleTolerance(in.AnyInt());
    if (in.Chance(10)) layout.SetManualRect(in.Int(-1, 5));
    if (in.Chance(10)) layout.SetDraggingRect(in.Int(-1, 5));
    if (in.Chance(10)) {
      // The array has two entries whatever count is drawn, so a count from 0 to 2 stays inside it.
      const int pins[] = {in.Int(1, 5), in.Int(1, 5)};
      layout.SetPinIds(in.Int(0, 2), pins);
    }
    if (in.Chance(10)) layout.SetNameTag(in.Int(1, 5), std::string(static_cast<size_t>(in.Int(0, 2000)), 'n').c_str(), "c", "t");
    if (in.Chance(10)) settings.SetROIGroupThreshold(in.AnyInt(), in.AnyInt());
    if (in.Chance(10)) settings.SetStableROITolerance(in.AnyInt(), in.AnyInt());
    if (in.Chance(10)) settings.SetEnlargeScaleLimit(in.Coordinate());
    if (in.Chance(10)) settings.SetMinSrcHeightScale(in.Coordinate());
    if (in.Chance(10)) settings.SetAnimationUpdateWeight(in.Coordinate());
    if (in.Chance(10)) settings.SetTransitionAnimationFrameNumber(in.AnyInt());
    if (in.Chance(10)) settings.SetGridModeAnimationSpeed(in.AnyInt());
    if (in.Chance(10)) settings.EnableGridModeAnimation(in.Chance(50));
    if (in.Chance(10)) handler.EnableStableROI(in.Chance(50));
    if (in.Chance(10)) settings.EnableNameTag(in.Chance(50));
    if (in.Chance(10)) settings.SetSpeakerClearTime(in.AnyInt());
    if (in.Chance(10)) settings.SetBeamformingHightlightLimitTime(in.AnyInt());
    // Mostly a step of 33 ms, now and then a jump of up to 100 seconds, which can carry timers
    // past their limits within a single frame.
    clock.Advance(in.Chance(5) ? in.Int(0, 100000) : 33);

    if (frame % 10 == 0) {
      // A drawn frame now and then, so the composition runs on what the layout made of it.
      src.assign(static_cast<size_t>(handler.panorama_width()) * handler.panorama_height() * 3 / 2, 90);
      // Sized from what the handler reports, since the sizes asked of ReInitialize may not be the
      // ones in force. The cast comes first so that the product is formed in size_t, not int.
      out.assign(static_cast<size_t>(handler.output_width()) * handler.output_height() * 3 / 2, 0);
      layout.DoBufferLayout(src.data(), out.data());
    } else {
      layout.DoBufferLayout_ROIPairs();
    }
    // Shows the edit view and sets every visibility bit before its pairs are built, so that the
    // edit lists checked below have a chance to be filled.
    layout.EnableSubwindowRectDisplay(true);
    layout.SetSubwindowRectVisible(~0u);
    layout.SetSrcToSubwindow_ROIPairs(handler.panorama_width(), handler.panorama_height(), handler.edit_width(),
                                      handler.edit_height());
    const std::vector<roi_pair> display = Pairs(layout, false, 1);
    if (!display.empty()) ++laid_out;
    ExpectFinite(display, "display");
    for (int type : {2, 3}) ExpectFinite(Pairs(layout, false, type), "display");
    for (int type : {1, 3}) ExpectFinite(Pairs(layout, true, type), "edit");
    if (HasFatalFailure()) return;
  }
  // Guards against a run that passes because nothing was laid out: more than a third of the frames
  // must have published display pairs.
  EXPECT_GT(laid_out, 200);
}

INSTANTIATE_TEST_SUITE_P(Seeds, LayoutFuzz, ::testing::Values(20261231u, 7u, 1234567u, 99u, 31337u, 4242u));

}  // namespace
