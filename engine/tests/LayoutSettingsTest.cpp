// Layout settings: geometry from Initialize, clamps, the banner band and the one-shot ids.

#include <climits>
#include <cmath>
#include <functional>
#include <limits>

#include "LayoutTestSupport.h"

namespace {

TEST_F(LayoutHandlerTest, InitializeDerivesScalesEvenGapAndBand) {
  handler_.Init(false, 1920, 1080, 1280, 720, 960, 540, false);
  EXPECT_TRUE(handler_.initialized());
  // The scales are view width over source width: 1280 / 1920 for the output and 960 / 1920 = 0.5
  // for the edit view.
  EXPECT_FLOAT_EQ(handler_.output_scale(), 1280.0f / 1920.0f);
  EXPECT_FLOAT_EQ(handler_.edit_scale(), 0.5f);
  EXPECT_FLOAT_EQ(handler_.vertical_output_factor(), 1.0f);
  EXPECT_EQ(handler_.cell_gap(), 14);  // int(13.33) = 13, made even
  ExpectRect(handler_.UserSettings().banner_band, 0, 0, 1920, 320, -1);
  EXPECT_TRUE(sink_.Contains("Inital relayout buffer w = 1280, h = 720.\n"));
  EXPECT_EQ(handler_.scaler_max_src_rows(), 1080);
  EXPECT_EQ(handler_.scaler_maxima().x, 1280);
  // 1280 is already a multiple of 16, so the pitch equals the width here; the last Init below
  // shows the rounding.
  EXPECT_EQ(handler_.scaler().pitch(), 1280);

  // The scaler tables only grow.
  handler_.Init(false, 1920, 540, 640, 360, 960, 540, false);
  // The second Init asks for 540 source rows and a 640 x 360 output, yet the maxima stay at 1080
  // and 720 from the first.
  EXPECT_EQ(handler_.scaler_max_src_rows(), 1080);
  EXPECT_EQ(handler_.scaler_maxima().y, 720);
  handler_.Init(false, 1920, 540, 1300, 360, 960, 540, false);
  EXPECT_EQ(handler_.scaler().pitch(), 1312);  // 1300 rounded up to 16
}

TEST_F(LayoutHandlerTest, InitializeRefusesSizesItCannotLayOut) {
  struct Sizes {
    int src_w, src_h, out_w, out_h, edit_w, edit_h;
  };
  // Covers a zero source width, an empty output, an output that is too small, a source that is too
  // wide, a negative edit width and an output that is too wide.
  for (const Sizes s : {Sizes{0, 640, 1920, 1080, 960, 160}, Sizes{3840, 640, 0, 0, 960, 160},
                        Sizes{3840, 640, 2, 2, 960, 160}, Sizes{60000, 640, 1920, 1080, 960, 160},
                        Sizes{3840, 640, 1920, 1080, -1, 160}, Sizes{3840, 640, 100000, 1080, 960, 160}}) {
    SCOPED_TRACE(testing::Message() << s.src_w << " " << s.out_w << " x " << s.out_h);
    handler_.Init(true, s.src_w, s.src_h, s.out_w, s.out_h, s.edit_w, s.edit_h, false);
    EXPECT_FALSE(handler_.initialized());
    // All six attempts hit the same handler, so a refused Init that stored even part of its sizes
    // would show up here.
    EXPECT_EQ(handler_.panorama_width(), 3840);  // construction default kept
  }
  // One log line per refusal. The Init that follows must succeed: edit sizes of 0 are accepted,
  // whereas -1 was refused above.
  EXPECT_EQ(CountLines("Invalid size"), 6);
  handler_.Init(true, 3840, 640, 160, 90, 0, 0, false);  // the smallest output; no edit view
  EXPECT_TRUE(handler_.initialized());
}

TEST_F(LayoutHandlerTest, NameTagTextIsBoundedAtACharacterBoundary) {
  InitPanorama360();
  std::string name(100000, 'a');
  // The lead byte is the last one that fits and its continuation byte falls just outside. Cutting
  // at the plain limit would leave half a character, so the name must end one byte earlier.
  name[BufferLayoutHandler::kMaxNameTagBytes - 1] = '\xc3';  // a two-byte character across the cut
  name[BufferLayoutHandler::kMaxNameTagBytes] = '\xa9';
  handler_.AddNameTag(4, name, std::string(5000, 'c'), "t");
  // The tag lines are read after a frame has run, so the frame has to come before the checks.
  handler_.DoBufferLayout_ROIPairs();
  EXPECT_EQ(handler_.name_lines().at(4).at(0), std::string(BufferLayoutHandler::kMaxNameTagBytes - 1, 'a'));
  // Plain ASCII has no character to split, so this text fills the limit exactly.
  EXPECT_EQ(handler_.company_title().at(4).at(0).size(), BufferLayoutHandler::kMaxNameTagBytes);
}

TEST_F(LayoutHandlerTest, BannerBandOfA180DegreeCamera) {
  struct Case {
    int height, offset;
    float band_y, band_h;
    int stored_offset;
  };
  // The band is 320 rows high, so the largest offset is the frame height less 320. For 1080 rows
  // that is 760: 900 is pulled back to 760, -5 is raised to 0 and 300 stays.
  const Case cases[] = {
      {200, 0, 0, 200, 0},       // band taller than the frame: the whole frame
      {1080, 900, 760, 320, 760},  // pulled back inside the frame
      {1080, -5, 0, 320, 0},
      {1080, 300, 300, 320, 300},
      {1080, INT_MAX, 760, 320, 760},  // no overflow on the way
      {1080, INT_MIN, 0, 320, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    handler_.Init(false, 1920, c.height, 1280, 720, 960, 540, false);
    // Must follow Init, because the limit on the offset depends on the frame height just set.
    handler_.SetSrcYOffset(c.offset);
    const LayoutSettings s = handler_.UserSettings();
    ExpectRect(s.banner_band, 0, c.band_y, 1920, c.band_h, -1);
    // For a frame lower than the band only the band itself is checked, not the offset that is
    // stored.
    if (c.height >= 320) { EXPECT_EQ(s.src_y_offset, c.stored_offset); }
    EXPECT_EQ(handler_.GetDiplayBannerHeight(), static_cast<int>(c.band_h));
  }
}

TEST_F(LayoutHandlerTest, BannerOfA360PanoramaIsTheWholeFrame) {
  InitPanorama360();
  handler_.SetSrcYOffset(100);
  // Neither the 320-row band nor the offset of 100 applies to a panorama: all 640 rows count.
  EXPECT_EQ(handler_.GetDiplayBannerHeight(), 640);
}

TEST_F(LayoutHandlerTest, SettersClampAsDocumented) {
  struct Case {
    const char* name;
    std::function<void(BufferLayoutHandler&)> set;
    std::function<double(const LayoutSettings&)> get;
    double expected;
  };
  // Two policies are covered. Limits and speeds out of range move to the nearest bound, such as a
  // tolerance of 75 to 60, while values useless as a scale or weight, such as NaN, infinity or a
  // scale of 0, leave the setting as it was. NaN needs its own test because it compares false with
  // both bounds and would slip through a plain clamp.
  const Case cases[] = {
      {"tolerance 75", [](auto& h) { h.SetAngleTolerance(75); }, [](auto& s) { return s.angle_tolerance; }, 60},
      {"tolerance -1", [](auto& h) { h.SetAngleTolerance(-1); }, [](auto& s) { return s.angle_tolerance; }, 0},
      {"grid max 0", [](auto& h) { h.SetGridModeGridMaximum(0); }, [](auto& s) { return s.grid_maximum; }, 1},
      {"grid max 10", [](auto& h) { h.SetGridModeGridMaximum(10); }, [](auto& s) { return s.grid_maximum; }, 9},
      {"compose max 12", [](auto& h) { h.SetComposeModeGridMaximum(12); },
       [](auto& s) { return s.compose_maximum; }, 8},
      {"compose max 0", [](auto& h) { h.SetComposeModeGridMaximum(0); },
       [](auto& s) { return s.compose_maximum; }, 1},
      {"weight 0", [](auto& h) { h.SetAnimationUpdateWeight(0.0f); }, [](auto& s) { return s.update_weight; },
       0.01f},
      {"weight 2", [](auto& h) { h.SetAnimationUpdateWeight(2.0f); }, [](auto& s) { return s.update_weight; }, 1},
      {"weight NaN keeps", [](auto& h) { h.SetAnimationUpdateWeight(std::nanf("")); },
       [](auto& s) { return s.update_weight; }, 0.2f},
      {"transition -3", [](auto& h) { h.SetTransitionAnimationFrameNumber(-3); },
       [](auto& s) { return s.transition_frames; }, 1},
      {"grid animation 0", [](auto& h) { h.SetGridModeAnimationSpeed(0); },
       [](auto& s) { return s.grid_animation_speed; }, 1},
      {"enlarge 0 keeps", [](auto& h) { h.SetEnlargeScaleLimit(0.0f); },
       [](auto& s) { return s.enlarge_scale_limit; }, 4.0},
      {"enlarge -2 keeps", [](auto& h) { h.SetEnlargeScaleLimit(-2.0f); },
       [](auto& s) { return s.enlarge_scale_limit; }, 4.0},
      {"enlarge inf keeps", [](auto& h) { h.SetEnlargeScaleLimit(std::numeric_limits<float>::infinity()); },
       [](auto& s) { return s.enlarge_scale_limit; }, 4.0},
      {"enlarge 1.5", [](auto& h) { h.SetEnlargeScaleLimit(1.5f); }, [](auto& s) { return s.enlarge_scale_limit; },
       1.5},
      {"min height 0 keeps", [](auto& h) { h.SetMinSrcHeightScale(0.0f); },
       [](auto& s) { return s.min_src_height_scale; }, 1.0},
      {"extend", [](auto& h) { h.SetFocusModeROIExtendPixel(7u); }, [](auto& s) { return s.focus_extend; }, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh handler per case, so the rows named "keeps" compare with the construction default
    // and not with what an earlier row stored.
    BufferLayoutHandler handler(clock_);
    c.set(handler);
    // Compared as floats because the getters widen to double, and a value such as 0.01f is not the
    // double 0.01.
    EXPECT_FLOAT_EQ(static_cast<float>(c.get(handler.UserSettings())), static_cast<float>(c.expected));
  }
}

TEST_F(LayoutHandlerTest, VoiceAngleRangeDependsOnTheCamera) {
  handler_.Init(false, 1920, 1080, 1280, 720, 960, 540, false);
  handler_.AddVoiceAngle(true, 120);
  // INT_MAX stands for no voice angle. For this camera 120 is out of range and is dropped rather
  // than clamped, while -90 below is kept.
  EXPECT_EQ(handler_.UserSettings().voice_angle, INT_MAX);
  handler_.AddVoiceAngle(true, -90);
  EXPECT_EQ(handler_.UserSettings().voice_angle, -90);
  // Without voice the angle is cleared, even though 10 would be in range.
  handler_.AddVoiceAngle(false, 10);
  EXPECT_EQ(handler_.UserSettings().voice_angle, INT_MAX);
  InitPanorama360();
  // A 360-degree camera wraps angles into the range above -180 up to and including 180: -200 + 360
  // = 160, 540 - 360 = 180, and -180 becomes 180. INT_MIN leaves a remainder of -128 modulo 360
  // and must get there without being negated, which would overflow.
  for (auto [in, stored] : {std::pair{120, 120}, {180, 180}, {-180, 180}, {-200, 160}, {540, 180}, {-179, -179},
                            {INT_MIN, -128}}) {
    handler_.AddVoiceAngle(true, in);
    EXPECT_EQ(handler_.UserSettings().voice_angle, stored) << in;
  }
}

TEST_F(LayoutHandlerTest, BaseOffsetIsMirroredAtCallTimeAndReducedAtSnapshot) {
  InitPanorama360();
  handler_.EnableMirror(true);
  handler_.SetBasePositionSrcXOffset(100);
  handler_.EnableMirror(false);
  // Mirrored when it was set: 3840 - 100 = 3740. Turning the mirror off afterwards does not
  // convert the stored value back.
  EXPECT_EQ(handler_.UserSettings().base_x_offset, 3740);

  // The frame reduces the offset modulo the panorama width: 3890 becomes 50, and -50 below becomes
  // 3790. A plain % would leave -50 negative.
  handler_.SetBasePositionSrcXOffset(3840 + 50);
  handler_.DoBufferLayout_ROIPairs();
  EXPECT_EQ(handler_.render_config().base_x, 50);
  handler_.SetBasePositionSrcXOffset(-50);
  handler_.DoBufferLayout_ROIPairs();
  EXPECT_EQ(handler_.render_config().base_x, 3790);  // every mode gets a source x inside the panorama
  handler_.EnableMirror(true);
  handler_.SetBasePositionSrcXOffset(INT_MIN);  // mirrored: 3840 - INT_MIN must not overflow
  handler_.DoBufferLayout_ROIPairs();
  // Only the range is checked here, as the point is that the extreme input still ends up inside
  // the panorama.
  EXPECT_GE(handler_.render_config().base_x, 0);
  EXPECT_LT(handler_.render_config().base_x, 3840);
}

TEST_F(LayoutHandlerTest, FixedRectsOnlyForFocusAndPictureInPicture) {
  // Mode 3 has no fixed rect, so the call must leave both flags unset; modes 1 and 7 below each
  // fill their own.
  handler_.SetFixedRect(3, {1, 2, 3, 4, 5});
  LayoutSettings s = handler_.UserSettings();
  EXPECT_FALSE(s.has_focus_fixed_rect);
  EXPECT_FALSE(s.has_pip_fixed_rect);
  handler_.SetFixedRect(1, {1, 2, 3, 4, 5});
  handler_.SetFixedRect(7, {6, 7, 8, 9, 10});
  // UserSettings is read again because `s` is a copy from before the two calls.
  s = handler_.UserSettings();
  ASSERT_TRUE(s.has_focus_fixed_rect && s.has_pip_fixed_rect);
  ExpectRect(s.focus_fixed_rect, 1, 2, 3, 4, 5);
  ExpectRect(s.pip_fixed_rect, 6, 7, 8, 9, 10);
}

TEST_F(LayoutHandlerTest, RectColorsOnlyForKnownTypes) {
  // Type 13 maps to the ignore slot, while 5 maps to none. Its 9s must not land in another slot,
  // so the normal and speaking colours are checked for their defaults.
  handler_.SetRectColor(13, {1, 2, 3});
  handler_.SetRectColor(5, {9, 9, 9});
  const LayoutSettings s = handler_.UserSettings();
  EXPECT_EQ(s.Color(RectColorSlot::kIgnore).x, 1);
  EXPECT_EQ(s.Color(RectColorSlot::kIgnore).z, 3);
  EXPECT_EQ(s.Color(RectColorSlot::kNormal).x, 149);
  EXPECT_EQ(s.Color(RectColorSlot::kSpeaking).y, 32);
}

TEST_F(LayoutHandlerTest, OneShotIdsLastOneFrame) {
  InitPanorama360();
  handler_.SetDraggingRect(7);
  handler_.SetManualRect(8);
  handler_.SetMouseHoverRect(9);
  handler_.DoBufferLayout_ROIPairs();
  EXPECT_EQ(handler_.render_config().dragging_id, 7);
  EXPECT_EQ(handler_.render_config().manual_id, 8);
  EXPECT_EQ(handler_.render_config().hover_id, 9);
  // The first frame used up the ids, so the second sees -1. A caller that drags or hovers over
  // several frames has to set the id again before each one.
  handler_.DoBufferLayout_ROIPairs();
  EXPECT_EQ(handler_.render_config().dragging_id, -1);
  EXPECT_EQ(handler_.render_config().manual_id, -1);
  EXPECT_EQ(handler_.render_config().hover_id, -1);
}

TEST_F(LayoutHandlerTest, SettingsReachTheFrameOnlyAtItsSnapshot) {
  InitPanorama360();
  handler_.SetDisplayMode(7);
  EXPECT_EQ(handler_.GetDisplayMode(), 7);
  // The setter changes the user settings at once, but the frame's own configuration still holds
  // mode 0 until the next frame takes its snapshot.
  EXPECT_EQ(handler_.render_config().display_mode, 0);
  handler_.SetPIPSmallWindowSize(3);
  handler_.SetGridModeGridMaximum(2);
  const rect three[3] = {{0, 0, 10, 10, 1}, {20, 0, 10, 10, 2}, {40, 0, 10, 10, 3}};
  handler_.SetRects({three, three + 3}, {});
  handler_.DoBufferLayout_ROIPairs();
  const RenderConfig& c = handler_.render_config();
  EXPECT_EQ(c.display_mode, 7);
  EXPECT_FLOAT_EQ(c.pip_factor, 0.4f);
  // Three rects are limited to the grid maximum of 2. With no rects at the end of this test the
  // count is 1 and not 0.
  EXPECT_EQ(c.grid_cell_count, 2);
  EXPECT_EQ(c.seam_join_distance, 192);
  handler_.SetPIPSmallWindowSize(2);
  handler_.DoBufferLayout_ROIPairs();
  EXPECT_FLOAT_EQ(handler_.render_config().pip_factor, 0.3f);
  handler_.SetPIPSmallWindowSize(5);
  handler_.SetRects({}, {});
  handler_.DoBufferLayout_ROIPairs();
  EXPECT_FLOAT_EQ(handler_.render_config().pip_factor, 0.2f);
  EXPECT_EQ(handler_.render_config().grid_cell_count, 1);
}

TEST_F(LayoutHandlerTest, BannerDragIconRectQuery) {
  rect r;
  EXPECT_FALSE(handler_.GetBannerDragIconRect(nullptr, 2));
  EXPECT_TRUE(sink_.Contains("[Banner Drag Icon] Null pointer.\n"));
  // Taken after the null query so that its log line is not counted. The second query must fail
  // without logging anything.
  const size_t lines = sink_.Lines().size();
  EXPECT_FALSE(handler_.GetBannerDragIconRect(&r, 3));
  EXPECT_EQ(sink_.Lines().size(), lines);
}

TEST_F(LayoutHandlerTest, ManualPanCentreKeepsAWrappedCopy) {
  InitPanorama360();
  handler_.SetManualPanCenter(-40);
  EXPECT_EQ(handler_.GetManualPanCenter(), -40);
  // The getter returns the centre as it was set, while the wrapped copy lies inside the panorama:
  // 3840 - 40 = 3800.
  EXPECT_EQ(handler_.UserSettings().manual_pan_center_wrapped, 3800);
  EXPECT_EQ(handler_.GetManualPanWidthHeight().x, 3840);
  EXPECT_TRUE(handler_.SetTarrowCameraFOV(1, 2, 3, 4, 5));
  EXPECT_TRUE(handler_.SetVerticalFOVShiftValue(3));
}

}  // namespace
