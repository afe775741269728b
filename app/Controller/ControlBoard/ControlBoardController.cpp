/*
 * Connects the side board's widgets to the camera, the settings and the view model. Construction
 * fills the display-mode grid, then subscribes to the camera manager's observable values and runs
 * the connection, mode and flag handlers once by hand. A press on a mode button travels the other
 * way: DisplayModeCatalog decides what it means, the camera gets the new mode, and the whole grid
 * is marked again from the camera's value. Each re-marking ends in a delayed block that lays out
 * the column and publishes its frame. The timers of these blocks share the list blocks_ with the
 * delayed preset steps of the effect panel.
 */
#include "Controller/ControlBoard/ControlBoardController.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Controller/ControlBoard/BoardImages.h"
#include "Controller/ControlBoard/BreathingLightView.h"
#include "Controller/ControlBoard/CustomBalanceSlider.h"
#include "Controller/ControlBoard/CustomButton.h"
#include "Controller/ControlBoard/CustomSwitch.h"
#include "Controller/ControlBoard/CustomView.h"
#include "Controller/ControlBoard/DisplayModeCatalog.h"
#include "Controller/ControlBoard/EffectValues.h"
#include "Controller/ControlBoard/ImageSequenceLayer.h"
#include "Controller/ControlBoard/ImageView.h"
#include "Controller/ControlBoard/ResourceTable.h"
#include "Controller/ControlBoard/ViewAlpha.h"
#include "MetalManager.h"
#include "Manager/CameraManager.h"
#include "Manager/ConfigManager.h"
#include "Manager/LanguageManager.h"
#include "Manager/LogManager.h"
#include "ViewModels/ControlBoardViewModel.h"
#include "defaults/UserDefaults.h"

namespace {

// Lays out `view` and every view inside it at once, innermost first, so that the column's size
// follows a panel shown or hidden just now (Qt would redo one level at each of its next events).
void layOutNow(QWidget* view) {
  // Qt's search takes direct children only and the function recurses itself, so every inner layout
  // is activated before the one around it. A recursive search would return the widgets without
  // that order.
  for (QWidget* child : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) layOutNow(child);
  if (QLayout* layout = view->layout()) layout->activate();
}

}  // namespace

// The views have to exist before viewDidLoad(), which dereferences their pointers without checks.
// The appearance steps wait for the first show event.
ControlBoardController::ControlBoardController(const ControlBoardServices& services, QWidget* parent)
    : QWidget(parent), services_(services) {
  buildViews();
  viewDidLoad();
}

// Defined here because the header only forward-declares ImageSequenceLayer, and the unique_ptr
// holding one needs the complete type to delete it.
ControlBoardController::~ControlBoardController() = default;

// Gives 0 both for a null button and for one that has no "tag" property, since an invalid QVariant
// converts to 0.
int ControlBoardController::tagOf(const CustomButton* button) {
  return button == nullptr ? 0 : button->property("tag").toInt();
}

QString ControlBoardController::text(const char* key) const {
  return QString::fromStdString(services_.languages.localizedString(key));
}

bool ControlBoardController::isConnected() const {
  return services_.camera.connectMode->value() == ConnectMode::connected;
}

void ControlBoardController::mark(CustomButton* button, bool selected) {
  if (button != nullptr) button->markSelected(selected);
}

// ---- Life cycle ----

void ControlBoardController::viewDidLoad() {
  services_.log.debug("");
  navigatorTitleView->setVisible(false);
  navigatorBox->setVisible(false);
  // The grid and the sliders are set up before the observers are bound. A fallback to another mode
  // while the grid is built therefore happens before the board listens, and bindObservers() picks
  // it up by reading the current mode itself.
  initlayout();
  bindObservers();
  localizeTitles();
}

// Covers the fixed titles. The tooltips of the mode buttons are localized separately, when
// setupDisplayModeButtons() builds them or a press changes the combined speaker button.
void ControlBoardController::localizeTitles() {
  navigatorTitleLabel->setText(text("Navigator_panel_name"));
  controlTitleLabel->setText(text("control_panel_name"));
  autoDetectLabel->setText(text("control_panel_detect_name"));
  faceAutoDetectButton->setTitle(text("control_panel_detect_name"));
  autoTrackingLabel->setText(text("control_panel_tracking_name"));
  faceAutoTrackButton->setTitle(text("control_panel_tracking_name"));
  mirrorLabel->setText(text("control_panel_mirror_name"));
  displayTitleLabel->setText(text("display_panel_name"));
  effectLabel->setText(text("effect_panel_name"));
  evLabel->setText(text("effect_panel_ev_name"));
  flickerLabel->setText(text("effect_panel_flicker_name"));
  flickerAutoButton->setTitle(text("effect_panel_auto_name"));
  flicker50Button->setTitle(text("effect_panel_50hz_name"));
  flicker60Button->setTitle(text("effect_panel_60hz_name"));
  lightingLabel->setText(text("effect_panel_lighting_name"));
  nrLabel->setText(text("effect_panel_3dnr_name"));
  gammaLabel->setText(text("effect_panel_gamma_name"));
}

void ControlBoardController::viewWillAppear() { breathingLightView->setupLights(); }

void ControlBoardController::viewDidAppear() {
  // Hides the button and leaves flickerMode_ alone, so the automatic mode can still be the current
  // one, for example as the fallback for a preset.
  if (services_.config.disableAutoFlicker) flickerAutoButton->setVisible(false);
}

void ControlBoardController::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Qt sends a show event each time the widget is shown again; the flag limits the appearance
  // steps to the first one.
  if (appeared_) return;
  appeared_ = true;
  viewWillAppear();
  viewDidAppear();
}

void ControlBoardController::initlayout() {
  services_.log.debug("");
  setupDisplayModeButtons();
  loadPresets();
  evSlider->setType(CustomSliderType::Balance);
  for (CustomBalanceSlider* slider : {lightingSlider, nrSlider, gammaSlider}) slider->setType(CustomSliderType::Normal);
  for (CustomBalanceSlider* slider : {evSlider, lightingSlider, nrSlider, gammaSlider}) slider->setupItems();
  const bool newLayout = services_.config.enableNewDetectLayout;
  // The two detection layouts exclude each other: with the new one, the detection switch row and
  // the tracking row are hidden and autoDetectView1 takes their place.
  autoDetectView0->setVisible(!newLayout);
  autoTrackView->setVisible(!newLayout);
  autoDetectView1->setVisible(newLayout);
}

void ControlBoardController::bindObservers() {
  // The closures stay registered with the camera manager and the view model and may outlive the
  // board. QPointer turns null when the widget is destroyed, so each closure checks it before
  // touching a member.
  QPointer<ControlBoardController> self(this);
  CameraManager& camera = services_.camera;
  camera.detectEvent->addValueChanged([self](double) {
    if (self) self->breathingLightView->blink();
  });
  camera.connectMode->addValueChanged([self](ConnectMode mode) {
    if (self) self->showPanels(mode == ConnectMode::connected);
  });
  // The observer reports changes; this call brings the panels to the state that already holds at
  // binding time. The mode and the flags below are handled in the same way.
  showPanels(isConnected());
  camera.displayMode->addValueChanged([self](Display mode) {
    if (self) self->onDisplayModeChanged(DisplayId::of(mode));
  });
  onDisplayModeChanged(DisplayId::current(camera));

  // Tracking and the ignore area depend on detection: when it is off, their buttons are disabled
  // and their views fade to 0.3. The tracking flag itself is not changed here.
  auto onAutoDetect = [self](bool on) {
    if (!self) return;
    self->autoDetectSwitch->setOn(on, true);
    self->autoTrackingButton->setButtonEnabled(on);
    self->ignoreButton->setButtonEnabled(on);
    ViewAlpha::set(self->autoTrackView, on ? 1.0 : 0.3);
    ViewAlpha::set(self->ignoreButtonView, on ? 1.0 : 0.3);
  };
  camera.isAutoDetect->addValueChanged(onAutoDetect);
  onAutoDetect(camera.isAutoDetect->value());

  auto onAutoTracking = [self](bool on) {
    if (self) mark(self->autoTrackingButton, on);
  };
  camera.isAutoTracking->addValueChanged(onAutoTracking);
  onAutoTracking(camera.isAutoTracking->value());

  // Each outline toggle shows its kind's flag, whoever changes it.
  const std::array outlines{camera.drawNormalRect, camera.drawTrackingRect, camera.drawIgnoreRect};
  // The order of the flags must match roiButtons: index 0 is the normal outline, 1 the tracking
  // outline and 2 the ignore outline. The index is captured by value because the closure runs long
  // after the loop has ended.
  for (std::size_t i = 0; i < outlines.size(); ++i) {
    auto onOutline = [self, i](bool on) {
      if (self) mark(self->roiButtons[i], on);
    };
    outlines[i]->addValueChanged(onOutline);
    onOutline(outlines[i]->value());
  }

  services_.viewModel.splitWindow->addValueChanged([self](bool split) {
    if (self) self->onSplitWindowChanged(split);
  });

  // While face detection runs, both face buttons are disabled, so neither detection nor tracking
  // can be started from them until the flag goes off and stopAutoDetecttAnimation() takes over.
  auto onFaceAutoDetect = [self](bool on) {
    if (!self) return;
    if (on) {
      mark(self->faceAutoDetectButton, true);
      self->faceAutoDetectButton->setButtonEnabled(false);
      self->faceAutoTrackButton->setButtonEnabled(false);
      self->startAutoDetectAnimation();
    } else {
      self->stopAutoDetecttAnimation();
    }
  };
  camera.isFaceAutoDetect->addValueChanged(onFaceAutoDetect);
  onFaceAutoDetect(camera.isFaceAutoDetect->value());

  // Unlike detection, tracking disables just the detection button. The tracking button is not
  // disabled here, as it is the one that can switch tracking off again.
  auto onFaceAutoTracking = [self](bool on) {
    if (!self) return;
    if (on) {
      mark(self->faceAutoTrackButton, true);
      self->faceAutoDetectButton->setButtonEnabled(false);
      self->startAutoDetectAnimation();
    } else {
      mark(self->faceAutoTrackButton, false);
      self->faceAutoDetectButton->setButtonEnabled(true);
      self->stopAutoDetecttAnimation();
    }
  };
  camera.isFaceAutoTracking->addValueChanged(onFaceAutoTracking);
  onFaceAutoTracking(camera.isFaceAutoTracking->value());

  installSliderHandlers();
}

// ---- Display-mode grid ----

void ControlBoardController::setupDisplayModeButtons() {
  displayModeArray.clear();
  // takeAt() hands over the layout item, and deleting that item does not delete the widget it
  // refers to. The buttons are therefore deleted separately below.
  for (QWidget* stack : displayStackViews) {
    while (QLayoutItem* item = stack->layout()->takeAt(0)) delete item;
  }
  // Never called from a mode button's own press, so the buttons can go at once.
  for (CustomButton* button : displayModeButtons) delete button;
  displayModeButtons.clear();

  const auto flags = DisplayModeCatalog::Flags::from(services_.config);
  displayModeArray = DisplayModeCatalog::offeredModes(flags, shouldAudioFit, services_.camera.is360Camera());
  const std::int64_t perRow = services_.config.displayModesPerRow;
  const auto geometry = DisplayModeCatalog::gridGeometry(perRow);
  // No spacing in the geometry means that the rows keep the spacing they already have.
  if (geometry.spacing) {
    for (QWidget* stack : displayStackViews) stack->layout()->setSpacing(*geometry.spacing);
  }
  for (const auto& look : DisplayModeCatalog::buttonsFor(displayModeArray, flags)) {
    auto* button = new CustomButton(QRect(0, 0, geometry.side, geometry.side), services_.scheduler);
    button->setFixedSize(geometry.side, geometry.side);
    // The tag ties a button to its mode: updateDisplayModeButtons() compares it with the current
    // mode and buttonPressed() passes it to the catalog. For the combined speaker button it
    // changes at run time, so read the tag rather than the position in displayModeArray.
    button->setProperty("tag", look.id);
    button->setSelectedImage(BoardImages::image(QString::fromStdString(look.selectedImage)));
    button->setUnselectedImage(BoardImages::image(QString::fromStdString(look.unselectedImage)));
    button->setToolTip(flags.enableButtonTips && !look.tipKey.empty() ? text(look.tipKey.c_str()) : QString());
    connect(button, &QAbstractButton::clicked, this, [this, button] { buttonPressed(button); });
    displayModeButtons.push_back(button);
  }
  // Records which of the five rows received a button, so that empty rows can be hidden below and
  // take no space in the column.
  std::array<bool, 5> used{};
  for (std::size_t i = 0; i < displayModeButtons.size(); ++i) {
    CustomButton* button = displayModeButtons[i];
    const auto placedRow = DisplayModeCatalog::rowFor(i, perRow);
    // A button beyond the available rows stays in displayModeButtons, so it is still marked and
    // still counts as a match for the current mode. The parent gives it an owner that deletes it
    // with the board.
    if (!placedRow) {
      button->setParent(this);  // kept with the board, never shown
      button->hide();
      continue;
    }
    displayStackViews[*placedRow]->layout()->addWidget(button);
    button->show();  // a child added to a shown view stays hidden until shown
    used[*placedRow] = true;
  }
  for (std::size_t r = 0; r < displayStackViews.size(); ++r) displayStackViews[r]->setVisible(used[r]);
  updateDisplayModeButtons();
}

void ControlBoardController::setupDefaultMode() {
  const auto mode = DisplayModeCatalog::defaultMode(services_.config.defaultDisplayMode, displayModeArray);
  // Without a usable default the current mode stays. The update below still runs and may fall back
  // to compose.
  if (mode) DisplayId::choose(services_.camera, *mode);
  updateDisplayModeButtons();
}

// Marks the buttons whose tag equals the current mode. Without a connection every button is
// unmarked and disabled, and the camera's mode is left as it is.
void ControlBoardController::updateDisplayModeButtons() {
  const bool connected = isConnected();
  const int current = DisplayId::current(services_.camera);
  bool matched = false;
  for (CustomButton* button : displayModeButtons) {
    if (connected) {
      const bool selected = tagOf(button) == current;
      matched = matched || selected;
      mark(button, selected);
      button->setButtonEnabled(true);
    } else {
      mark(button, false);
      button->setButtonEnabled(false);
    }
  }
  // The current mode may have no button, for example after the offered modes changed. With mode 91
  // current and no button tagged 91, compose (10) is chosen and its button is marked here by hand,
  // since the loop above compared against 91. If compose is not offered either, no button is
  // marked.
  if (connected && !matched) {
    DisplayId::choose(services_.camera, DisplayId::compose);
    for (CustomButton* button : displayModeButtons) {
      if (tagOf(button) == DisplayId::compose) mark(button, true);
    }
  }
  scheduleFrameUpdate();
}

void ControlBoardController::buttonPressed(CustomButton* sender) {
  // Without a connection the press must not change a mode or a tag, so the sender is unmarked and
  // nothing else happens.
  if (!isConnected()) {
    mark(sender, false);
    return;
  }
  const auto flags = DisplayModeCatalog::Flags::from(services_.config);
  const auto press = DisplayModeCatalog::pressed(tagOf(sender), DisplayId::current(services_.camera), flags);
  // The combined speaker button can switch to its other mode on a press. Its tag, images and
  // tooltip change before the grid is marked again, because the marking compares the tag with the
  // new mode.
  if (press.tag) {
    const auto look = DisplayModeCatalog::combinedSpeakerButton(*press.tag);
    sender->setProperty("tag", *press.tag);
    sender->setSelectedImage(BoardImages::image(QString::fromStdString(look.selectedImage)));
    sender->setUnselectedImage(BoardImages::image(QString::fromStdString(look.unselectedImage)));
    sender->setToolTip(flags.enableButtonTips ? text(look.tipKey.c_str()) : QString());
  }
  if (press.mode) DisplayId::choose(services_.camera, *press.mode);
  updateDisplayModeButtons();
}

// Calls are not merged: three calls within 0.1 s queue three blocks, and each publishes the
// geometry found when it runs, so the last one leaves the final frame.
void ControlBoardController::scheduleFrameUpdate() {
  QPointer<ControlBoardController> self(this);
  queueBlock(kFrameUpdateDelay, [self] {
    if (!self) return;
    // The layout has to be brought up to date first; otherwise the geometry read next could still
    // be the one from before a panel was shown or hidden.
    layOutNow(self->contentStackView);
    self->services_.viewModel.frame->setValue(QRectF(self->contentStackView->geometry()));
  });
}

void ControlBoardController::queueBlock(std::chrono::microseconds delay, std::function<void()> block) {
  // Handles of blocks that have run are dropped on the next call, which keeps the list from
  // growing over the life of the board.
  blocks_.remove_if([](const Timer& timer) { return !timer.isActive(); });
  blocks_.push_back(services_.scheduler.scheduleAfter(delay, std::move(block)));
}

void ControlBoardController::showSimpleUI(bool show) {
  services_.log.debug(show ? "show true" : "show false");
  updateDisplayModeButtons();
}
