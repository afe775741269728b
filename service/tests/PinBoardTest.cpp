#include "PinBoard.h"

#include <gtest/gtest.h>

using Pins = std::vector<int>;

TEST(PinBoardTest, ComposePinsFillEntriesInOrderThenOverwriteInRotation) {
  PinBoard pins;
  for (int id = 1; id <= 8; ++id) pins.Toggle(PinBoard::kComposeMode, id);
  EXPECT_EQ(pins.PinnedIds(PinBoard::kComposeMode), (Pins{1, 2, 3, 4, 5, 6, 7, 8}));
  pins.Toggle(PinBoard::kComposeMode, 9);
  EXPECT_EQ(pins.PinnedIds(PinBoard::kComposeMode), (Pins{9, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(PinBoardTest, UnpinningShortensTheListAndTheNextPinIsAppended) {
  PinBoard pins;
  for (int id = 1; id <= 8; ++id) pins.Toggle(PinBoard::kComposeMode, id);
  pins.Toggle(PinBoard::kComposeMode, 4);
  EXPECT_EQ(pins.PinnedIds(PinBoard::kComposeMode), (Pins{1, 2, 3, 5, 6, 7, 8}));
  pins.Toggle(PinBoard::kComposeMode, 10);
  EXPECT_EQ(pins.PinnedIds(PinBoard::kComposeMode), (Pins{1, 2, 3, 5, 6, 7, 8, 10}));
  pins.Toggle(PinBoard::kComposeMode, 11);  // cursor wrapped to 0 after the eighth pin
  EXPECT_EQ(pins.PinnedIds(PinBoard::kComposeMode), (Pins{11, 2, 3, 5, 6, 7, 8, 10}));
}

TEST(PinBoardTest, UnpinningBeforeTheCursorMovesItBack) {
  PinBoard pins;  // grid: four entries
  for (int id = 1; id <= 6; ++id) pins.Toggle(PinBoard::kGridMode, id);  // 5 6 3 4, cursor 2
  pins.Toggle(PinBoard::kGridMode, 5);  // index 0 < cursor: cursor 1
  pins.Toggle(PinBoard::kGridMode, 7);  // appended
  pins.Toggle(PinBoard::kGridMode, 8);  // overwrites index 1
  EXPECT_EQ(pins.PinnedIds(PinBoard::kGridMode), (Pins{6, 8, 4, 7}));
}

TEST(PinBoardTest, SingleEntryModesToggleOneIdAndOtherModesHaveNoPins) {
  PinBoard pins;
  pins.Toggle(PinBoard::kPipMode, 1);
  pins.Toggle(PinBoard::kPipMode, 2);
  EXPECT_EQ(pins.PinnedIds(PinBoard::kPipMode), (Pins{2}));
  pins.Toggle(PinBoard::kPipMode, 2);
  EXPECT_EQ(pins.PinnedIds(PinBoard::kPipMode), Pins{});
  pins.Toggle(1, 3);  // focus mode
  EXPECT_EQ(pins.PinnedIds(1), Pins{});
  EXPECT_FALSE(pins.IsPinned(1, 3));
  EXPECT_FALSE(pins.HoldsId(3));
  EXPECT_EQ(pins.PinnedIds(PinBoard::kSpeakerMode), (Pins{-1}));
}

TEST(PinBoardTest, EraseReachesEveryModeAndResetKeepsTheCursor) {
  PinBoard pins;
  pins.Toggle(PinBoard::kComposeMode, 5);
  pins.Toggle(PinBoard::kComposeMode, 6);
  pins.Toggle(PinBoard::kSpeakerMode, 5);
  pins.Toggle(PinBoard::kGridMode, 5);
  pins.Erase(5);
  EXPECT_EQ(pins.PinnedIds(PinBoard::kComposeMode), (Pins{6, -1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(pins.PinnedIds(PinBoard::kSpeakerMode), Pins{});
  EXPECT_FALSE(pins.HoldsId(5));

  pins.Reset();
  EXPECT_EQ(pins.PinnedIds(PinBoard::kSpeakerMode), (Pins{-1}));
  pins.Toggle(PinBoard::kComposeMode, 9);  // the cursor stood at 2
  EXPECT_EQ(pins.PinnedIds(PinBoard::kComposeMode), (Pins{-1, -1, 9, -1, -1, -1, -1, -1}));
}

TEST(PinBoardTest, GridCountChangesKeepTheRotationInsideTheList) {
  PinBoard pins;
  for (int id = 1; id <= 7; ++id) pins.Toggle(PinBoard::kGridMode, id);  // cursor 3
  EXPECT_FALSE(pins.SetMaxGridCount(0));
  EXPECT_TRUE(pins.SetMaxGridCount(2));
  EXPECT_EQ(pins.PinnedIds(PinBoard::kGridMode), (Pins{5, 6}));
  pins.Toggle(PinBoard::kGridMode, 8);
  EXPECT_EQ(pins.PinnedIds(PinBoard::kGridMode), (Pins{8, 6}));
  EXPECT_TRUE(pins.SetMaxGridCount(4));
  EXPECT_EQ(pins.PinnedIds(PinBoard::kGridMode), (Pins{8, 6, 0, 0}));
}
