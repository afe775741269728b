/*
 * Drives the control board's effect panel as a user would, through the preset pull-down, the value
 * fields, the sliders and the flicker buttons, and checks where each value ends up. Camera values
 * arrive in the fixture's command list with a time stamp, while noise reduction and lighting go
 * straight to the rendering state. Work for the camera is queued, so a test has to call Settle,
 * which also moves the test clock, before it looks for a command. Choices are kept in the user
 * defaults and in the presets of the shared configuration.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "BoardFixture.h"
#include "Controller/ControlBoard/ControlBoardController.h"
#include "Controller/ControlBoard/CustomBalanceSlider.h"
#include "Controller/ControlBoard/CustomButton.h"

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

// The board is built on first use and not in the constructor, so a test can first store defaults,
// change presets or replace the camera manager.
class EffectPanelTest : public BoardFixture {
 protected:
  ControlBoardController& Board() {
    if (!board) {
      board = std::make_unique<ControlBoardController>(Services());
      Settle();
    }
    return *board;
  }
  // Moves the selection and then calls the panel's handler by hand, as the user's choice would.
  // Qt's findText gives -1 for an unknown title, which would leave nothing selected, so the title
  // must match a preset's name.
  void Choose(const QString& title) {
    Board().pullDownButton->setCurrentIndex(Board().pullDownButton->findText(title));
    Board().onClickPresetPullDown();
  }
  // Types the text and presses Return. The result tells whether the board accepted the key, and is
  // taken before the queue runs.
  bool Return(QLineEdit* field, const QString& text) {
    field->setText(text);
    const bool handled = Board().control(field, ControlBoardController::TextCommand::insertNewline);
    Settle();  // a command reaches the camera
    return handled;
  }
  // A reference into the live configuration, so a change here is what the board applies next.
  // Index 0 is Standard, 1 Bright and 2 Custom.
  PresetModel& Preset(std::size_t index) { return *Config().presets[index]; }

  std::unique_ptr<ControlBoardController> board;
};

TEST_F(EffectPanelTest, PresetsFillThePullDownAndTheStoredChoiceIsSelected) {
  // Has to come before the first Board() call, which builds the panel that shows the stored
  // choice.
  defaults.SetString("CurrentPreset", "Bright");
  EXPECT_EQ(Board().pullDownButton->count(), 3);
  EXPECT_EQ(Board().pullDownButton->currentText(), "Bright");
  Choose("Custom");
  EXPECT_EQ(defaults.String("CurrentPreset"), "Custom");
  // isHidden and not isVisible: the board itself is not shown here, and Qt reports a child of such
  // a widget as not visible whatever its own state.
  EXPECT_FALSE(Board().cameraEffectStackView->isHidden());
  Choose("Standard");
  EXPECT_TRUE(Board().cameraEffectStackView->isHidden());
}

// Showing or hiding the camera's controls publishes the column's new frame a tenth of a second
// later, at its new height; choosing the custom preset also asks for the board's end.
TEST_F(EffectPanelTest, ThePresetChoicePublishesTheColumnAtItsNewHeight) {
  Config().displayModesPerRow = 3;
  Connect();
  Board().show();
  // Lets the frames published by the first layout pass before the listeners are attached;
  // otherwise they would be counted below.
  Settle(1s);
  std::vector<double> heights;
  std::vector<bool> ends;
  viewModel.frame->addValueChanged([&](const QRectF& frame) { heights.push_back(frame.height()); });
  viewModel.advancedEffect->addValueChanged([&](bool on) { ends.push_back(on); });
  Choose("Custom");
  Settle(90ms);
  EXPECT_TRUE(heights.empty()) << "not before a tenth of a second";
  // 90 ms and 10 ms together reach the tenth of a second exactly, so a frame published early or
  // late fails one of the two checks.
  Settle(10ms);
  ASSERT_EQ(heights.size(), 1u);
  const double withControls = heights.back();
  EXPECT_EQ(ends, std::vector<bool>{true});
  Choose("Standard");
  Settle(100ms);
  ASSERT_EQ(heights.size(), 2u);
  // A hidden widget still has its size hint, so the stack can be measured after it has gone. Half
  // its height is enough to prove that the column shrank, without depending on exact spacings.
  EXPECT_LT(heights.back() + Board().cameraEffectStackView->sizeHint().height() / 2, withControls)
      << "the column shrinks at once, not at Qt's next layout pass";
  EXPECT_EQ(ends, std::vector<bool>{true}) << "another preset asks for nothing";
  // Runs what is still queued while heights and ends exist, because the listeners hold them by
  // reference.
  Settle(1s);
}

TEST_F(EffectPanelTest, APresetIsAppliedInThreeDelayedBlocks) {
  Preset(1).flickr = 2;
  Preset(1).gamma = 180;
  Preset(1).nr = 60;
  Board();
  // Building the board may already have queued commands; from here on the list holds what the
  // choice causes.
  commands.clear();
  // The commands are compared with exact times, so the start is read from the scheduler's own
  // clock and before the choice is made.
  const auto start = scheduler.clock().Now();
  Choose("Bright");
  // Noise reduction and lighting at once, in the rendering state.
  EXPECT_FLOAT_EQ(metal.denoise, 0.6f);
  EXPECT_FLOAT_EQ(manager->nr().value, 0.6f);
  EXPECT_FLOAT_EQ(metal.brightness, 0.8f);
  EXPECT_EQ(Board().lightingTextField->text(), "80");
  EXPECT_EQ(Board().flickerMode(), ControlBoardController::FlickerMode::sixty);
  EXPECT_TRUE(commands.empty());

  // Zero milliseconds runs the work that is due now without moving the clock. The preset's
  // exposure of 1.0 lies at (1 + 2) / 4 = 0.75 of the range from -2 to 2.
  Settle(0ms);
  EXPECT_THAT(commands, ElementsAre(Command{UVCMode::brightness, 0.75f, start}));
  EXPECT_EQ(Board().evTextField->text(), "1.0");
  // 149 ms and then 1 ms pin the edge: the flicker command must come at 150 ms and not earlier.
  Settle(149ms);
  EXPECT_EQ(commands.size(), 1u);
  Settle(1ms);
  EXPECT_EQ(commands.back(), (Command{UVCMode::flicker, 2.0f, start + 150ms}));
  // 150 + 599 = 749 ms, still two commands; gamma follows at 750. Its value is (180 - 100) / (500
  // - 100) = 0.2.
  Settle(599ms);
  EXPECT_EQ(commands.size(), 2u);
  Settle(1ms);
  EXPECT_EQ(commands.back(), (Command{UVCMode::gamma, 0.2f, start + 750ms}));
  EXPECT_EQ(Board().gammaTextField->text(), "180");
}

TEST_F(EffectPanelTest, ControlsTheCameraDoesNotOfferGetNoCommandAndKeepTheirFields) {
  // The old manager is destroyed before Make builds another, and both come before Board(), so that
  // the panel is built on the new one.
  manager.reset();
  Make();  // a camera whose controls were never read offers none
  Board();
  Board().evTextField->setText("kept");
  Choose("Bright");
  Settle(1s);
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(Board().evTextField->text(), "kept");
  EXPECT_EQ(Board().lightingTextField->text(), "80");  // lighting is always applied
  // A preset whose flicker is out of range selects automatic flicker.
  Preset(0).flickr = 7;
  Choose("Standard");
  EXPECT_EQ(Board().flickerMode(), ControlBoardController::FlickerMode::automatic);
  EXPECT_TRUE(Board().flickerAutoButton->isSelected);
}

TEST_F(EffectPanelTest, ReturnInAValueField) {
  Choose("Standard");
  Settle(1s);
  commands.clear();
  // Out of range input is moved to the nearer end, and both the field and the command show it: 3
  // becomes 2.0 and is sent as 1, -5 becomes -2.0 and is sent as 0.
  EXPECT_TRUE(Return(Board().evTextField, "3"));
  EXPECT_EQ(Board().evTextField->text(), "2.0");
  EXPECT_EQ(commands.back().value, 1.0f);
  EXPECT_TRUE(Return(Board().evTextField, "-5"));
  EXPECT_EQ(Board().evTextField->text(), "-2.0");
  EXPECT_EQ(commands.back().value, 0.0f);
  // Rounded up to hundredths, first the value and then the fraction: 1.234 becomes 1.24, and (1.24
  // + 2) / 4 is 0.81. The field shows the rounded value, and the preset stores it as well.
  EXPECT_TRUE(Return(Board().evTextField, "1.234"));
  EXPECT_EQ(Board().evTextField->text(), "1.24");
  EXPECT_EQ(commands.back().value, 0.81f);
  EXPECT_EQ(Board().pullDownButton->currentText(), "Custom");  // a typed value is the custom preset's
  EXPECT_DOUBLE_EQ(Preset(2).ev, 1.24);

  cameraControl->SetPuControl(kBrightness, {-50, 50, 0, 0, 1});  // the camera is back in the middle
  // The last command left the camera at 0.81. Without reading the controls again the panel would
  // compare the next value with that and send a command.
  ReadCameraControls();
  commands.clear();
  EXPECT_TRUE(Return(Board().evTextField, "0"));  // the camera's current value (0.5) sends nothing
  EXPECT_TRUE(commands.empty());

  EXPECT_TRUE(Return(Board().lightingTextField, "150"));
  EXPECT_EQ(Board().lightingTextField->text(), "100");
  EXPECT_FLOAT_EQ(metal.brightness, 1.0f);
  EXPECT_TRUE(Return(Board().lightingTextField, "49.5"));
  EXPECT_EQ(Board().lightingTextField->text(), "50");

  EXPECT_TRUE(Return(Board().nrTextField, "25"));
  EXPECT_FLOAT_EQ(metal.denoise, 0.25f);  // the same 0-to-1 scale as the slider and the presets

  // Text that is no number is refused: the call returns false and the field keeps what was typed,
  // so the user can correct it.
  EXPECT_FALSE(Return(Board().gammaTextField, "bright"));
  EXPECT_EQ(Board().gammaTextField->text(), "bright");
  EXPECT_FALSE(Board().control(Board().evTextField, ControlBoardController::TextCommand::other));
}

TEST_F(EffectPanelTest, DraggingASliderSelectsTheCustomPresetAndTheReleaseSendsOneCommand) {
  Choose("Standard");
  Settle(1s);
  commands.clear();
  CustomBalanceSlider* slider = Board().evSlider;
  const double h = slider->thumbSize.height();
  // The thumb's centre travels from h / 2 to width - h / 2, so W is the usable length and h / 2 +
  // W * f is the point for fraction f. Here 0.75 stands for an exposure of -2 + 0.75 * 4 = 1.0.
  const double W = slider->width() - h;
  slider->pannedWithRecognizer(CustomBalanceSlider::PanState::began, {h / 2 + W / 2, 8});
  slider->pannedWithRecognizer(CustomBalanceSlider::PanState::changed, {h / 2 + W * 0.75, 8});
  // Runs the queue in the middle of the drag, so that the empty command list below means nothing
  // was sent and not merely that something was still waiting.
  Settle();
  EXPECT_EQ(Board().pullDownButton->currentText(), "Custom");
  EXPECT_TRUE(Board().cameraEffectStackView->isHidden());  // selecting applies nothing
  EXPECT_TRUE(commands.empty());
  slider->pannedWithRecognizer(CustomBalanceSlider::PanState::ended, {h / 2 + W * 0.75, 8});
  Settle();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].mode, UVCMode::brightness);
  EXPECT_NEAR(commands[0].value, 0.75f, 0.01f);
  EXPECT_NEAR(Preset(2).ev, 1.0, 0.02);
  EXPECT_EQ(defaults.String("CurrentPreset"), "Custom");

  // Reuses h and W from the exposure slider, which holds as long as both sliders have the same
  // width and thumb. No Settle is needed before the check, since noise reduction is set directly
  // in the rendering state.
  Board().nrSlider->pannedWithRecognizer(CustomBalanceSlider::PanState::began, {h / 2, 8});
  Board().nrSlider->pannedWithRecognizer(CustomBalanceSlider::PanState::changed, {h / 2 + W * 0.5, 8});
  Board().nrSlider->pannedWithRecognizer(CustomBalanceSlider::PanState::ended, {h / 2 + W * 0.5, 8});
  EXPECT_NEAR(metal.denoise, 0.5f, 0.01f);
}

TEST_F(EffectPanelTest, FlickerButtonsMarkOneQueueTheChoiceAndStoreItInThePresets) {
  Choose("Standard");
  Settle(1s);
  commands.clear();
  Board().onClickFlickerEvent(Board().flicker60Button);
  EXPECT_TRUE(Board().flicker60Button->isSelected);
  EXPECT_FALSE(Board().flickerAutoButton->isSelected);
  EXPECT_FALSE(Board().flicker50Button->isSelected);
  EXPECT_EQ(Board().pullDownButton->currentText(), "Custom");
  // The user's choice, although the camera still reports automatic.
  EXPECT_EQ(manager->flicker().value, FlickerMode::automatic);
  // Flicker belongs to all presets, the factory ones included; otherwise a change of preset would
  // undo the user's choice.
  for (const auto& preset : Config().presets) EXPECT_EQ(preset->flickr, 2) << preset->name;
  Settle();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].mode, UVCMode::flicker);
  EXPECT_EQ(commands[0].value, 2.0f);

  // The camera took it and reports sixty now: choosing sixty again sends nothing.
  commands.clear();
  Board().onClickFlickerEvent(Board().flicker60Button);
  Settle();
  EXPECT_TRUE(commands.empty());
}

TEST_F(EffectPanelTest, CustomSaveSharesGammaAndStoresUnparsedFieldsAsZero) {
  Choose("Custom");
  Board().evTextField->setText("1.5");
  Board().lightingTextField->setText("70");
  Board().nrTextField->setText("20");
  Board().gammaTextField->setText("180");
  Board().saveCustomPreset();
  // Gamma is written to each preset, whereas exposure, lighting and noise reduction go to the
  // custom one alone, which is why Standard keeps its lighting of 50 below.
  for (const auto& preset : Config().presets) EXPECT_EQ(preset->gamma, 180) << preset->name;
  EXPECT_DOUBLE_EQ(Preset(2).ev, 1.5);
  EXPECT_EQ(Preset(2).lighting, 70);
  EXPECT_EQ(Preset(2).nr, 20);
  EXPECT_EQ(Preset(0).lighting, 50);

  Board().gammaTextField->setText("n/a");
  Board().nrTextField->setText("x");
  Board().saveCustomPreset();
  // A field that does not parse is stored as 0 in the custom preset, but that 0 is not shared:
  // Standard keeps the 180 from the save before.
  EXPECT_EQ(Preset(2).gamma, 0);
  EXPECT_EQ(Preset(2).nr, 0);
  EXPECT_EQ(Preset(0).gamma, 180);

  // A factory preset records the choice only.
  Choose("Standard");
  Board().gammaTextField->setText("400");
  Board().saveCustomPreset();
  EXPECT_EQ(Preset(0).gamma, 180);
  EXPECT_EQ(defaults.String("CurrentPreset"), "Standard");
}

TEST_F(EffectPanelTest, AnEmptyRangeSendsNothingAndShowsTheMinimum) {
  // Minimum and maximum are both 300, so the range has no width and a position in it would be 0 /
  // 0.
  cameraControl->SetPuControl(kGamma, {300, 300, 300, 300, 1});
  ReadCameraControls();
  Choose("Standard");
  Settle(1s);
  // The list is not cleared in this test, so building the board is covered as well as applying the
  // preset.
  for (const auto& command : commands) EXPECT_NE(command.mode, UVCMode::gamma);
  EXPECT_TRUE(Return(Board().gammaTextField, "250"));
  EXPECT_EQ(Board().gammaTextField->text(), "300");
  for (const auto& command : commands) EXPECT_FALSE(std::isnan(command.value));
}

}  // namespace
