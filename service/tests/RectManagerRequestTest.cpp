#include "RectManagerFixture.h"

namespace {
rect Det(float x, int id) { return rect{x, 200, 300, 300, id}; }
}  // namespace

TEST_F(RectManagerTest, ASecondRequestOfAKindReplacesThePendingOne) {
  const int a = AddManual(R(100, 100, 400, 400));
  const int b = AddManual(R(1000, 100, 400, 400));
  const int c = AddManual(R(2000, 100, 400, 400));
  rm.RemoveRect(true, a);
  rm.RemoveRect(false, b);
  EXPECT_FALSE(rm.ValidateTrackedRect());  // a removal is not a change
  EXPECT_EQ(Ids(), (std::vector<int>{a, c}));
  rm.RemoveRect(true, 4242);  // nothing has it
  rm.ValidateTrackedRect();
  EXPECT_EQ(Ids(), (std::vector<int>{a, c}));
}

TEST_F(RectManagerTest, RequestsApplyInTheirFixedOrder) {
  const int a = AddManual(R(100, 100, 400, 400));
  rm.UntrackAllRects();
  rm.ChangeRectTracked(true, a);  // posted later, applied first: untrack-all wins
  EXPECT_TRUE(rm.ValidateTrackedRect());
  EXPECT_FALSE(Regions()[0].is_tracked);

  rm.TrackAllRects();
  rm.ClearAllRects();  // clearing comes before tracking all
  EXPECT_TRUE(rm.ValidateTrackedRect());
  EXPECT_TRUE(Regions().empty());
}

TEST_F(RectManagerTest, WhichRequestsCountAsAChange) {
  struct Case {
    const char* what;
    void (*post)(RectManager&, int id);
    bool changed;
  };
  const Case cases[] = {
      {"toggle", [](RectManager& m, int id) { m.ChangeRectTracked(true, id); }, true},
      {"track all", [](RectManager& m, int) { m.TrackAllRects(); }, true},
      {"untrack all", [](RectManager& m, int) { m.UntrackAllRects(); }, true},
      {"clear all", [](RectManager& m, int) { m.ClearAllRects(); }, true},
      {"track detected, none", [](RectManager& m, int) { m.EnableAutoDetectTracking(); }, false},
      {"untrack detected, none", [](RectManager& m, int) { m.DisableAutoDetectTracking(); }, false},
      {"pin", [](RectManager& m, int id) { m.PinRect(id); }, false},
      {"remove", [](RectManager& m, int id) { m.RemoveRect(true, id); }, false},
  };
  for (const Case& c : cases) {
    RectManager fresh(ids);
    fresh.SetVideoInfo(W, H, true);
    ASSERT_TRUE(fresh.AddManualRect(R(100, 100, 400, 400)));
    bool has_new = false;
    int id = -1;
    fresh.GetLatestManulRectId(has_new, id);
    c.post(fresh, id);
    EXPECT_EQ(fresh.ValidateTrackedRect(), c.changed) << c.what;
    EXPECT_FALSE(fresh.ValidateTrackedRect()) << c.what << ": applied once";
  }
}

TEST_F(RectManagerTest, ToggleForAnUnknownIdWritesItsLineAndChangesNothing) {
  AddManual(R(100, 100, 400, 400));
  rm.ChangeRectTracked(true, 4242);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(rm.ValidateTrackedRect());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "_change_rect_actually id 4242 not found.\n");
}

TEST_F(RectManagerTest, AutoDetectTrackingTracksExistingAndNewDetectedRegions) {
  const int manual = AddManual(R(2500, 100, 400, 400));
  rm.SetDetectedRects({Det(500, 1)});
  rm.EnableAutoDetectTracking();
  EXPECT_TRUE(rm.ValidateTrackedRect());
  rm.SetDetectedRects({Det(500, 2), Det(1500, 3)});
  for (const Extended_Rect& r : Regions()) EXPECT_EQ(r.is_tracked, r.id() != manual) << r.id();

  rm.DisableAutoDetectTracking();
  EXPECT_TRUE(rm.ValidateTrackedRect());
  EXPECT_FALSE(rm.HasRectTracked());
}

TEST_F(RectManagerTest, WhileEditingIgnoreAreasRemoveAndClearActOnAreasOthersWait) {
  const int region = AddManual(R(100, 100, 400, 400));
  rm.StartIgnoreAreaEditing();
  rm.AddManualRect(R(1000, 0, 200, 200));
  rm.EndIgnoreAreaEditing(true);
  rm.StartIgnoreAreaEditing();
  ASSERT_EQ(rm.GetIgnoreAreas().size(), 1u);
  const int area = rm.GetIgnoreAreas()[0].id;

  rm.SetDisplayMode(PinBoard::kComposeMode);
  rm.PinRect(region);
  rm.TrackAllRects();
  rm.RemoveRect(true, area);
  EXPECT_FALSE(rm.ValidateTrackedRect());
  EXPECT_TRUE(rm.GetIgnoreAreas().empty());  // a committed area, removed at once
  EXPECT_FALSE(rm.HasRectTracked());

  rm.SetDisplayMode(PinBoard::kPipMode);  // the pin applies to the mode when editing ends
  rm.EndIgnoreAreaEditing(false);
  EXPECT_TRUE(rm.ValidateTrackedRect());
  EXPECT_TRUE(rm.HasRectTracked());
  EXPECT_TRUE(rm.IsRectPinned(region));
  rm.SetDisplayMode(PinBoard::kComposeMode);
  EXPECT_FALSE(rm.IsRectPinned(region));
}

TEST_F(RectManagerTest, ClearAllWhileEditingEmptiesCommittedAreasForGood) {
  const int region = AddManual(R(100, 100, 400, 400));
  rm.StartIgnoreAreaEditing();
  rm.AddManualRect(R(1000, 0, 200, 200));
  rm.EndIgnoreAreaEditing(true);
  rm.StartIgnoreAreaEditing();
  rm.AddManualRect(R(2000, 0, 200, 200));
  rm.ClearAllRects();
  EXPECT_TRUE(rm.ValidateTrackedRect());
  rm.EndIgnoreAreaEditing(false);
  EXPECT_TRUE(rm.GetIgnoreAreas().empty());
  EXPECT_EQ(Ids(), (std::vector<int>{region}));
}

TEST_F(RectManagerTest, ClearAllEmptiesRegionsAndPins) {
  const int a = AddManual(R(100, 100, 400, 400));
  rm.PinRect(a);
  rm.ValidateTrackedRect();
  ASSERT_TRUE(rm.IsRectPinned(a));
  rm.ClearAllRects();
  rm.ValidateTrackedRect();
  EXPECT_TRUE(Regions().empty());
  EXPECT_EQ(rm.GetPinnedIds(), std::vector<int>(8, -1));
}

TEST_F(RectManagerTest, RemovingAPinnedRegionFreesItsPinInEveryMode) {
  const int a = AddManual(R(100, 100, 400, 400));
  for (int mode : {PinBoard::kComposeMode, PinBoard::kGridMode, PinBoard::kSpeakerMode}) {
    rm.SetDisplayMode(mode);
    rm.PinRect(a);
    rm.ValidateTrackedRect();
  }
  rm.RemoveRect(true, a);
  rm.ValidateTrackedRect();
  for (int mode : {PinBoard::kComposeMode, PinBoard::kGridMode, PinBoard::kSpeakerMode}) {
    rm.SetDisplayMode(mode);
    EXPECT_FALSE(rm.IsRectPinned(a)) << mode;
  }
  rm.SetDisplayMode(1);  // focus: no pins
  EXPECT_TRUE(rm.GetPinnedIds().empty());
}
