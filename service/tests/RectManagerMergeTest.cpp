#include "RectManagerFixture.h"

// Detection at (x, y) of 300 x 300: its enlarged rectangle is 420 x 420 about the same centre.
static rect Det(float x, float y, int id) { return rect{x, y, 300, 300, id}; }

TEST_F(RectManagerTest, FirstResultAddsEveryDetectionAndMatchesKeepTheRegionsId) {
  rm.SetDetectedRects({Det(500, 200, 1), Det(1500, 200, 2)});
  ASSERT_EQ(Ids(), (std::vector<int>{1, 2}));
  const Extended_Rect first = Regions()[0];
  EXPECT_EQ(first.source, Extended_Rect::kDetected);
  EXPECT_FALSE(first.is_tracked);
  ExpectRect(first.track_rect, 500, 200, 300, 300);
  ExpectRect(first.display_rect, 440, 140, 420, 420);
  EXPECT_EQ(first.display_rect.id, 1);
  EXPECT_EQ(first.person_info.person_id, -1);

  // Next pass: the same people, moved a little, under fresh detection ids.
  rm.SetDetectedRects({Det(1520, 210, 12), Det(510, 200, 11)});
  ASSERT_EQ(Ids(), (std::vector<int>{1, 2}));
  ExpectRect(Regions()[0].track_rect, 510, 200, 300, 300);
  EXPECT_EQ(Regions()[0].track_rect.id, 1);
  int person = 99;
  EXPECT_EQ(rm.GetAdjustIdWithOrigDetectId(12, person), 2);
  EXPECT_EQ(person, -1);
  person = 99;
  EXPECT_EQ(rm.GetAdjustIdWithOrigDetectId(1, person), 0);  // the map holds this pass only
  EXPECT_EQ(person, 99);
}

TEST_F(RectManagerTest, UnmatchedDetectedRegionsDieAtTheDirtyThresholdManualOnesStay) {
  const int manual = AddManual(R(2500, 200, 400, 400));
  rm.SetDetectedRects({Det(500, 200, 1)});
  rm.SetDisplayMode(PinBoard::kPipMode);
  rm.PinRect(1);
  rm.ValidateTrackedRect();
  ASSERT_TRUE(rm.IsRectPinned(1));

  rm.SetDetectedRects({});
  EXPECT_EQ(Ids(), (std::vector<int>{manual, 1}));
  EXPECT_EQ(Regions()[1].age, 1);
  rm.SetDetectedRects({});
  EXPECT_EQ(Ids(), (std::vector<int>{manual}));
  EXPECT_FALSE(rm.IsRectPinned(1));
}

TEST_F(RectManagerTest, ManualRegionAbsorbsACoveringDetection) {
  const int manual = AddManual(R(440, 140, 420, 420));
  const Extended_Rect before = Regions()[0];
  rm.SetDetectedRects({Det(500, 200, 1)});
  ASSERT_EQ(Ids(), (std::vector<int>{manual}));
  ExpectRect(Regions()[0].display_rect, before.display_rect.x, before.display_rect.y, before.display_rect.width,
             before.display_rect.height);
  int person = 0;
  EXPECT_EQ(rm.GetAdjustIdWithOrigDetectId(1, person), manual);
}

TEST_F(RectManagerTest, ClearingPreviousDetectionsDropsThemAndMatchesNothing) {
  const int manual = AddManual(R(440, 140, 420, 420));
  rm.SetDetectedRects({Det(2000, 200, 1)});  // matches nothing: a new region
  ASSERT_EQ(Ids(), (std::vector<int>{manual, 1}));
  rm.ClearPrevDetectResults();
  rm.SetDetectedRects({Det(500, 200, 2), Det(2000, 200, 3)});
  EXPECT_EQ(Ids(), (std::vector<int>{manual, 2, 3}));  // 2 lies over the manual region, beside it
  rm.SetDetectedRects({Det(2000, 200, 4)});           // served once: 4 now matches 3
  EXPECT_EQ(Ids(), (std::vector<int>{manual, 2, 3}));
}

TEST_F(RectManagerTest, TwoDetectionsOverOneRegionTheFirstTakesIt) {
  rm.SetDetectedRects({Det(500, 200, 1)});
  rm.SetDetectedRects({Det(520, 200, 2), Det(505, 200, 3)});
  EXPECT_EQ(Ids(), (std::vector<int>{1, 3}));
  ExpectRect(Regions()[0].track_rect, 520, 200, 300, 300);
}

TEST_F(RectManagerTest, WithoutAPositiveThresholdADetectionOverlappingNothingIsDropped) {
  rm.SetDetectResultOverlappingThreshold(0.0f);
  rm.SetDetectedRects({Det(500, 200, 1)});
  rm.SetDetectedRects({Det(500, 200, 2), Det(2500, 200, 3)});
  EXPECT_EQ(Ids(), (std::vector<int>{1}));
}

TEST_F(RectManagerTest, RightEdgeDetectionIsComparedWithRegionsMovedRightByTheWidth) {
  rm.SetDetectedRects({Det(60, 100, 1)});  // display (0, 40, 420, 420)
  ExpectRect(Regions()[0].display_rect, 0, 40, 420, 420);
  rm.SetDetectedRects({Det(3780, 100, 2)});  // enlarged (3720, 40, 420, 420) crosses the seam
  ASSERT_EQ(Ids(), (std::vector<int>{1}));
  ExpectRect(Regions()[0].track_rect, 3780, 100, 300, 300);
}

TEST_F(RectManagerTest, RegionPastTheRightEdgeIsNotComparedWithALeftEndDetection) {
  rm.SetDetectedRects({Det(3780, 100, 1)});
  rm.SetDetectedRects({Det(60, 100, 2)});
  EXPECT_EQ(Ids(), (std::vector<int>{1, 2}));
}

TEST_F(RectManagerTest, DetectionsReachingTheMaximumSideAreDropped) {
  rm.SetFaceEnlargeRatio(1.0);
  rm.SetDetectedRects({R(100, 100, 800, 100, 1), R(1000, 100, 798, 100, 2), R(2000, 100, 100, 799, 3)});
  EXPECT_EQ(Ids(), (std::vector<int>{2}));  // 799 is made even: 800
}

TEST_F(RectManagerTest, CommittedIgnoreAreasFilterDetectionsOnBothAxes) {
  rm.StartIgnoreAreaEditing();
  rm.AddManualRect(R(1000, 0, 1000, 400));
  rm.AddManualRect(R(0, 0, 1000, 100));
  rm.EndIgnoreAreaEditing(true);
  rm.StartIgnoreAreaEditing();
  rm.AddManualRect(R(3000, 0, 400, 400));  // still being edited: does not filter
  rm.SetDetectedRects({
      Det(1350, 0, 1),                  // enlarged centre (1500, 160): inside the first area
      rect{700, 200, 200, 200, 2},      // centre (800, 300): off the second area vertically
      Det(3050, 50, 3),                 // inside the area being edited
  });
  EXPECT_EQ(Ids(), (std::vector<int>{2, 3}));
}

TEST_F(RectManagerTest, ReplaceTrackingRefreshesTrackedRegionsAndNeverAdds) {
  rm.SetDetectedRects({Det(500, 200, 1), Det(1500, 200, 2)});
  rm.ChangeRectTracked(true, 1);
  rm.ValidateTrackedRect();

  rm.SetDetectedRects_replace_tracking({Det(510, 200, 3), Det(1510, 200, 4), Det(3000, 200, 5)});
  ASSERT_EQ(Ids(), (std::vector<int>{1, 2}));
  ExpectRect(Regions()[0].track_rect, 510, 200, 300, 300);  // tracked: refreshed
  ExpectRect(Regions()[1].track_rect, 1500, 200, 300, 300);  // untracked: unchanged, not aged
  EXPECT_EQ(Regions()[1].age, 0);

  for (int pass = 1; pass < 10; ++pass) rm.SetDetectedRects_replace_tracking({});
  EXPECT_EQ(Regions()[0].age, 9);
  rm.SetDetectedRects_replace_tracking({});
  EXPECT_EQ(Ids(), (std::vector<int>{2}));
}

TEST_F(RectManagerTest, TrackedRectanglesMoveTheShownRegionOnlyBeyondTheDeadBand) {
  rm.SetDetectedRects({R(160, 200, 100, 100, 1), R(1000, 200, 100, 100, -7)});
  const rect shown = Regions()[0].display_rect;  // centre (210, 250)

  rm.SetTrackedRects({R(170, 200, 100, 100, 1), R(5, 5, 10, 10, 42)});  // 10 px; 42 has no region
  ExpectRect(Regions()[0].track_rect, 170, 200, 100, 100);
  ExpectRect(Regions()[0].display_rect, shown.x, shown.y, shown.width, shown.height);

  rm.SetTrackedRects({R(176, 200, 100, 100, 1)});  // 16 px
  ExpectRect(Regions()[0].display_rect, 66, 90, 320, 320);
  EXPECT_EQ(Regions()[0].display_rect.id, 1);

  const rect other = Regions()[1].display_rect;  // a negative id has no dead band
  rm.SetTrackedRects({R(1002, 200, 100, 100, -7)});
  EXPECT_FLOAT_EQ(Regions()[1].display_rect.x, other.x + 2);
}

TEST_F(RectManagerTest, QueriesSplitRegionsByTrackingAndSource) {
  const int manual = AddManual(R(2500, 200, 400, 400));
  rm.SetDetectedRects({Det(500, 200, 1), Det(1500, 200, 2)});
  EXPECT_FALSE(rm.HasRectTracked());
  rm.ChangeRectTracked(true, manual);
  rm.ValidateTrackedRect();
  EXPECT_TRUE(rm.HasRectTracked());
  EXPECT_FALSE(rm.HasDetectRectTracked());
  rm.ChangeRectTracked(true, 2);  // applied by the query itself

  const auto detect = rm.GetTrackedDetectRects();
  ASSERT_EQ(detect.size(), 1u);
  EXPECT_EQ(detect[0].id, 2);
  ExpectRect(detect[0], 1500, 200, 300, 300);  // the tracker's rectangle, not the shown one
  ASSERT_EQ(rm.GetTrackedManualRects().size(), 1u);
  EXPECT_EQ(rm.GetUntrackedRects().size(), 1u);
  EXPECT_EQ(rm.GetTrackedDisplayRects().size(), 2u);
  EXPECT_EQ(rm.GetAdjustDetectedRects().size(), 2u);
}

TEST_F(RectManagerTest, ARequestAppliedByTheLayoutQueryIsNotReportedAgain) {
  rm.SetDetectedRects({Det(500, 200, 1)});
  rm.TrackAllRects();
  EXPECT_EQ(rm.GetTrackedDisplayRects().size(), 1u);
  EXPECT_FALSE(rm.ValidateTrackedRect());
}
