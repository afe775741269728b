/*
 * Builds the control board's widget tree in code and wires it to the controller's handlers.
 * buildViews() stacks four panels (navigator, control, display, effect) in one column; each comes
 * from makePanel() as a header plus a box, and the box is then filled with rows made by row() and
 * buttons made by makeTextButton(). The widgets are stored in members that the handlers use
 * without checks, so buildViews() has to run before them. Connections are made at the end, once
 * the widgets they name exist. Labels are created without text.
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
#include "Manager/ConfigManager.h"
#include "Manager/LanguageManager.h"
#include "Manager/LogManager.h"
#include "ViewModels/ControlBoardViewModel.h"
#include "defaults/UserDefaults.h"

namespace {

// With the slider's default 10-point thumb this leaves a track of 130 - 10 = 120 points, and the
// height of 16 leaves room for the whole thumb.
constexpr int kSliderWidth = 130;
constexpr int kSliderHeight = 16;

void styleLabel(QLabel* label) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, ResourceTable::color("216Color", Qt::lightGray));
  label->setPalette(palette);
}

// Adding a view to the layout moves it under `line`, whatever parent it was created with, so the
// row owns its views and hiding or dimming the row affects them together. The stretch at the end
// takes the spare width and keeps the views packed to the left.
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

CustomButton* ControlBoardController::makeTextButton(const QString& title, QWidget* parent, int width) {
  auto* button = new CustomButton(QRect(0, 0, width, 24), services_.scheduler, parent);
  // The frame given to the constructor does not bind a layout; the fixed size does.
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

// Creates the frame shared by the panels and hands its parts back through the reference
// parameters, overwriting the members passed in. The box is returned empty and without a layout,
// so the caller must give it one. The caller also adds the returned panel to the column.
// `titleRow` is for a caller that needs to hide the whole header; null means it is not wanted.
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
  // The header's items are title at index 0, stretch at 1 and `more` at 2; buildViews() relies on
  // these positions when it inserts the split button.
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
  // A plain child widget does not paint its palette's window colour unless this is set.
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
  // Ties the stack's size to what its layout asks for. Hidden widgets take no room in a box
  // layout, so closing a box makes the stack shorter.
  column->setSizeConstraint(QLayout::SetFixedSize);

  // Navigator.
  navigatorView = makePanel(navigatorTitleLabel, navigatorMoreButton, navigatorBox, &navigatorTitleView);
  // Parented to the header that makePanel() has just returned, so this must follow that call.
  splitButton = makeTextButton(QStringLiteral("\u2197"), navigatorTitleView, 24);
  // Index 2 is where `more` sits, so the order becomes title, stretch, split, more, with both
  // buttons at the right edge.
  static_cast<QHBoxLayout*>(navigatorTitleView->layout())->insertWidget(2, splitButton);
  auto* navigatorLayout = new QVBoxLayout(navigatorBox);
  navigatorLayout->setContentsMargins(0, 0, 0, 0);
  metalView = new QWidget(navigatorBox);
  // The 20 is the panel's left and right margins of 10 each, and the height keeps a 16:9 shape.
  // Multiplying before dividing matters in integer arithmetic, as 9 / 16 alone would be 0. A
  // kWidth of 340, for instance, would give 320 x 180.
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
  // Kept in a member because setDetectControlsEnabled() dims button and label through this one
  // row.
  autoTrackView = row(controlBox, {autoTrackingButton, autoTrackingLabel});
  controlLayout->addWidget(autoTrackView);

  faceAutoDetectImage = new ImageView(controlBox);
  // startAutoDetectAnimation() sizes its layer from this view's rect(), so the size is fixed here
  // rather than left to the layout.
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

  // One title for each entry of roiButtons: the loop below is bounded by that array, so enlarging
  // it needs more titles here as well as more entries in the row and the connections.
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
  // Placed by hand, as ignoreButtonView has no layout: (30 - 24) / 2 = 3 centres the button and
  // leaves a 3-point rim in which the view's colour shows.
  ignoreButton->move(3, 3);
  // Sends the view's enter and leave events to eventFilter(), which recolours that rim through
  // mouseEntered() and mouseExited().
  ignoreButtonView->installEventFilter(this);
  controlLayout->addWidget(row(controlBox, {roiButtons[0], roiButtons[1], roiButtons[2], ignoreButtonView}));
  column->addWidget(controlPanel);

  // Display.
  QWidget* displayPanel = makePanel(displayTitleLabel, displayMoreButton, displayModeBox);
  auto* displayLayout = new QVBoxLayout(displayModeBox);
  displayLayout->setContentsMargins(0, 0, 0, 0);
  displayLayout->setSpacing(8);
  // Each stack is an empty, left-aligned row at this point; no mode buttons are created in this
  // method.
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
  // Adds a label and, below it, a slider with its text field, and stores them in the members
  // passed by reference. Each call appends to `effects`, so the order of calls is the order on
  // screen; the flicker row comes second because it is added between two calls.
  auto addSlider = [&](QLabel*& label, CustomBalanceSlider*& slider, QLineEdit*& field) {
    label = new QLabel(cameraEffectStackView);
    styleLabel(label);
    // The slider lays out its track and thumb from this rectangle while being constructed, so the
    // real size has to be passed here; setFixedSize() then stops the layout from changing it.
    slider = new CustomBalanceSlider(QRect(0, 0, kSliderWidth, kSliderHeight), cameraEffectStackView);
    slider->setFixedSize(kSliderWidth, kSliderHeight);
    field = new QLineEdit(cameraEffectStackView);
    field->setFixedWidth(56);
    // Lets eventFilter() catch Return and Enter. A further field also has to be added to the list
    // there, or its key presses pass straight through.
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
  // Tags run in button order: auto 10, 50 is 11, 60 is 12. Reordering the list below changes them.
  int flickerTag = 10;
  for (CustomButton* button : {flickerAutoButton, flicker50Button, flicker60Button}) {
    button->setProperty("tag", flickerTag++);
    // `button` is captured by value, so each connection keeps its own button after the loop ends.
    // Passing `this` as context drops the connection when the controller is destroyed.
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
  // activated fires when the user picks an entry, not when code changes the index, so filling or
  // selecting presets in code does not run the handler.
  connect(pullDownButton, &QComboBox::activated, this, [this] { onClickPresetPullDown(); });
  // The switches report through one callable member rather than a signal, so assigning `action`
  // again elsewhere would replace this handler.
  autoDetectSwitch->action = [this] { onSwitchAutoDetect(); };
  mirrorSwitch->action = [this] { onSwitchMirror(); };
}
