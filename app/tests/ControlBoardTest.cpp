/*
 * Drives the side board's controller as a live widget tree and checks what its buttons, switches
 * and boxes show against the configuration, the camera manager and the view model. A test usually
 * sets configuration flags first, builds the board with the first Board() call, connects the
 * camera and calls handlers directly instead of sending mouse events. Settle lets posted and timed
 * work run, so checks on observed values mostly come after it. State flows both ways: handlers
 * write manager and view model values, and changes to those values come back as selection, dimming
 * and hidden boxes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>

#include "BoardFixture.h"
#include "Controller/ControlBoard/ControlBoardController.h"
#include "Controller/ControlBoard/CustomButton.h"
#include "Controller/ControlBoard/CustomSwitch.h"
#include "Controller/ControlBoard/CustomView.h"
#include "Controller/ControlBoard/ImageSequenceLayer.h"
#include "Controller/ControlBoard/ImageView.h"
#include "Controller/ControlBoard/ViewAlpha.h"

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

class ControlBoardTest : public BoardFixture {
 protected:
  // Built on the first call, not in the constructor, so that a test can set flags before the board
  // reads them. The helpers below go through here too, so even a first Tags() call builds the
  // board.
  ControlBoardController& Board() {
    if (!board) {
      board = std::make_unique<ControlBoardController>(Services());
      Settle();
    }
    return *board;
  }
  // Tags in list order, so ElementsAre on the result also checks the order in which modes are
  // offered.
  std::vector<int> Tags() {
    std::vector<int> tags;
    for (auto* button : Board().displayModeButtons) tags.push_back(ControlBoardController::tagOf(button));
    return tags;
  }
  // Null when no button carries the tag. A combined speaker button changes its tag when pressed,
  // so keep the pointer across presses instead of looking it up again.
  CustomButton* ButtonWithTag(int tag) {
    for (auto* button : Board().displayModeButtons) {
      if (ControlBoardController::tagOf(button) == tag) return button;
    }
    return nullptr;
  }
  // One entry per row, with -1 for a hidden row to tell it from a visible empty one. isHidden
  // reports explicit hiding, so the board's window need not be shown.
  std::vector<int> RowCounts() {
    std::vector<int> counts;
    for (auto* stack : Board().displayStackViews) counts.push_back(stack->isHidden() ? -1 : stack->layout()->count());
    return counts;
  }
  // Turns on the first `count` flags in this order and leaves the rest as they are; 2 gives focus
  // and body fit. `count` must not exceed the seven entries.
  void EnableModes(int count) {
    bool* flags[] = {&Config().focusMode,  &Config().bodyFitMode,       &Config().gridMode, &Config().presentationMode,
                     &Config().speakerMode, &Config().topdownMode,      &Config().panoramaMode};
    for (int i = 0; i < count; ++i) *flags[i] = true;
  }

  // Null until Board() runs. As a member of the derived class it is destroyed before the base
  // fixture's manager and view model, which the board works with.
  std::unique_ptr<ControlBoardController> board;
};

TEST_F(ControlBoardTest, GridRowsSizesAndSpacingFollowTheModesPerRow) {
  EnableModes(7);  // with compose: eight modes
  // `rows` is what RowCounts returns. The button side does not simply grow as rows get shorter
  // (one per row gives 60, two give 105), so each case spells out its own numbers.
  struct Case {
    std::int64_t perRow;
    std::vector<int> rows;
    int side, spacing;
  };
  const Case cases[] = {{3, {3, 3, 2, -1, -1}, 60, 22}, {4, {4, 4, -1, -1, -1}, 56, 10},
                        {2, {2, 2, 2, 2, -1}, 105, 15}, {1, {1, 1, 1, 1, 1}, 60, 15}};
  // One per row has to stay last: the checks after the loop read the layout it leaves, where five
  // rows hold five of the eight buttons.
  for (const auto& c : cases) {
    Config().displayModesPerRow = c.perRow;
    // The same board is set up again for each case, so the old buttons must be replaced, not added
    // to: the list still holds eight after the last pass.
    Board().setupDisplayModeButtons();
    EXPECT_EQ(RowCounts(), c.rows) << c.perRow;
    EXPECT_EQ(Board().displayModeButtons.front()->size(), QSize(c.side, c.side)) << c.perRow;
    EXPECT_EQ(Board().displayStackViews[0]->layout()->spacing(), c.spacing) << c.perRow;
  }
  EXPECT_EQ(Board().displayModeButtons.size(), 8u);  // the three beyond five rows exist but are not placed
  EXPECT_TRUE(Board().displayModeButtons.back()->isHidden());

  Config().displayModesPerRow = 0;  // the default when the key is absent
  Board().setupDisplayModeButtons();
  // Parentheses matter here: they make five elements of -1, where braces would make the two
  // elements 5 and -1.
  EXPECT_EQ(RowCounts(), std::vector<int>(5, -1));
}

TEST_F(ControlBoardTest, DisconnectedDimsAndIgnoresTheGridUntilTheCameraConnects) {
  Config().displayModesPerRow = 3;
  EnableModes(2);
  SetDisplayMode(11);
  Board();
  // 10 is offered with no flag set and comes first; 11 and 90 come from the two enabled flags.
  EXPECT_THAT(Tags(), ElementsAre(10, 11, 90));
  for (auto* button : Board().displayModeButtons) {
    EXPECT_FALSE(button->isSelected);
    EXPECT_DOUBLE_EQ(button->alphaValue(), 0.3);
  }
  EXPECT_TRUE(Board().controlBox->isHidden());
  EXPECT_TRUE(Board().effectBox->isHidden());
  EXPECT_TRUE(Board().navigatorBox->isHidden());

  // Calling the handlers directly goes past the buttons' own mouse handling, so it is the
  // controller that has to ignore these presses while disconnected.
  Board().buttonPressed(ButtonWithTag(90));
  Board().onClickDisplayMoreButton();
  Settle();
  EXPECT_TRUE(modesSet.empty());
  EXPECT_FALSE(Board().displayModeBox->isHidden());

  Connect();
  EXPECT_FALSE(Board().controlBox->isHidden());
  EXPECT_FALSE(Board().navigatorBox->isHidden());
  // Mode 11 was set before the connection and showed no selection then; connecting is what brings
  // it out.
  EXPECT_TRUE(ButtonWithTag(11)->isSelected);
  EXPECT_FALSE(ButtonWithTag(10)->isSelected);
  for (auto* button : Board().displayModeButtons) EXPECT_DOUBLE_EQ(button->alphaValue(), 1.0);

  Board().buttonPressed(ButtonWithTag(90));
  Settle();
  // Exactly one entry: the press made while disconnected was dropped, not kept and replayed on
  // connecting.
  EXPECT_THAT(modesSet, ElementsAre(90));
  EXPECT_TRUE(ButtonWithTag(90)->isSelected);
  EXPECT_FALSE(ButtonWithTag(11)->isSelected);

  Board().onClickDisplayMoreButton();
  EXPECT_TRUE(Board().displayModeBox->isHidden());
  // The more button is marked while its box is folded away, not while it is open.
  EXPECT_TRUE(Board().displayMoreButton->isSelected);
}

TEST_F(ControlBoardTest, CombinedSpeakerButtonTogglesAndAModeWithoutButtonFallsBackToCompose) {
  Config().displayModesPerRow = 3;
  // With both flags on, the two speaker modes share one button whose tag is the current mode, 14
  // or 15, so Tags() shows two entries and not three.
  Config().speakerMode = Config().singleSpeakerMode = true;
  Config().enableButtonTips = true;
  SetDisplayMode(14);
  Board();
  Connect();
  EXPECT_THAT(Tags(), ElementsAre(10, 14));
  // This pointer stays in use because the tag moves to 15 after the first press, when a lookup of
  // 14 would find nothing.
  CustomButton* speaker = ButtonWithTag(14);
  EXPECT_FALSE(speaker->toolTip().isEmpty());

  Board().buttonPressed(speaker);
  Settle();
  EXPECT_EQ(DisplayMode(), 15);
  EXPECT_EQ(ControlBoardController::tagOf(speaker), 15);
  EXPECT_TRUE(speaker->isSelected);
  Board().buttonPressed(speaker);
  Settle();
  EXPECT_EQ(DisplayMode(), 14);
  EXPECT_EQ(ControlBoardController::tagOf(speaker), 14);

  SetDisplayMode(12);  // grid has no button here
  Settle();
  // With no button tagged 12, the mode itself is changed to 10, not just the highlight, so the
  // camera and the board agree again.
  Board().updateDisplayModeButtons();
  EXPECT_EQ(DisplayMode(), 10);
  EXPECT_TRUE(ButtonWithTag(10)->isSelected);
}

TEST_F(ControlBoardTest, OfferFollowsTheCameraAndTheArray) {
  Config().topdownMode = Config().audioFitMode = true;
  SetThreeSixty(false);
  // Both flags are on, yet neither mode is offered: top-down also needs the 360 camera, and audio
  // fit needs shouldAudioFit.
  EXPECT_THAT(Tags(), ElementsAre(10));
  SetThreeSixty(true);
  Board().shouldAudioFit = true;
  // Tags() has already built the board, so the layout is built again after the conditions change.
  Board().initlayout();
  EXPECT_THAT(Tags(), ElementsAre(10, 91, 16));
}

TEST_F(ControlBoardTest, DefaultModeIsTheStoredOneWhenOfferedElseTheFirst) {
  Config().bodyFitMode = true;
  // Stored defaults are numbered differently from button tags: 80 here ends up as display mode 90.
  Config().defaultDisplayMode = 80;
  Connect();
  Board().setupDefaultMode();
  Settle();
  EXPECT_EQ(DisplayMode(), 90);
  // The mode is 90 at this point, so reading 10 below shows that the fallback was written and the
  // old mode was not just left alone.
  Config().defaultDisplayMode = 6;  // top-down, not offered
  Board().setupDefaultMode();
  EXPECT_EQ(DisplayMode(), 10);
}

TEST_F(ControlBoardTest, FrameIsPublishedATenthOfASecondAfterAChange) {
  Connect();
  Board();
  // Lets the frame changes caused by building and connecting go out before the observer is added,
  // so that `frames` records only what the click causes.
  Settle(200ms);
  std::vector<QRectF> frames;
  viewModel.frame->addValueChanged([&](QRectF frame) { frames.push_back(frame); });
  Board().onClickEffectMoreButton();
  // 99 ms must stay silent and the next one must publish, which pins the delay at 100 ms after the
  // click.
  Settle(99ms);
  EXPECT_TRUE(frames.empty());
  Settle(1ms);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back(), QRectF(Board().contentStackView->geometry()));
  // Without this, an empty rectangle on both sides would pass the comparison above.
  EXPECT_GT(frames.back().height(), 0);
}

TEST_F(ControlBoardTest, FocusAndTopDownSwitchDetectionOff) {
  manager->isAutoDetect->setValue(true);
  Connect();
  Board();
  Settle();
  EXPECT_TRUE(Board().autoDetectSwitch->on());
  EXPECT_TRUE(Board().ignoreButton->buttonEnabled());
  manager->isFaceAutoTracking->setValue(true);
  Settle();
  // Continuous tracking shows the scan layer as well, not only a one-click pass, so the loop below
  // has a layer to see removed.
  EXPECT_NE(Board().autoDetectAnimationLayer(), nullptr);

  // The second pass starts from the state mode 11 left, so it shows that 16 keeps detection off as
  // well.
  for (int mode : {11, 16}) {
    SetDisplayMode(mode);
    Settle(500ms);
    EXPECT_FALSE(Board().autoDetectSwitch->on()) << mode;
    EXPECT_DOUBLE_EQ(Board().autoDetectSwitch->alphaValue(), 0.3) << mode;
    EXPECT_DOUBLE_EQ(ViewAlpha::of(Board().autoDetectLabel), 0.3) << mode;
    EXPECT_DOUBLE_EQ(ViewAlpha::of(Board().ignoreButtonView), 0.3) << mode;
    EXPECT_FALSE(Board().ignoreButton->buttonEnabled()) << mode;
    EXPECT_FALSE(Board().faceAutoDetectButton->buttonEnabled()) << mode;
    EXPECT_FALSE(Board().faceAutoTrackButton->buttonEnabled()) << mode;
    EXPECT_EQ(Board().autoDetectAnimationLayer(), nullptr) << mode;
    // The still image has to be back once the scan layer is gone, or the button would be left
    // without a picture.
    EXPECT_FALSE(Board().faceAutoDetectImage->image().isNull()) << mode;
  }
  SetDisplayMode(12);
  Settle();
  // The test has not written isAutoDetect again, so the switch comes back from the setting kept
  // through both modes.
  EXPECT_TRUE(Board().autoDetectSwitch->on());
  EXPECT_TRUE(Board().faceAutoTrackButton->buttonEnabled());
  EXPECT_NE(Board().autoDetectAnimationLayer(), nullptr);  // tracking is still on
}

TEST_F(ControlBoardTest, AOneClickDetectionShowsTheScanForAtLeastOneSecond) {
  // Chooses autoDetectView1 in place of autoDetectView0; set before the first Board() call so the
  // layout is built with it.
  Config().enableNewDetectLayout = true;
  Connect();
  Board();
  EXPECT_FALSE(Board().autoDetectView1->isHidden());
  EXPECT_TRUE(Board().autoDetectView0->isHidden());

  Board().onClickFaceAutoDetect();
  Settle();
  ASSERT_NE(Board().autoDetectAnimationLayer(), nullptr);
  EXPECT_EQ(Board().autoDetectAnimationLayer()->imageCount(), 24u);
  // 24 images at 0.042 s each make 1.008 s for one round.
  EXPECT_FLOAT_EQ(Board().autoDetectAnimationLayer()->duration(), 1.008f);
  EXPECT_TRUE(Board().faceAutoDetectButton->isSelected);
  EXPECT_FALSE(Board().faceAutoTrackButton->buttonEnabled());

  Settle(300ms);
  manager->isFaceAutoDetect->setValue(false);  // the pass is done
  Settle();
  EXPECT_NE(Board().autoDetectAnimationLayer(), nullptr);
  // The second counts from the end of the pass, not from the click: the layer is still there at
  // least 300 + 999 = 1299 ms after the click and goes 1 ms later.
  Settle(999ms);
  EXPECT_NE(Board().autoDetectAnimationLayer(), nullptr);
  Settle(1ms);
  EXPECT_EQ(Board().autoDetectAnimationLayer(), nullptr);
  EXPECT_FALSE(Board().faceAutoDetectButton->isSelected);
  EXPECT_TRUE(Board().faceAutoDetectButton->buttonEnabled());
  EXPECT_TRUE(Board().faceAutoTrackButton->buttonEnabled());
}

TEST_F(ControlBoardTest, SwitchesAndButtonsWriteTheCameraTheRenderingAndTheViewModel) {
  manager->isAutoDetect->setValue(true);
  manager->drawTrackingRect->setValue(false);  // the manager starts with every outline drawn
  manager->drawIgnoreRect->setValue(false);
  Connect();
  Board();
  Board().mirrorSwitch->setOn(true, false);
  // The handler takes no argument, so the switch must already hold its new state when it runs.
  Board().onSwitchMirror();
  Settle();
  EXPECT_TRUE(metal.mirror);
  EXPECT_TRUE(viewModel.mirror->value());

  Board().autoDetectSwitch->setOn(false, false);
  Board().onSwitchAutoDetect();
  Settle();
  EXPECT_FALSE(manager->isAutoDetect->value());
  EXPECT_FALSE(Board().autoTrackingButton->buttonEnabled());
  EXPECT_DOUBLE_EQ(ViewAlpha::of(Board().autoTrackView), 0.3);

  Board().onClickAutoTracking();
  EXPECT_TRUE(manager->isAutoTracking->value());
  // Two presses bring the tracking flag back to false and one press turns the ignore flag on. With
  // both starting at false, this tells toggling from plain setting.
  Board().onClickRoiButton1();
  Board().onClickRoiButton1();
  Board().onClickRoiButton2();
  EXPECT_FALSE(manager->drawTrackingRect->value());
  EXPECT_TRUE(manager->drawIgnoreRect->value());
  Board().onClickIgnoreButton();
  EXPECT_EQ(viewModel.editMode->value(), EditMode::ignore);
  Board().onClickFaceAutoTrack();
  EXPECT_TRUE(manager->isFaceAutoTracking->value());

  // The hover colour only while the ignore button is enabled (detection is off now).
  const QColor before = Board().ignoreButtonView->color();
  Board().mouseEntered();
  EXPECT_EQ(Board().ignoreButtonView->color(), before);
  manager->isAutoDetect->setValue(true);
  Settle();
  // Hovering has to be repeated: the colour is chosen when the pointer enters, so enabling the
  // button alone is not what is checked here.
  Board().mouseEntered();
  EXPECT_EQ(Board().ignoreButtonView->color(), QColor(40, 150, 245));
}

// The three outline toggles look selected exactly while their kind's outlines are drawn: at
// start, after a press, and when the flag changes elsewhere (the camera's menu, a preset).
TEST_F(ControlBoardTest, OutlineTogglesLookSelectedWhileTheirFlagIsOn) {
  manager->drawNormalRect->setValue(true);
  manager->drawIgnoreRect->setValue(true);
  Settle();
  Connect();
  // A flag paired with the handler that flips it, listed in the order of roiButtons because the
  // loop uses one index for both.
  struct Toggle {
    std::shared_ptr<Observable<bool>> flag;
    void (ControlBoardController::*press)();
  };
  const Toggle toggles[] = {{manager->drawNormalRect, &ControlBoardController::onClickRoiButton0},
                            {manager->drawTrackingRect, &ControlBoardController::onClickRoiButton1},
                            {manager->drawIgnoreRect, &ControlBoardController::onClickRoiButton2}};
  // Joins the logical state with the colours in use, so a button whose flags changed but whose
  // look did not counts as not selected.
  auto looksSelected = [](CustomButton* button) {
    return button->isSelected && button->state() && button->titleColor() == button->activeTextColor() &&
           button->layerBorderColor() == button->activeBorderColor();
  };
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    CustomButton* button = Board().roiButtons[i];
    const Toggle& toggle = toggles[i];
    // If the two colours were equal, the title checks below would pass in either state, so the
    // test stops here.
    ASSERT_NE(button->activeTextColor(), button->textColor()) << "the two looks differ";
    EXPECT_EQ(looksSelected(button), toggle.flag->value()) << "at start";
    const bool before = toggle.flag->value();
    (Board().*toggle.press)();
    Settle();
    EXPECT_EQ(toggle.flag->value(), !before);
    EXPECT_EQ(looksSelected(button), !before) << "after a press";
    // A false looksSelected only says that one of its parts is off; this ties the title colour to
    // isSelected in both directions.
    EXPECT_EQ(!button->isSelected, button->titleColor() == button->textColor());
    // Written on the manager without the handler, so the look can only follow by the board
    // observing the flag.
    toggle.flag->setValue(before);
    Settle();
    EXPECT_EQ(looksSelected(button), before) << "changed elsewhere";
  }
}

TEST_F(ControlBoardTest, SplittingTheNavigatorHidesItAndMarksItsButton) {
  Board().onClickSplitButton();  // not connected: nothing
  Settle();
  EXPECT_FALSE(viewModel.splitWindow->value());
  Connect();
  EXPECT_FALSE(Board().navigatorTitleView->isHidden());
  Board().onClickSplitButton();
  Settle();
  EXPECT_TRUE(viewModel.splitWindow->value());
  EXPECT_TRUE(Board().navigatorBox->isHidden());
  EXPECT_TRUE(Board().navigatorMoreButton->isSelected);
  // Cleared on the view model and not by the button, so the box returns because the board follows
  // splitWindow.
  viewModel.splitWindow->setValue(false);
  Settle();
  EXPECT_FALSE(Board().navigatorBox->isHidden());
  EXPECT_FALSE(Board().navigatorMoreButton->isSelected);
}

TEST_F(ControlBoardTest, ScreenshotsOfTheSideBoard) {
  Config().displayModesPerRow = 3;
  // Compose, four modes and one combined speaker button make six, which fills two rows of three.
  EnableModes(5);
  Config().speakerMode = Config().singleSpeakerMode = true;
  defaults.SetString("CurrentPreset", "Custom");
  Board().resize(ControlBoardController::kWidth, 900);
  Board().show();
  Settle(1s);
  SaveScreenshot(&Board(), "side-board-disconnected");
  manager->isAutoDetect->setValue(true);
  SetDisplayMode(12);
  Connect();
  Settle(1s);
  // Connecting opens boxes that were hidden, so the board is fitted to its contents again before
  // the second picture.
  Board().adjustSize();
  SaveScreenshot(&Board(), "side-board-connected");
  EXPECT_TRUE(ButtonWithTag(12)->isSelected);
}

}  // namespace
