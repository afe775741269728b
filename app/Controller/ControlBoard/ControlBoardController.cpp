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
#include "Manager/ConfigManager.h"
#include "Manager/LanguageManager.h"
#include "Manager/LogManager.h"
#include "ViewModels/ControlBoardViewModel.h"
#include "defaults/UserDefaults.h"

namespace {

using Flag = ControlBoardCamera::Flag;
constexpr const char* kCurrentPreset = "CurrentPreset";
constexpr int kSliderWidth = 130;
constexpr int kSliderHeight = 16;

// Marked selected: isSelected, state on, restyled (the layer's background stays clear).
void mark(CustomButton* button, bool selected) {
  if (button == nullptr) return;
  button->isSelected = selected;
  button->setState(selected);
  button->updateSelectedAppearance(selected);
}

void styleLabel(QLabel* label) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, ResourceTable::color("216Color", Qt::lightGray));
  label->setPalette(palette);
}

// Lays out `view` and every view inside it at once, innermost first, so that the column's size
// follows a panel shown or hidden just now (Qt would redo one level at each of its next events).
void layOutNow(QWidget* view) {
  for (QWidget* child : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) layOutNow(child);
  if (QLayout* layout = view->layout()) layout->activate();
}

QWidget* row(QWidget* parent, std::initializer_list<QWidget*> views, int spacing = 8) {
  auto* line = new QWidget(parent);
  auto* layout = new QHBoxLayout(line);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* view : views) layout->addWidget(view);
  layout->addStretch(1);
  return line;
}

}  // namespace

ControlBoardController::ControlBoardController(const ControlBoardServices& services, QWidget* parent)
    : QWidget(parent), services_(services) {
  buildViews();
  viewDidLoad();
}

ControlBoardController::~ControlBoardController() = default;

int ControlBoardController::tagOf(const CustomButton* button) {
  return button == nullptr ? 0 : button->property("tag").toInt();
}

QString ControlBoardController::text(const char* key) const {
  return QString::fromStdString(services_.languages.localizedString(key));
}

bool ControlBoardController::isConnected() const {
  return services_.camera.connectMode() == ControlBoardCamera::kConnected;
}

CustomButton* ControlBoardController::makeTextButton(const QString& title, QWidget* parent, int width) {
  auto* button = new CustomButton(QRect(0, 0, width, 24), services_.scheduler, parent);
  button->setFixedSize(width, 24);
  button->setCornerRadius(4);
  button->setBorderWidth(1);
  button->setBorderColor(ResourceTable::color("75Color", Qt::darkGray));
  button->setActiveBorderColor(ResourceTable::color("tintColor", Qt::blue));
  button->setHoverColor(ResourceTable::color("75Color", Qt::darkGray));
  button->setTextColor(ResourceTable::color("216Color", Qt::lightGray));
  button->setActiveTextColor(ResourceTable::color("tintColor", Qt::blue));
  button->setTitle(title);
  return button;
}

QWidget* ControlBoardController::makePanel(QLabel*& title, CustomButton*& more, QWidget*& box, QWidget** titleRow) {
  auto* panel = new QWidget(contentStackView);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(10, 6, 10, 6);
  layout->setSpacing(6);
  title = new QLabel(panel);
  styleLabel(title);
  QFont font = title->font();
  font.setBold(true);
  title->setFont(font);
  more = makeTextButton(QStringLiteral("\u2013"), panel, 24);
  auto* header = new QWidget(panel);
  auto* headerLayout = new QHBoxLayout(header);
  headerLayout->setContentsMargins(0, 0, 0, 0);
  headerLayout->addWidget(title);
  headerLayout->addStretch(1);
  headerLayout->addWidget(more);
  if (titleRow != nullptr) *titleRow = header;
  layout->addWidget(header);
  box = new QWidget(panel);
  layout->addWidget(box);
  return panel;
}

void ControlBoardController::buildViews() {
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, ResourceTable::color("59Color", Qt::darkGray));
  setPalette(palette);
  setFixedWidth(kWidth);

  contentView = this;
  contentStackView = new QWidget(this);
  contentStackView->setFixedWidth(kWidth);
  auto* column = new QVBoxLayout(contentStackView);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->setSizeConstraint(QLayout::SetFixedSize);

  // Navigator.
  navigatorView = makePanel(navigatorTitleLabel, navigatorMoreButton, navigatorBox, &navigatorTitleView);
  splitButton = makeTextButton(QStringLiteral("\u2197"), navigatorTitleView, 24);
  static_cast<QHBoxLayout*>(navigatorTitleView->layout())->insertWidget(2, splitButton);
  auto* navigatorLayout = new QVBoxLayout(navigatorBox);
  navigatorLayout->setContentsMargins(0, 0, 0, 0);
  metalView = new QWidget(navigatorBox);
  metalView->setFixedSize(kWidth - 20, (kWidth - 20) * 9 / 16);
  metalView->setAutoFillBackground(true);
  QPalette navigatorPalette = metalView->palette();
  navigatorPalette.setColor(QPalette::Window, Qt::black);
  metalView->setPalette(navigatorPalette);
  navigatorLayout->addWidget(metalView);
  column->addWidget(navigatorView);

  // Control.
  QWidget* controlPanel = makePanel(controlTitleLabel, controlMoreButton, controlBox);
  auto* controlLayout = new QVBoxLayout(controlBox);
  controlLayout->setContentsMargins(0, 0, 0, 0);
  controlLayout->setSpacing(6);

  autoDetectLabel = new QLabel(controlBox);
  styleLabel(autoDetectLabel);
  autoDetectSwitch = new CustomSwitch(QRect(0, 0, 36, 18), services_.scheduler, controlBox);
  autoDetectSwitch->setFixedSize(36, 18);
  breathingLightView = new BreathingLightView(services_.scheduler, controlBox);
  breathingLightView->setFixedSize(14, 14);
  autoDetectView0 = row(controlBox, {autoDetectLabel, breathingLightView, autoDetectSwitch});
  controlLayout->addWidget(autoDetectView0);

  autoTrackingButton = makeTextButton(QStringLiteral("\u25CE"), controlBox, 24);
  autoTrackingLabel = new QLabel(controlBox);
  styleLabel(autoTrackingLabel);
  autoTrackView = row(controlBox, {autoTrackingButton, autoTrackingLabel});
  controlLayout->addWidget(autoTrackView);

  faceAutoDetectImage = new ImageView(controlBox);
  faceAutoDetectImage->setFixedSize(40, 40);
  faceAutoDetectButton = makeTextButton(QString(), controlBox, 80);
  faceAutoTrackButton = makeTextButton(QString(), controlBox, 80);
  autoDetectView1 = row(controlBox, {faceAutoDetectImage, faceAutoDetectButton, faceAutoTrackButton});
  controlLayout->addWidget(autoDetectView1);

  mirrorLabel = new QLabel(controlBox);
  styleLabel(mirrorLabel);
  mirrorSwitch = new CustomSwitch(QRect(0, 0, 36, 18), services_.scheduler, controlBox);
  mirrorSwitch->setFixedSize(36, 18);
  controlLayout->addWidget(row(controlBox, {mirrorLabel, mirrorSwitch}));

  const char* roiTitles[] = {"\u25A1", "\u25A3", "\u25A8"};
  std::vector<QWidget*> roiViews;
  for (std::size_t i = 0; i < roiButtons.size(); ++i) {
    roiButtons[i] = makeTextButton(QString::fromUtf8(roiTitles[i]), controlBox, 30);
  }
  ignoreButtonView = new CustomView(controlBox);
  ignoreButtonView->setFixedSize(30, 30);
  ignoreButtonView->setCornerRadius(4);
  ignoreButtonView->setColor(ResourceTable::color("75Color", Qt::darkGray));
  ignoreButton = makeTextButton(QStringLiteral("\u2298"), ignoreButtonView, 24);
  ignoreButton->move(3, 3);
  ignoreButtonView->installEventFilter(this);
  controlLayout->addWidget(row(controlBox, {roiButtons[0], roiButtons[1], roiButtons[2], ignoreButtonView}));
  column->addWidget(controlPanel);

  // Display.
  QWidget* displayPanel = makePanel(displayTitleLabel, displayMoreButton, displayModeBox);
  auto* displayLayout = new QVBoxLayout(displayModeBox);
  displayLayout->setContentsMargins(0, 0, 0, 0);
  displayLayout->setSpacing(8);
  for (auto& stack : displayStackViews) {
    stack = new QWidget(displayModeBox);
    auto* layout = new QHBoxLayout(stack);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignLeft);
    displayLayout->addWidget(stack);
  }
  column->addWidget(displayPanel);

  // Effect.
  QWidget* effectPanel = makePanel(effectLabel, effectMoreButton, effectBox);
  auto* effectLayout = new QVBoxLayout(effectBox);
  effectLayout->setContentsMargins(0, 0, 0, 0);
  pullDownButton = new QComboBox(effectBox);
  effectLayout->addWidget(pullDownButton);
  cameraEffectStackView = new QWidget(effectBox);
  auto* effects = new QVBoxLayout(cameraEffectStackView);
  effects->setContentsMargins(0, 0, 0, 0);
  effects->setSpacing(4);
  auto addSlider = [&](QLabel*& label, CustomBalanceSlider*& slider, QLineEdit*& field) {
    label = new QLabel(cameraEffectStackView);
    styleLabel(label);
    slider = new CustomBalanceSlider(QRect(0, 0, kSliderWidth, kSliderHeight), cameraEffectStackView);
    slider->setFixedSize(kSliderWidth, kSliderHeight);
    field = new QLineEdit(cameraEffectStackView);
    field->setFixedWidth(56);
    field->installEventFilter(this);
    effects->addWidget(label);
    effects->addWidget(row(cameraEffectStackView, {slider, field}));
  };
  addSlider(evLabel, evSlider, evTextField);
  flickerLabel = new QLabel(cameraEffectStackView);
  styleLabel(flickerLabel);
  effects->addWidget(flickerLabel);
  flickerAutoButton = makeTextButton(QString(), cameraEffectStackView, 66);
  flicker50Button = makeTextButton(QString(), cameraEffectStackView, 66);
  flicker60Button = makeTextButton(QString(), cameraEffectStackView, 66);
  flickerStackView = row(cameraEffectStackView, {flickerAutoButton, flicker50Button, flicker60Button}, 6);
  effects->addWidget(flickerStackView);
  int flickerTag = 10;
  for (CustomButton* button : {flickerAutoButton, flicker50Button, flicker60Button}) {
    button->setProperty("tag", flickerTag++);
    connect(button, &QAbstractButton::clicked, this, [this, button] { onClickFlickerEvent(button); });
  }
  addSlider(lightingLabel, lightingSlider, lightingTextField);
  addSlider(nrLabel, nrSlider, nrTextField);
  addSlider(gammaLabel, gammaSlider, gammaTextField);
  effectLayout->addWidget(cameraEffectStackView);
  column->addWidget(effectPanel);

  // Actions.
  connect(splitButton, &QAbstractButton::clicked, this, [this] { onClickSplitButton(); });
  connect(navigatorMoreButton, &QAbstractButton::clicked, this, [this] { onClickNavigatorMoreButton(); });
  connect(controlMoreButton, &QAbstractButton::clicked, this, [this] { onClickControlMoreButton(); });
  connect(displayMoreButton, &QAbstractButton::clicked, this, [this] { onClickDisplayMoreButton(); });
  connect(effectMoreButton, &QAbstractButton::clicked, this, [this] { onClickEffectMoreButton(); });
  connect(faceAutoDetectButton, &QAbstractButton::clicked, this, [this] { onClickFaceAutoDetect(); });
  connect(faceAutoTrackButton, &QAbstractButton::clicked, this, [this] { onClickFaceAutoTrack(); });
  connect(autoTrackingButton, &QAbstractButton::clicked, this, [this] { onClickAutoTracking(); });
  connect(ignoreButton, &QAbstractButton::clicked, this, [this] { onClickIgnoreButton(); });
  connect(roiButtons[0], &QAbstractButton::clicked, this, [this] { onClickRoiButton0(); });
  connect(roiButtons[1], &QAbstractButton::clicked, this, [this] { onClickRoiButton1(); });
  connect(roiButtons[2], &QAbstractButton::clicked, this, [this] { onClickRoiButton2(); });
  connect(pullDownButton, &QComboBox::activated, this, [this] { onClickPresetPullDown(); });
  autoDetectSwitch->action = [this] { onSwitchAutoDetect(); };
  mirrorSwitch->action = [this] { onSwitchMirror(); };
}

// ---- Life cycle ----

void ControlBoardController::viewDidLoad() {
  services_.log.debug("");
  navigatorTitleView->setVisible(false);
  navigatorBox->setVisible(false);
  initlayout();
  bindObservers();
  localizeTitles();
}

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
  if (services_.config.disableAutoFlicker) flickerAutoButton->setVisible(false);
}

void ControlBoardController::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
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
  autoDetectView0->setVisible(!newLayout);
  autoTrackView->setVisible(!newLayout);
  autoDetectView1->setVisible(newLayout);
}

void ControlBoardController::bindObservers() {
  QPointer<ControlBoardController> self(this);
  ControlBoardCamera& camera = services_.camera;
  camera.addDetectEventChanged([self](double) {
    if (self) self->breathingLightView->blink();
  });
  camera.addConnectModeChanged([self](int mode) {
    if (self) self->showPanels(mode == ControlBoardCamera::kConnected);
  });
  showPanels(isConnected());
  camera.addDisplayModeChanged([self](int mode) {
    if (self) self->onDisplayModeChanged(mode);
  });
  onDisplayModeChanged(camera.displayMode());

  auto onAutoDetect = [self](bool on) {
    if (!self) return;
    self->autoDetectSwitch->setOn(on, true);
    self->autoTrackingButton->setButtonEnabled(on);
    self->ignoreButton->setButtonEnabled(on);
    ViewAlpha::set(self->autoTrackView, on ? 1.0 : 0.3);
    ViewAlpha::set(self->ignoreButtonView, on ? 1.0 : 0.3);
  };
  camera.addFlagChanged(Flag::isAutoDetect, onAutoDetect);
  onAutoDetect(camera.flag(Flag::isAutoDetect));

  auto onAutoTracking = [self](bool on) {
    if (self) mark(self->autoTrackingButton, on);
  };
  camera.addFlagChanged(Flag::isAutoTracking, onAutoTracking);
  onAutoTracking(camera.flag(Flag::isAutoTracking));

  // Each outline toggle shows its kind's flag, whoever changes it.
  constexpr std::array<Flag, 3> outlines{Flag::drawNormalRect, Flag::drawTrackingRect, Flag::drawIgnoreRect};
  for (std::size_t i = 0; i < outlines.size(); ++i) {
    auto onOutline = [self, i](bool on) {
      if (self) mark(self->roiButtons[i], on);
    };
    camera.addFlagChanged(outlines[i], onOutline);
    onOutline(camera.flag(outlines[i]));
  }

  services_.viewModel.splitWindow->addValueChanged([self](bool split) {
    if (self) self->onSplitWindowChanged(split);
  });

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
  camera.addFlagChanged(Flag::isFaceAutoDetect, onFaceAutoDetect);
  onFaceAutoDetect(camera.flag(Flag::isFaceAutoDetect));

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
  camera.addFlagChanged(Flag::isFaceAutoTracking, onFaceAutoTracking);
  onFaceAutoTracking(camera.flag(Flag::isFaceAutoTracking));

  installSliderHandlers();
}

// ---- Display-mode grid ----

void ControlBoardController::setupDisplayModeButtons() {
  displayModeArray.clear();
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
  if (geometry.spacing) {
    for (QWidget* stack : displayStackViews) stack->layout()->setSpacing(*geometry.spacing);
  }
  for (const auto& look : DisplayModeCatalog::buttonsFor(displayModeArray, flags)) {
    auto* button = new CustomButton(QRect(0, 0, geometry.side, geometry.side), services_.scheduler);
    button->setFixedSize(geometry.side, geometry.side);
    button->setProperty("tag", look.id);
    button->setSelectedImage(BoardImages::image(QString::fromStdString(look.selectedImage)));
    button->setUnselectedImage(BoardImages::image(QString::fromStdString(look.unselectedImage)));
    button->setToolTip(flags.enableButtonTips && !look.tipKey.empty() ? text(look.tipKey.c_str()) : QString());
    connect(button, &QAbstractButton::clicked, this, [this, button] { buttonPressed(button); });
    displayModeButtons.push_back(button);
  }
  std::array<bool, 5> used{};
  for (std::size_t i = 0; i < displayModeButtons.size(); ++i) {
    CustomButton* button = displayModeButtons[i];
    const auto placedRow = DisplayModeCatalog::rowFor(i, perRow);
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
  if (mode) services_.camera.setDisplayMode(*mode);
  updateDisplayModeButtons();
}

void ControlBoardController::updateDisplayModeButtons() {
  const bool connected = isConnected();
  const int current = services_.camera.displayMode();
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
  if (connected && !matched) {
    services_.camera.setDisplayMode(DisplayId::compose);
    for (CustomButton* button : displayModeButtons) {
      if (tagOf(button) == DisplayId::compose) mark(button, true);
    }
  }
  scheduleFrameUpdate();
}

void ControlBoardController::buttonPressed(CustomButton* sender) {
  if (!isConnected()) {
    mark(sender, false);
    return;
  }
  const auto flags = DisplayModeCatalog::Flags::from(services_.config);
  const auto press = DisplayModeCatalog::pressed(tagOf(sender), services_.camera.displayMode(), flags);
  if (press.tag) {
    const auto look = DisplayModeCatalog::combinedSpeakerButton(*press.tag);
    sender->setProperty("tag", *press.tag);
    sender->setSelectedImage(BoardImages::image(QString::fromStdString(look.selectedImage)));
    sender->setUnselectedImage(BoardImages::image(QString::fromStdString(look.unselectedImage)));
    sender->setToolTip(flags.enableButtonTips ? text(look.tipKey.c_str()) : QString());
  }
  if (press.mode) services_.camera.setDisplayMode(*press.mode);
  updateDisplayModeButtons();
}

void ControlBoardController::scheduleFrameUpdate() {
  QPointer<ControlBoardController> self(this);
  queueBlock(kFrameUpdateDelay, [self] {
    if (!self) return;
    layOutNow(self->contentStackView);
    self->services_.viewModel.frame->setValue(QRectF(self->contentStackView->geometry()));
  });
}

void ControlBoardController::queueBlock(std::chrono::microseconds delay, std::function<void()> block) {
  blocks_.remove_if([](const Timer& timer) { return !timer.isActive(); });
  blocks_.push_back(services_.scheduler.scheduleAfter(delay, std::move(block)));
}

void ControlBoardController::showSimpleUI(bool show) {
  services_.log.debug(show ? "show true" : "show false");
  updateDisplayModeButtons();
}

// ---- Panels ----

void ControlBoardController::setVisibleAndUpdate(QWidget* view, bool visible) {
  view->setVisible(visible);
  scheduleFrameUpdate();
}

void ControlBoardController::showPanels(bool connected) {
  if (connected) {
    const bool split = services_.viewModel.splitWindow->value();
    setVisibleAndUpdate(navigatorTitleView, !split);
    setVisibleAndUpdate(navigatorBox, !split);
    setVisibleAndUpdate(effectBox, true);
    setVisibleAndUpdate(controlBox, true);
    loadPresets();
    updateEffectConfig();
  } else {
    setVisibleAndUpdate(navigatorTitleView, false);
    setVisibleAndUpdate(navigatorBox, false);
    setVisibleAndUpdate(effectBox, false);
    setVisibleAndUpdate(controlBox, false);
  }
  setupDisplayModeButtons();
}

void ControlBoardController::onClickSplitButton() {
  services_.log.debug("");
  if (!isConnected()) return;
  setVisibleAndUpdate(navigatorTitleView, false);
  setVisibleAndUpdate(navigatorBox, false);
  services_.viewModel.splitWindow->setValue(true);
}

void ControlBoardController::onSplitWindowChanged(bool split) {
  if (!isConnected()) return;
  setVisibleAndUpdate(navigatorTitleView, !split);
  setVisibleAndUpdate(navigatorBox, !split);
  mark(navigatorMoreButton, split);
  scheduleFrameUpdate();
}

void ControlBoardController::toggleBox(CustomButton* sender, QWidget* box) {
  if (!isConnected()) return;
  mark(sender, !sender->isSelected);
  setVisibleAndUpdate(box, !sender->isSelected);
}

void ControlBoardController::onClickNavigatorMoreButton() { toggleBox(navigatorMoreButton, navigatorBox); }
void ControlBoardController::onClickControlMoreButton() { toggleBox(controlMoreButton, controlBox); }
void ControlBoardController::onClickDisplayMoreButton() { toggleBox(displayMoreButton, displayModeBox); }
void ControlBoardController::onClickEffectMoreButton() { toggleBox(effectMoreButton, effectBox); }

// ---- Detection and tracking ----

void ControlBoardController::onSwitchAutoDetect() {
  services_.log.debug("");
  services_.camera.setFlag(Flag::isAutoDetect, autoDetectSwitch->on());
}

void ControlBoardController::onClickAutoTracking() {
  mark(autoTrackingButton, !autoTrackingButton->isSelected);
  services_.camera.setFlag(Flag::isAutoTracking, autoTrackingButton->isSelected);
}

void ControlBoardController::onClickFaceAutoDetect() { services_.camera.setFlag(Flag::isFaceAutoDetect, true); }

void ControlBoardController::onClickFaceAutoTrack() {
  services_.camera.setFlag(Flag::isFaceAutoTracking, !services_.camera.flag(Flag::isFaceAutoTracking));
}

void ControlBoardController::onClickRoiButton0() {
  services_.camera.setFlag(Flag::drawNormalRect, !services_.camera.flag(Flag::drawNormalRect));
}
void ControlBoardController::onClickRoiButton1() {
  services_.camera.setFlag(Flag::drawTrackingRect, !services_.camera.flag(Flag::drawTrackingRect));
}
void ControlBoardController::onClickRoiButton2() {
  services_.camera.setFlag(Flag::drawIgnoreRect, !services_.camera.flag(Flag::drawIgnoreRect));
}

void ControlBoardController::onSwitchMirror() {
  services_.log.debug("");
  const bool on = mirrorSwitch->on();
  services_.metal.mirror = on;
  services_.viewModel.mirror->setValue(on);
}

void ControlBoardController::onClickIgnoreButton() { services_.viewModel.editMode->setValue(EditMode::ignore); }

void ControlBoardController::setFaceButtonsEnabled(bool enabled) {
  faceAutoTrackButton->setButtonEnabled(enabled);
  faceAutoDetectButton->setButtonEnabled(enabled && !services_.camera.flag(Flag::isFaceAutoTracking));
}

void ControlBoardController::setDetectControlsEnabled(bool enabled) {
  if (enabled) {
    const bool autoDetect = services_.camera.flag(Flag::isAutoDetect);
    autoTrackingButton->setButtonEnabled(autoDetect);
    ViewAlpha::set(autoTrackView, autoDetect ? 1.0 : 0.3);
    autoDetectSwitch->setAlphaValue(1.0);
  } else {
    autoTrackingButton->setButtonEnabled(false);
    ViewAlpha::set(autoTrackView, 0.3);
    autoDetectSwitch->setAlphaValue(0.3);
  }
  ViewAlpha::set(autoDetectLabel, enabled ? 1.0 : 0.3);
  ViewAlpha::set(ignoreButtonView, enabled ? 1.0 : 0.3);
  ignoreButton->setButtonEnabled(enabled);
}

namespace {
bool detectionIsOff(int mode) { return mode == DisplayId::focus || mode == DisplayId::topDown; }
}  // namespace

void ControlBoardController::onDisplayModeChanged(int mode) {
  if (detectionIsOff(mode)) {
    faceAutoDetectButton->setButtonEnabled(false);
    faceAutoTrackButton->setButtonEnabled(false);
    setDetectControlsEnabled(false);
    autoDetectSwitch->setOn(false, true);
    stopAutoDetecttAnimation();
    return;
  }
  setFaceButtonsEnabled(true);
  setDetectControlsEnabled(true);
  autoDetectSwitch->setOn(services_.camera.flag(Flag::isAutoDetect), true);
  if (services_.camera.flag(Flag::isFaceAutoTracking)) {
    mark(faceAutoTrackButton, true);
    faceAutoDetectButton->setButtonEnabled(false);
    startAutoDetectAnimation();
  }
}

void ControlBoardController::startAutoDetectAnimation() {
  if (autoDetectAnimationLayer_) return;
  std::vector<QPixmap> frames;
  for (int n = 1; n <= 24; ++n) {
    QPixmap frame = BoardImages::image(QStringLiteral("icon_facescan%1").arg(n, 4, 10, QLatin1Char('0')));
    if (!frame.isNull()) frames.push_back(std::move(frame));
  }
  autoDetectAnimationLayer_ =
      imageSequenceLayer(services_.scheduler, std::move(frames), kFaceScanFrameTime, faceAutoDetectImage->rect());
  autoDetectAnimationLayer_->setParent(faceAutoDetectImage);
  autoDetectAnimationLayer_->show();
  faceAutoDetectImageStart = std::chrono::duration<double>(services_.scheduler.clock().Now()).count();
  faceAutoDetectImage->setImage(QPixmap());
}

void ControlBoardController::endAnimation(bool showDefaultImage) {
  autoDetectAnimationLayer_.reset();
  if (showDefaultImage) faceAutoDetectImage->setImage(BoardImages::image(QStringLiteral("icon_facescan_default")));
}

void ControlBoardController::stopAutoDetecttAnimation() {
  if (!autoDetectAnimationLayer_) return;
  if (detectionIsOff(services_.camera.displayMode())) {
    endAnimation(true);
    faceAutoDetectButton->setButtonEnabled(false);
    faceAutoTrackButton->setButtonEnabled(false);
  } else if (services_.camera.flag(Flag::isFaceAutoTracking)) {
    endAnimation(false);
    startAutoDetectAnimation();
    faceAutoDetectButton->setButtonEnabled(false);
    faceAutoTrackButton->setButtonEnabled(true);
  } else {
    const double now = std::chrono::duration<double>(services_.scheduler.clock().Now()).count();
    if (now - faceAutoDetectImageStart <= std::chrono::duration<double>(kFaceScanMinimum).count()) {
      QPointer<ControlBoardController> self(this);
      faceScanTimer_ = services_.scheduler.scheduleAfter(kFaceScanMinimum, [self] {
        if (self) self->stopAutoDetecttAnimation();
      });
      return;
    }
    endAnimation(true);
    faceAutoDetectButton->setButtonEnabled(true);
    faceAutoTrackButton->setButtonEnabled(true);
  }
  mark(faceAutoDetectButton, false);
}

void ControlBoardController::mouseEntered() {
  if (!ignoreButton->buttonEnabled()) return;
  if (auto color = ResourceTable::color("tintColor")) ignoreButtonView->setColor(*color);
  else ignoreButtonView->setColor(Qt::transparent);
}

void ControlBoardController::mouseExited() {
  if (!ignoreButton->buttonEnabled()) return;
  if (auto color = ResourceTable::color("75Color")) ignoreButtonView->setColor(*color);
  else ignoreButtonView->setColor(Qt::transparent);
}

bool ControlBoardController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ignoreButtonView) {
    if (event->type() == QEvent::Enter) mouseEntered();
    if (event->type() == QEvent::Leave) mouseExited();
    return false;
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      for (QLineEdit* field : {evTextField, lightingTextField, nrTextField, gammaTextField}) {
        if (watched == field) return control(field, TextCommand::insertNewline);
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---- Effect panel ----

QString ControlBoardController::selectedPresetTitle() const {
  return pullDownButton->currentIndex() < 0 ? QString() : pullDownButton->currentText();
}

void ControlBoardController::loadPresets() {
  const QSignalBlocker blocker(pullDownButton);
  pullDownButton->clear();
  for (const auto& preset : services_.config.presets) {
    pullDownButton->addItem(preset ? QString::fromStdString(preset->displayName) : QString());
  }
  if (auto current = services_.defaults.String(kCurrentPreset)) {
    const int index = pullDownButton->findText(QString::fromStdString(*current), Qt::MatchExactly);
    if (index >= 0) pullDownButton->setCurrentIndex(index);
  }
}

void ControlBoardController::updateEffectConfig() {
  services_.log.debug("");
  const int index = pullDownButton->currentIndex();
  if (index >= 0 && static_cast<std::size_t>(index) < services_.config.presets.size() &&
      services_.config.presets[static_cast<std::size_t>(index)]) {
    const std::shared_ptr<PresetModel> preset = services_.config.presets[static_cast<std::size_t>(index)];
    QPointer<ControlBoardController> self(this);
    ControlBoardCamera& camera = services_.camera;
    if (camera.brightness().enable) {
      queueBlock(std::chrono::microseconds{0}, [self, preset] {
        if (!self) return;
        const float fraction = self->setEV(static_cast<float>(preset->ev));
        const auto brightness = self->services_.camera.brightness();
        if (brightness.enable && fraction != brightness.value) {
          self->services_.commands.enqueueUVCEvent(EffectCommand::brightness, fraction);
        }
      });
    }
    setFlickerMode(preset->flickr >= 0 && preset->flickr <= 2 ? static_cast<FlickerMode>(preset->flickr)
                                                               : FlickerMode::automatic);
    queueBlock(kFlickerBlockDelay, [self] {
      if (!self) return;
      const auto flicker = self->services_.camera.flicker();
      const int mode = static_cast<int>(self->flickerMode_);
      if (flicker.enable && mode != flicker.value) {
        self->services_.commands.enqueueUVCEvent(EffectCommand::flicker, static_cast<float>(mode));
      }
    });
    if (const auto nr = camera.nr(); nr.enable) {
      const float fraction = setRangedValue(nr, nrSlider, nrTextField, static_cast<float>(preset->nr));
      if (fraction != nr.value) {
        camera.setNrValue(fraction);
        applyDenoise(fraction);
      }
    }
    services_.metal.brightness = setLighting(static_cast<float>(preset->lighting));
    if (camera.gamma().enable) {
      queueBlock(kGammaBlockDelay, [self, preset] {
        if (!self) return;
        const float fraction = self->setRangedValue(self->services_.camera.gamma(), self->gammaSlider,
                                                    self->gammaTextField, static_cast<float>(preset->gamma));
        const auto gamma = self->services_.camera.gamma();
        if (gamma.enable && fraction != gamma.value) {
          self->services_.commands.enqueueUVCEvent(EffectCommand::gamma, fraction);
        }
      });
    }
  }
  if (index >= 0) {
    setVisibleAndUpdate(cameraEffectStackView,
                        selectedPresetTitle() == QString::fromStdString(services_.config.customPresetTitle));
  }
}

void ControlBoardController::applyDenoise(float fraction) {
  // One scale on every path: the effects pass takes the strength as 0 to 1.
  services_.metal.denoise = std::clamp(fraction, 0.0f, 1.0f);
}

void ControlBoardController::placeThumb(CustomBalanceSlider* slider, float fraction) {
  const double trackWidth = slider->backgroundView != nullptr ? slider->backgroundView->width() : 0;
  slider->moveThumb(trackWidth * fraction + slider->thumbSize.height() / 2);
}

float ControlBoardController::setEV(float value) {
  const auto brightness = services_.camera.brightness();
  const auto shown = EffectValues::ev(value, brightness.min, brightness.max);
  placeThumb(evSlider, shown.fraction);
  evTextField->setText(QString::fromStdString(EffectValues::evText(shown.value)));
  return shown.fraction;
}

float ControlBoardController::setLighting(float value) {
  const auto shown = EffectValues::lighting(value);
  placeThumb(lightingSlider, shown.fraction);
  lightingTextField->setText(QString::fromStdString(EffectValues::wholeText(shown.value)));
  return shown.fraction;
}

float ControlBoardController::setRangedValue(const ControlBoardCamera::Control& control, CustomBalanceSlider* slider,
                                             QLineEdit* textField, float value) {
  const auto shown = EffectValues::ranged(value, control.min, control.max);
  placeThumb(slider, shown.fraction);
  textField->setText(QString::fromStdString(EffectValues::wholeText(shown.value)));
  return shown.fraction;
}

void ControlBoardController::setFlickerMode(FlickerMode mode) {
  flickerMode_ = mode;
  for (CustomButton* button : {flickerAutoButton, flicker50Button, flicker60Button}) {
    mark(button, tagOf(button) == static_cast<int>(mode) + 10);
  }
}

void ControlBoardController::selectCustomPreset() {
  const QString custom = QString::fromStdString(services_.config.customPresetTitle);
  if (pullDownButton->currentIndex() >= 0 && pullDownButton->currentText() == custom) return;
  const int index = pullDownButton->findText(custom, Qt::MatchExactly);
  if (index < 0) return;
  const QSignalBlocker blocker(pullDownButton);
  pullDownButton->setCurrentIndex(index);
}

void ControlBoardController::installSliderHandlers() {
  QPointer<ControlBoardController> self(this);
  evSlider->sliderHandler = [self](float f) {
    if (!self) return;
    const auto b = self->services_.camera.brightness();
    self->setEV(EffectValues::valueAt(f, b.min, b.max));
    self->selectCustomPreset();
  };
  evSlider->sliderCompletedHandler = [self](float f) {
    if (!self) return;
    const auto b = self->services_.camera.brightness();
    if (b.enable && f != b.value) self->services_.commands.enqueueUVCEvent(EffectCommand::brightness, f);
    self->saveCustomPreset();
  };
  lightingSlider->sliderHandler = [self](float f) {
    if (!self) return;
    self->setLighting(EffectValues::roundUpToHundredths(100.0 * f));
    self->selectCustomPreset();
  };
  lightingSlider->sliderCompletedHandler = [self](float f) {
    if (!self) return;
    self->services_.metal.brightness = f;
    self->saveCustomPreset();
  };
  nrSlider->sliderHandler = [self](float f) {
    if (!self) return;
    const auto nr = self->services_.camera.nr();
    self->setRangedValue(nr, self->nrSlider, self->nrTextField, EffectValues::valueAt(f, nr.min, nr.max));
    self->selectCustomPreset();
  };
  nrSlider->sliderCompletedHandler = [self](float f) {
    if (!self) return;
    self->applyDenoise(f);
    self->saveCustomPreset();
  };
  gammaSlider->sliderHandler = [self](float f) {
    if (!self) return;
    const auto gamma = self->services_.camera.gamma();
    self->setRangedValue(gamma, self->gammaSlider, self->gammaTextField,
                         EffectValues::valueAt(f, gamma.min, gamma.max));
    self->selectCustomPreset();
  };
  gammaSlider->sliderCompletedHandler = [self](float f) {
    if (!self) return;
    const auto gamma = self->services_.camera.gamma();
    if (gamma.enable && f != gamma.value) self->services_.commands.enqueueUVCEvent(EffectCommand::gamma, f);
    self->saveCustomPreset();
  };
}

void ControlBoardController::onClickFlickerEvent(CustomButton* sender) {
  const int tag = tagOf(sender);
  setFlickerMode(tag >= 10 && tag <= 12 ? static_cast<FlickerMode>(tag - 10) : FlickerMode::automatic);
  const auto flicker = services_.camera.flicker();
  if (flicker.enable && static_cast<int>(flickerMode_) != flicker.value) {
    services_.commands.enqueueUVCEvent(EffectCommand::flicker, static_cast<float>(flickerMode_));
  }
  selectCustomPreset();
  saveCustomPreset();
}

void ControlBoardController::saveCustomPreset() {
  const QString title = selectedPresetTitle();
  if (pullDownButton->currentIndex() < 0) {
    services_.defaults.Remove(kCurrentPreset);
  } else {
    services_.defaults.SetString(kCurrentPreset, title.toStdString());
  }
  const std::string custom = services_.config.customPresetTitle;
  if (pullDownButton->currentIndex() < 0 || title.toStdString() != custom) return;

  const double ev = EffectValues::parseDecimal(evTextField->text().toStdString()).value_or(0);
  const long long nr = EffectValues::parseWhole(nrTextField->text().toStdString()).value_or(0);
  const long long lighting = EffectValues::parseWhole(lightingTextField->text().toStdString()).value_or(0);
  const auto gamma = EffectValues::parseWhole(gammaTextField->text().toStdString());
  // The user's flicker choice: a command queued just now has not reached the camera's value yet.
  const auto flickr = static_cast<std::int64_t>(flickerMode_);
  for (const auto& preset : services_.config.presets) {
    if (!preset) continue;
    if (gamma) preset->gamma = *gamma;
    if (preset->displayName == custom) {
      preset->ev = ev;
      preset->nr = nr;
      preset->lighting = lighting;
      preset->gamma = gamma.value_or(0);
    }
    preset->flickr = flickr;
  }
}

bool ControlBoardController::control(QLineEdit* textField, TextCommand command) {
  if (command != TextCommand::insertNewline) return false;
  const auto number = EffectValues::parseDecimal(textField->text().toStdString());
  if (!number) return false;
  const auto value = static_cast<float>(*number);
  ControlBoardCamera& camera = services_.camera;
  if (textField == evTextField) {
    const float fraction = setEV(value);
    const auto b = camera.brightness();
    if (b.enable && fraction != b.value) services_.commands.enqueueUVCEvent(EffectCommand::brightness, fraction);
  } else if (textField == lightingTextField) {
    services_.metal.brightness = setLighting(value);
  } else if (textField == nrTextField) {
    applyDenoise(setRangedValue(camera.nr(), nrSlider, nrTextField, value));
  } else if (textField == gammaTextField) {
    const float fraction = setRangedValue(camera.gamma(), gammaSlider, gammaTextField, value);
    const auto g = camera.gamma();
    if (g.enable && fraction != g.value) services_.commands.enqueueUVCEvent(EffectCommand::gamma, fraction);
  } else {
    return false;
  }
  selectCustomPreset();
  saveCustomPreset();
  textField->setFocus();
  return true;
}

void ControlBoardController::onClickPresetPullDown() {
  updateEffectConfig();
  if (pullDownButton->currentIndex() < 0) {
    services_.defaults.Remove(kCurrentPreset);
  } else {
    services_.defaults.SetString(kCurrentPreset, selectedPresetTitle().toStdString());
  }
  // The camera's controls just shown below the pull-down: the window brings the board's end
  // into view.
  const bool custom = pullDownButton->currentIndex() >= 0 &&
                      selectedPresetTitle() == QString::fromStdString(services_.config.customPresetTitle);
  if (custom) services_.viewModel.advancedEffect->setValue(true);
}
