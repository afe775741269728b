/*
 * Checks the view model's start values and how its observable values notify, using a queue that
 * runs only when the test drains it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ViewModels/ControlBoardViewModel.h"
#include "dispatch/ManualMainQueue.h"

namespace {

using testing::ElementsAre;

TEST(ControlBoardViewModelTest, StartValues) {
  ManualMainQueue queue;
  ControlBoardViewModel model(queue);
  EXPECT_EQ(model.frame->value(), QRectF());
  EXPECT_FALSE(model.splitWindow->value());
  EXPECT_FALSE(model.mirror->value());
  EXPECT_FALSE(model.advancedEffect->value());
  EXPECT_EQ(model.editMode->value(), EditMode::none);
  EXPECT_EQ(static_cast<int>(EditMode::ignore), 2);
}

TEST(ControlBoardViewModelTest, SettingAValueToItselfNotifiesAgainInALaterTurn) {
  ManualMainQueue queue;
  ControlBoardViewModel model(queue);
  std::vector<EditMode> seen;
  model.editMode->addValueChanged([&](EditMode mode) { seen.push_back(mode); });
  model.editMode->setValue(EditMode::fov);
  // Setting the same value again is not filtered out, so observers get one call per setValue, not
  // one per change.
  model.editMode->setValue(EditMode::fov);
  // Nothing arrives inside setValue; notifications wait on the queue, so code that sets a value
  // must not count on observers having run.
  EXPECT_TRUE(seen.empty());
  queue.Drain();
  EXPECT_THAT(seen, ElementsAre(EditMode::fov, EditMode::fov));

  std::vector<QRectF> frames;
  model.frame->addValueChanged([&](QRectF frame) { frames.push_back(frame); });
  model.frame->setValue(QRectF(0, 0, 240, 600));
  queue.Drain();
  EXPECT_THAT(frames, ElementsAre(QRectF(0, 0, 240, 600)));
}

}  // namespace
