#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <list>
#include <memory>
#include <vector>

#include "Controller/ControlBoard/ControlBoardServices.h"
#include "Manager/CameraManagerTypes.h"
#include "dispatch/Scheduler.h"

class BreathingLightView;
class CustomBalanceSlider;
class CustomButton;
class CustomSwitch;
class CustomView;
class ImageSequenceLayer;
class ImageView;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// The side control board of the full window: one column of four foldable panels.
// - navigator: the miniature of the composed picture (its `metalView` is drawn by the main
//   window); the board shows, hides, folds and splits it off (the view model's splitWindow);
// - control: detection and tracking (one of two layouts, by enableNewDetectLayout), mirror,
//   the three region-kind toggles and the ignore-area button;
// - display: the grid of display-mode buttons, built from the settings;
// - effect: the effect presets and the camera image controls.
// The board writes the user's choices into the camera manager (its switches and command
// queue), the rendering state and the view model; it never talks to the engine. Every visibility
// change and every re-marking of the grid publishes the column's frame 0.1 s later (the view
// model's `frame`). Main thread only; change closures hold the board weakly.
class ControlBoardController : public QWidget {
 public:
  using FlickerMode = ::FlickerMode;
  enum class TextCommand { insertNewline, other };

  static constexpr int kWidth = 240;
  static constexpr std::chrono::microseconds kFrameUpdateDelay{100000};
  static constexpr std::chrono::microseconds kFlickerBlockDelay{150000};
  static constexpr std::chrono::microseconds kGammaBlockDelay{750000};
  static constexpr std::chrono::microseconds kFaceScanMinimum{1000000};
  static constexpr float kFaceScanFrameTime = 0.42f;

  // Builds the views and runs viewDidLoad().
  ControlBoardController(const ControlBoardServices& services, QWidget* parent = nullptr);
  ~ControlBoardController() override;

  // Life cycle (the constructor runs viewDidLoad(); the first show runs the other two).
  void viewDidLoad();
  void viewWillAppear();
  void viewDidAppear();

  void initlayout();
  void setupDisplayModeButtons();
  // Selects the configured default among the offered modes; needs a built offer list.
  void setupDefaultMode();
  void updateDisplayModeButtons();
  void scheduleFrameUpdate();
  void showSimpleUI(bool show);

  // Effect panel.
  void loadPresets();
  void updateEffectConfig();
  float setEV(float value);
  float setLighting(float value);
  float setRangedValue(const RangedControl& control, CustomBalanceSlider* slider, QLineEdit* textField,
                       float value);
  void saveCustomPreset();
  FlickerMode flickerMode() const { return flickerMode_; }
  void setFlickerMode(FlickerMode mode);
  // The Return key in a value field: true when handled.
  bool control(QLineEdit* textField, TextCommand command);

  // Actions.
  void buttonPressed(CustomButton* sender);
  void onClickSplitButton();
  void onClickNavigatorMoreButton();
  void onClickControlMoreButton();
  void onClickDisplayMoreButton();
  void onClickEffectMoreButton();
  void onClickFaceAutoDetect();
  void onClickFaceAutoTrack();
  void onSwitchAutoDetect();
  void onClickAutoTracking();
  void onSwitchMirror();
  void onClickIgnoreButton();
  void onClickRoiButton0();
  void onClickRoiButton1();
  void onClickRoiButton2();
  void onClickPresetPullDown();
  void onClickFlickerEvent(CustomButton* sender);
  void mouseEntered();
  void mouseExited();
  void stopAutoDetecttAnimation();

  // The id a board button stands for (its tag).
  static int tagOf(const CustomButton* button);
  // Marks a button (when there is one) selected or not: isSelected, state and look.
  static void mark(CustomButton* button, bool selected);

  // State.
  bool shouldAudioFit = false;
  std::vector<int> displayModeArray;
  std::vector<CustomButton*> displayModeButtons;
  double faceAutoDetectImageStart = 0;  // seconds on the scheduler's clock
  ImageSequenceLayer* autoDetectAnimationLayer() const { return autoDetectAnimationLayer_.get(); }

  // Views.
  QWidget* contentView = nullptr;
  QWidget* contentStackView = nullptr;
  QWidget* navigatorView = nullptr;
  QWidget* navigatorTitleView = nullptr;
  QLabel* navigatorTitleLabel = nullptr;
  CustomButton* navigatorMoreButton = nullptr;
  CustomButton* splitButton = nullptr;
  QWidget* navigatorBox = nullptr;
  QWidget* metalView = nullptr;

  QLabel* controlTitleLabel = nullptr;
  CustomButton* controlMoreButton = nullptr;
  QWidget* controlBox = nullptr;
  QWidget* autoDetectView0 = nullptr;
  QLabel* autoDetectLabel = nullptr;
  CustomSwitch* autoDetectSwitch = nullptr;
  QWidget* autoTrackView = nullptr;
  CustomButton* autoTrackingButton = nullptr;
  QLabel* autoTrackingLabel = nullptr;
  QWidget* autoDetectView1 = nullptr;
  ImageView* faceAutoDetectImage = nullptr;
  CustomButton* faceAutoDetectButton = nullptr;
  CustomButton* faceAutoTrackButton = nullptr;
  BreathingLightView* breathingLightView = nullptr;
  QLabel* mirrorLabel = nullptr;
  CustomSwitch* mirrorSwitch = nullptr;
  std::array<CustomButton*, 3> roiButtons{};
  CustomView* ignoreButtonView = nullptr;
  CustomButton* ignoreButton = nullptr;

  QLabel* displayTitleLabel = nullptr;
  CustomButton* displayMoreButton = nullptr;
  QWidget* displayModeBox = nullptr;
  std::array<QWidget*, 5> displayStackViews{};

  QLabel* effectLabel = nullptr;
  CustomButton* effectMoreButton = nullptr;
  QWidget* effectBox = nullptr;
  QComboBox* pullDownButton = nullptr;
  QWidget* cameraEffectStackView = nullptr;
  QLabel* evLabel = nullptr;
  CustomBalanceSlider* evSlider = nullptr;
  QLineEdit* evTextField = nullptr;
  QLabel* flickerLabel = nullptr;
  QWidget* flickerStackView = nullptr;
  CustomButton* flickerAutoButton = nullptr;
  CustomButton* flicker50Button = nullptr;
  CustomButton* flicker60Button = nullptr;
  QLabel* lightingLabel = nullptr;
  CustomBalanceSlider* lightingSlider = nullptr;
  QLineEdit* lightingTextField = nullptr;
  QLabel* nrLabel = nullptr;
  CustomBalanceSlider* nrSlider = nullptr;
  QLineEdit* nrTextField = nullptr;
  QLabel* gammaLabel = nullptr;
  CustomBalanceSlider* gammaSlider = nullptr;
  QLineEdit* gammaTextField = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void buildViews();
  QWidget* makePanel(QLabel*& title, CustomButton*& more, QWidget*& box, QWidget** titleRow = nullptr);
  CustomButton* makeTextButton(const QString& title, QWidget* parent, int width);
  void localizeTitles();
  void bindObservers();
  void showPanels(bool connected);
  void toggleBox(CustomButton* sender, QWidget* box);
  void setFaceButtonsEnabled(bool enabled);
  void setDetectControlsEnabled(bool enabled);
  void startAutoDetectAnimation();
  void endAnimation(bool showDefaultImage);
  void onDisplayModeChanged(int mode);
  void onSplitWindowChanged(bool split);
  void setVisibleAndUpdate(QWidget* view, bool visible);
  void selectCustomPreset();
  QString selectedPresetTitle() const;
  void placeThumb(CustomBalanceSlider* slider, float fraction);
  void installSliderHandlers();
  void applyDenoise(float fraction);
  bool isConnected() const;
  void queueBlock(std::chrono::microseconds delay, std::function<void()> block);
  QString text(const char* key) const;

  ControlBoardServices services_;
  FlickerMode flickerMode_ = FlickerMode::automatic;
  std::unique_ptr<ImageSequenceLayer> autoDetectAnimationLayer_;
  Timer faceScanTimer_;
  std::list<Timer> blocks_;  // frame updates and preset blocks still to run
  bool appeared_ = false;
};
