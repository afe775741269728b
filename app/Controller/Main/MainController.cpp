#include "MainController.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <QCloseEvent>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "BasePositionView.h"
#include "ConnectController.h"
#include "LayoutView.h"
#include "LayoutViewWidget.h"
#include "Manager/MachManagerDelegate.h"
#include "MetalManager.h"
#include "RegionEditor.h"
#include "ViewAnimation.h"
#include "defaults/UserDefaults.h"
#include "desktop/Desktop.h"
#include "desktop/WebAddress.h"
#include "dispatch/MainQueue.h"

using namespace std::chrono_literals;
using namespace main_window;

// Hands the relay's calls to the window's handlers on the main queue; does nothing once the
// window is gone.
class MainController::RelayDelegate : public MachManagerDelegate {
 public:
  RelayDelegate(MainController* window, MainQueue& queue) : window_(window), queue_(queue) {}
  void streamStateDidChange(bool streaming) override {
    QPointer<MainController> window = window_;
    queue_.Post([window, streaming] {
      if (window && window->streamStateHandler) window->streamStateHandler(streaming);
    });
  }
  void resolutionDidChange(std::int32_t width, std::int32_t height) override {
    QPointer<MainController> window = window_;
    queue_.Post([window, width, height] {
      if (window && window->resolutionHandler) window->resolutionHandler(width, height);
    });
  }

 private:
  QPointer<MainController> window_;
  MainQueue& queue_;
};

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

void MarkSelected(QPushButton* button, bool selected) {
  button->setProperty("isSelected", selected);
  button->setChecked(selected);
}

}  // namespace

MainController::MainController(Dependencies deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  setObjectName("MainControllerID");
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet("#MainControllerID { background-color: #1b1b1b; }");

  controlView = new QWidget(this);
  controlView->setObjectName("controlView");
  controlView->setMouseTracking(true);
  controlMetalWidget = new LayoutViewWidget(deps_.controlMetalView, controlView);
  controlMetalWidget->setObjectName("controlMetalView");
  if (QWidget* overlay = deps_.overlay.view()) {
    overlay->setParent(controlView);
    overlay->setObjectName("controlBorderView");
  }
  popupView = new QWidget(this);
  popupView->setObjectName("popupView");
  popupView->hide();

  scrollView = new QScrollArea(this);
  scrollView->setObjectName("scrollView");
  scrollView->setFrameShape(QFrame::NoFrame);
  scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A board taller than the window scrolls: a bar that shows on the dark board.
  scrollView->verticalScrollBar()->setStyleSheet(
      "QScrollBar:vertical { background: #262626; width: 10px; margin: 0; }"
      "QScrollBar::handle:vertical { background: #9a9a9a; min-height: 32px; border-radius: 4px; margin: 1px; }"
      "QScrollBar::handle:vertical:hover { background: #c8c8c8; }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }");
  smallControlBoardView = new QWidget(this);
  smallControlBoardView->setObjectName("smallControlBoardView");

  basePositionView = new BasePositionView(
      {text("button_baseposition_name"), imagePath("icon_editposition"), &deps_.scheduler, &deps_.mainQueue,
       deps_.timeScale},
      this);
  basePositionView->setObjectName("basePositionView");
  basePositionView->resize(140, 30);

  fovStackView = new QWidget(this);
  fovStackView->setObjectName("fovStackView");
  auto* fovRow = new QHBoxLayout(fovStackView);
  fovRow->setContentsMargins(0, 0, 0, 0);
  int tag = 0;
  for (QPushButton** button : {&fov1Button, &fov2Button, &fov3Button}) {
    *button = new QPushButton(fovStackView);
    (*button)->setCheckable(true);
    (*button)->setProperty("tag", tag++);
    (*button)->setStyleSheet(
        "QPushButton { color: white; background: #3b3b3b; border-radius: 4px; padding: 4px 10px; }"
        "QPushButton:checked { background: #0091ff; }");
    fovRow->addWidget(*button);
  }
  fov1Button->setObjectName("fov1Button"), fov2Button->setObjectName("fov2Button"), fov3Button->setObjectName("fov3Button");
  connect(fov1Button, &QPushButton::clicked, this, [this] { onClickFOV1(); });
  connect(fov2Button, &QPushButton::clicked, this, [this] { onClickFOV2(); });
  connect(fov3Button, &QPushButton::clicked, this, [this] { onClickFOV3(); });

  ignoreView = new QLabel(this);
  ignoreView->setObjectName("ignoreView");
  ignoreView->setStyleSheet("color: white; background: rgba(0,0,0,160); padding: 4px;");
  ignoreView->hide();

  editButtonStackView = new QWidget(this);
  editButtonStackView->setObjectName("editButtonStackView");
  auto* editRow = new QHBoxLayout(editButtonStackView);
  editRow->setContentsMargins(0, 0, 0, 0);
  editCancelButton = new QPushButton(editButtonStackView);
  editCancelButton->setObjectName("editCancelButton");
  editOKButton = new QPushButton(editButtonStackView);
  editOKButton->setObjectName("editOKButton");
  editRow->addWidget(editCancelButton);
  editRow->addWidget(editOKButton);
  editButtonStackView->hide();
  connect(editCancelButton, &QPushButton::clicked, this, [this] { onClickEditCancel(); });
  connect(editOKButton, &QPushButton::clicked, this, [this] { onClickEditOK(); });

  navigatorView = new QWidget(this);
  navigatorView->setObjectName("navigatorView");
  navigatorView->setAttribute(Qt::WA_StyledBackground);
  navigatorView->setStyleSheet("#navigatorView { background: #262626; } QLabel { color: white; }");
  navigatorTitleLabel = new QLabel(navigatorView);
  navigatorTitleLabel->setObjectName("navigatorTitleLabel");
  navigatorMetalWidget = new LayoutViewWidget(deps_.navigatorMetalView, navigatorView);
  navigatorMetalWidget->setObjectName("navigatorMetalView");
  splitWindowButton = new QPushButton("\u2199", navigatorView);
  splitWindowButton->setObjectName("splitWindowButton");
  connect(splitWindowButton, &QPushButton::clicked, this, [this] { onClickSplitWindow(); });
  navigatorView->hide();

  powerbyImage = new QLabel(this);
  powerbyImage->setObjectName("powerbyImage");
  powerbyImage->setPixmap(QPixmap(Q(imagePath("img_powerby"))));

  notifyView = new QWidget(this);
  notifyView->setObjectName("notifyView");
  notifyView->setAttribute(Qt::WA_StyledBackground);
  notifyView->setStyleSheet("#notifyView { background: #2c2c2c; border-radius: 4px; }");
  auto* notifyRow = new QHBoxLayout(notifyView);
  notifyRow->setContentsMargins(4, 2, 4, 2);
  notifyImageView = new QLabel(notifyView);
  notifyImageView->setObjectName("notifyImageView");
  notifyImageView->setFixedSize(20, 20);
  notifyImageView->setScaledContents(true);
  notifyButton = new QPushButton(notifyView);
  notifyButton->setObjectName("notifyButton");
  notifyButton->setFlat(true);
  notifyButton->setStyleSheet("color: white;");
  notifyRow->addWidget(notifyImageView);
  notifyRow->addWidget(notifyButton);
  notifyView->hide();
  connect(notifyButton, &QPushButton::clicked, this, [this] { onClickNotify(); });

  updateView = new QWidget(this);
  updateView->setObjectName("updateView");
  updateView->hide();

  connectController = new ConnectController(deps_.camera, deps_.localize, popupView);

  relayDelegate_ = std::make_shared<RelayDelegate>(this, deps_.mainQueue);
  viewDidLoad();
}

MainController::~MainController() = default;

std::chrono::milliseconds MainController::scaled(std::chrono::milliseconds duration) const {
  return std::chrono::milliseconds(static_cast<long long>(static_cast<double>(duration.count()) * deps_.timeScale));
}

std::string MainController::imagePath(const std::string& name) const { return deps_.imageDir + "/" + name + ".png"; }

// ---------------------------------------------------------------------------------------------
// Life cycle

void MainController::viewDidLoad() {
  deps_.log.debug("");
  initlayout();
  OpacityOf(powerbyImage)->setOpacity(0.5);
  localizeTitles();
  addObservable();
  deps_.relay.setDelegate(relayDelegate_);
}

void MainController::viewDidAppear() {
  if (firstAppear) {
    if (auto* prompt = deps_.updatePrompt) {
      prompt->setMode(UpdateMode::auto_);
      prompt->updateModeLayout();
      if (prompt->mode() != UpdateMode::allLastVersion) prompt->checkUpdate();
    }
    QPointer<MainController> self(this);
    basePositionView->onClickHandler = [self] {
      if (self) self->setupBasePositionView();
    };
    firstAppear = false;
    updateControlViewAspect();
    updateNavigatorSize();
    updateBannerArea();
    updateNotificationBar();
    const bool connected = deps_.camera.connectMode().value() == ConnectMode::connected;
    if ((deps_.settings.defaultSimple() && connected) || deps_.relay.isStreaming()) {
      if (enterSimpleMode) enterSimpleMode();
    }
  }
  updateMetalViewModes();
}

void MainController::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  viewDidAppear();
}

void MainController::closeEvent(QCloseEvent* event) {
  if (!closing_) shutdownApplication();
  event->accept();
}

// ---------------------------------------------------------------------------------------------
// Subscriptions

void MainController::addObservable() {
  QPointer<MainController> self(this);
  auto& camera = deps_.camera;

  camera.isSpeakerConnect().addValueChanged([self](bool value) {
    if (self) self->onSpeakerConnectChanged(value);
  });
  onSpeakerConnectChanged(camera.isSpeakerConnect().value());

  camera.connectMode().addValueChanged([self](ConnectMode mode) {
    if (self) self->onConnectModeChanged(mode);
  });
  onConnectModeChanged(camera.connectMode().value());

  camera.addRoiObserver("MainController", [self](std::vector<KetrelRoiPair> output, std::vector<KetrelRoiPair> small) {
    if (self) self->onRoiListChanged(std::move(output), std::move(small));
  });
  camera.addDisplayModeObserver("MainController", [self] {
    if (self) self->onDisplayModeChanged();
  });

  camera.isAutoTracking().addValueChanged([self](bool) {
    if (self) self->selectRegion(false, -1);
  });
  selectRegion(false, -1);

  camera.verticalFov().addValueChanged([self](VerticalFovMode mode) {
    if (self) self->onVerticalFovChanged(mode);
  });
  onVerticalFovChanged(camera.verticalFov().value());

  auto& board = deps_.board;
  if (board.frame) board.frame->addValueChanged([self](const QRectF&) {
      if (self) self->onBoardFrameChanged();
    });
  if (board.advancedEffect) board.advancedEffect->addValueChanged([self](bool on) {
      if (self) self->onAdvancedEffectChanged(on);
    });
  if (board.splitWindow) board.splitWindow->addValueChanged([self](bool split) {
      if (self) self->onSplitWindowChanged(split);
    });
  if (board.mirror) board.mirror->addValueChanged([self](bool mirror) {
      if (!self) return;
      self->setMirror(mirror);
      self->updateFocusRect();
    });
  if (board.editMode) {
    board.editMode->addValueChanged([self](EditMode mode) {
      if (self) self->onEditModeChanged(mode);
    });
    onEditModeChanged(board.editMode->value());
  }
  // The eleventh: the menu closures, handed out through menuEvents().
}

MenuEvents MainController::menuEvents() {
  QPointer<MainController> self(this);
  auto action = [self](const char* name) {
    return [self, name] {
      if (self) self->performMenuAction(name);
    };
  };
  MenuEvents events;
  events.menuUpdateEvent = [self] {
    if (self) self->onMenuUpdate();
  };
  events.menuAutoDetectEvent = action("menuDetectBody");
  events.menuDetectOnceEvent = action("menuDetectOnce");
  events.menuAutoTrackEvent = action("menuAutoTrack");
  events.menuCleanAllEvent = action("menuCleanAll");
  events.menuWebsiteEvent = action("menuWebsite");
  events.menuTrackAllEvent = action("menuTrackAll");
  events.menuUntrackAllEvent = action("menuUntrackAll");
  return events;
}

void MainController::performMenuAction(std::string_view action) {
  if (action == "menuWebsite") {
    menuWebsite();
    return;
  }
  if (menuActionHandler) menuActionHandler(action);
}

void MainController::onMenuUpdate() {
  auto* prompt = deps_.updatePrompt;
  if (!prompt) return;
  prompt->setMode(UpdateMode::manual);
  prompt->updateModeLayout();
  if (prompt->mode() != UpdateMode::allLastVersion) prompt->checkUpdate();
}

void MainController::onSpeakerConnectChanged(bool connected) {
  deps_.sideBoard.setShouldAudioFit(connected);
  deps_.sideBoard.initlayout();
  deps_.compactBoard.setShouldAudioFit(connected);
  deps_.compactBoard.initlayout();
}

void MainController::onConnectModeChanged(ConnectMode mode) {
  switch (mode) {
    case ConnectMode::searching:
    case ConnectMode::connecting:
      showPopup();
      return;
    case ConnectMode::disconnected:
      showPopup();
      if (isSimpleMode && applyFullWindow) applyFullWindow();
      return;
    case ConnectMode::connected:
      break;
  }
  // A stored value that is not an integer of 0..2 counts as missing.
  VerticalFovMode fov = VerticalFovMode::mid;
  if (auto stored = deps_.defaults.Value("VerticalFov"); stored && stored->is_number_integer()) {
    const auto raw = stored->get<std::int64_t>();
    if (raw >= 0 && raw <= 2) fov = static_cast<VerticalFovMode>(raw);
  }
  deps_.camera.verticalFov().setValue(fov);
  hidePopup();
  if (auto& editMode = deps_.board.editMode) editMode->setValue(editMode->value());
  if (needInit) {
    deps_.sideBoard.initlayout();
    deps_.sideBoard.setupDefaultMode();
    deps_.compactBoard.initlayout();
    deps_.compactBoard.setupDefaultMode();
    needInit = false;
  }
  updateControlViewAspect();
  updateNavigatorSize();
  updateFocusRect();
  updateBannerArea();
  deps_.sideBoard.scheduleFrameUpdate();
  const double alpha = deps_.camera.cameraFormat().enableVFov ? 1.0 : 0.0;
  basePositionView->setAlphaValue(alpha);
  for (QWidget* view : {static_cast<QWidget*>(fov1Button), static_cast<QWidget*>(fov2Button),
                        static_cast<QWidget*>(fov3Button)}) {
    OpacityOf(view)->setOpacity(alpha);
  }
  deps_.camera.isFaceAutoDetect().setValue(true);
}

void MainController::onDisplayModeChanged() {
  updateFocusRect();
  const Display mode = deps_.camera.displayMode().value();
  if (mode == Display::focus || mode == Display::topDown) selectRegion(false, -1);
  if ((mode == Display::focus || mode == Display::presentation) && regionEditor_) {
    regionEditor_->setStartFocusTransform(true);
  }
}

void MainController::attachRegionEditor(RegionEditor* editor) {
  regionEditor_ = editor;
  if (editor) onDisplayModeChanged();
}

void MainController::onVerticalFovChanged(VerticalFovMode mode) {
  bool found = false;
  for (QPushButton* button : fovStackView->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
    const bool selected = button->property("tag").toInt() == static_cast<int>(mode);
    MarkSelected(button, selected);
    found = found || selected;
  }
  if (!found) deps_.camera.verticalFov().setValue(VerticalFovMode::mid);
}

void MainController::onBoardFrameChanged() {
  if (QWidget* document = scrollView->widget()) {
    document->resize(scrollView->viewport()->width(), deps_.sideBoard.contentHeight());
  }
  QScrollBar* vertical = scrollView->verticalScrollBar();
  vertical->setValue(std::exchange(boardEndWanted_, false) ? vertical->maximum() : 0);
  scrollView->horizontalScrollBar()->setValue(0);
}

void MainController::onAdvancedEffectChanged(bool on) {
  if (!on) return;
  // Now, and again once the board's new frame has sized the document.
  scrollView->verticalScrollBar()->setValue(scrollView->verticalScrollBar()->maximum());
  boardEndWanted_ = true;
}

void MainController::onSplitWindowChanged(bool split) {
  deps_.settings.setDefaultLargeNavigator(split);
  showNavigator(split);
}

void MainController::onEditModeChanged(EditMode mode) {
  auto& overlay = deps_.overlay;
  switch (mode) {
    case EditMode::fov:
      deps_.log.debug("Edit mode: fov");
      configureEditDrawing(true);
      overlay.setInEditMode(true);
      break;
    case EditMode::ignore:
      deps_.log.debug("Edit mode: ignore");
      basePositionView->hide();
      ignoreView->show();
      manager()->StartIgnoreAreaEditing();
      overlay.setInEditMode(false);
      break;
    case EditMode::none:
      deps_.log.debug("Edit mode: none");
      configureEditDrawing(false);
      basePositionView->show();
      ignoreView->hide();
      editButtonStackView->hide();
      overlay.setInEditMode(false);
      controlBoardWidth = kBoardWidthFull;
      showNavigator(deps_.board.splitWindow && deps_.board.splitWindow->value());
      break;
  }
  if (mode != EditMode::none) {
    editButtonStackView->show();
    controlBoardWidth = 0;
    showNavigator(false);
  }
  if (!deps_.camera.is360Camera()) {
    basePositionView->hide();
    fovStackView->show();
  }
  updateMetalViewModes();
  layoutViews();
}

// ---------------------------------------------------------------------------------------------
// Region results

void MainController::onRoiListChanged(std::vector<KetrelRoiPair> output, std::vector<KetrelRoiPair> small) {
  // A later turn of the main queue; the lists travel with the block.
  QPointer<MainController> self(this);
  deps_.mainQueue.Post([self, output = std::move(output), small = std::move(small)]() mutable {
    if (self) self->applyRoiPairs(std::move(output), std::move(small));
  });
}

void MainController::applyRoiPairs(std::vector<KetrelRoiPair> output, std::vector<KetrelRoiPair> small) {
  for (auto& pair : output) {
    for (const auto& candidate : small) {
      if (candidate.roi_id() == pair.roi_id()) pair.set_type(candidate.type());
    }
  }
  if (metalView) {
    metalView->roiPairList = output;
    prepareForDrawing(*metalView);
    metalView->refresh();
    if (metalView == &deps_.navigatorMetalView) navigatorMetalWidget->update();
  }
  deps_.controlMetalView.roiPairList = small;
  prepareForDrawing(deps_.controlMetalView);
  deps_.controlMetalView.refresh();
  controlMetalWidget->update();
  deps_.overlay.setBorders(makeBorderProperties(small));
  deps_.overlay.setNeedsDisplay();
  if (deps_.metal.vxdPixelBuffer) deps_.relay.pushFrame(deps_.metal.vxdPixelBuffer);
}

void MainController::prepareForDrawing(LayoutView& view) {
  auto& state = view.projectionState;  // the view fills in the sizes itself
  state.projection = deps_.camera.projection();
  state.verticalFov = deps_.camera.verticalFov().value();
  state.is360Camera = deps_.camera.is360Camera();
  const auto fov = deps_.settings.fovValues();
  state.fov1Value = fov[0], state.fov2Value = fov[1], state.fov3Value = fov[2];
  state.apiVersion = deps_.camera.apiVersion();
  const auto colour = deps_.settings.speakColor();
  view.speakColorR = colour[0], view.speakColorG = colour[1], view.speakColorB = colour[2];
}

std::vector<BorderProperty> MainController::makeBorderProperties(const std::vector<KetrelRoiPair>& small) const {
  std::vector<BorderProperty> borders;
  if (small.empty()) return borders;
  const QWidget* overlay = const_cast<MainController*>(this)->deps_.overlay.view();
  const double width = overlay ? overlay->width() : kBorderReferenceWidth;
  const double s = width / kBorderReferenceWidth;
  for (const auto& pair : small) {
    if (!pair.has_border()) continue;
    BorderMode mode = BorderMode::normal;
    switch (pair.type()) {
      case 1: mode = BorderMode::tracking; break;
      case 2: mode = BorderMode::speak; break;
      case 11: mode = BorderMode::focus; break;
      case 12: mode = BorderMode::pip; break;
      default: break;
    }
    if (pair.has_ignore_icon()) mode = BorderMode::ignore;
    const auto& r = pair.dst_rect().rect();
    auto entry = [&](double x) {
      BorderProperty border;
      const double X = x * s, Y = r.y * s, W = r.width * s, H = r.height * s;
      border.points = {{X, Y}, {X, Y + H}, {X + W, Y + H}, {X + W, Y}, {X, Y}};
      border.width = static_cast<float>(W);
      border.height = static_cast<float>(H);
      border.mode = mode;
      border.name = pair.name(), border.title = pair.title(), border.company = pair.company();
      border.hasTag = pair.has_nametag();
      border.hasPin = pair.has_pin_icon();
      border.hasAnchor = pair.has_anchor_point();
      border.isDashed = pair.is_dashed_line();
      border.id = pair.dst_rect().rect_id();
      return border;
    };
    borders.push_back(entry(r.x));
    // The part past the 360-degree seam is drawn again at the left edge.
    if (r.x + r.width > kBorderReferenceWidth && mode != BorderMode::focus && mode != BorderMode::pip) {
      borders.push_back(entry(r.x - kBorderReferenceWidth));
    }
  }
  return borders;
}

// ---------------------------------------------------------------------------------------------
// Layout operations

void MainController::updateMetalViewModes() {
  deps_.metal.navigatorSize = {static_cast<double>(outputWidth), static_cast<double>(outputHeight)};
  const bool split = deps_.board.splitWindow && deps_.board.splitWindow->value();
  metalView = split ? &deps_.navigatorMetalView : deps_.sideBoard.metalView();
  if (metalView) {
    metalView->mode = LayoutMode::navigator;
    metalView->activate_filter = true;
  }
  deps_.controlMetalView.mode = LayoutMode::control;
  deps_.controlMetalView.activate_filter = false;
}

void MainController::updateControlViewAspect() {
  const CameraFormat format = deps_.camera.cameraFormat();
  if (format.width > 0 && format.height > 0) controlAspect = double(format.width) / double(format.height);
  layoutViews();
  const double frameWidth = controlView->width();
  if (frameWidth > 0 && format.width > 0) {
    controlViewWidthMultiple = controlViewHeightMultiple = double(format.width) / frameWidth;
  }
  connectController->setGeometry(QRect(QPoint(0, 0), popupView->size()));
}

void MainController::updateNavigatorSize() {
  const double W = navigatorView->width(), H = navigatorView->height();
  const double r = double(outputWidth) / double(outputHeight);
  if (H - kNavigatorTitleBand > 0 && W / (H - kNavigatorTitleBand) > r) {
    navigatorHeight = H;
    navigatorWidth = (H - kNavigatorTitleBand) * r;
  } else {
    navigatorWidth = W;
    navigatorHeight = W / r + kNavigatorTitleBand;
  }
  const int boxWidth = static_cast<int>(navigatorWidth);
  const int boxHeight = static_cast<int>(navigatorHeight);
  const int left = (navigatorView->width() - boxWidth) / 2;
  navigatorTitleLabel->setGeometry(left + 6, 0, boxWidth - 40, static_cast<int>(kNavigatorTitleBand));
  splitWindowButton->setGeometry(left + boxWidth - 30, 3, 24, 24);
  navigatorMetalWidget->setGeometry(left, static_cast<int>(kNavigatorTitleBand), boxWidth,
                                    boxHeight - static_cast<int>(kNavigatorTitleBand));
}

void MainController::updateBannerArea() {
  if (regionEditor_) regionEditor_->updateBannerArea();
}

void MainController::showNavigator(bool show) {
  navigatorView->setVisible(show);
  controlViewCenterPriority = show ? kLowPriority : kHighPriority;
  controlViewTopPriority = show ? kHighPriority : kLowPriority;
  updateControlViewAspect();
  updateBannerArea();
  layoutViews();
  updateNavigatorSize();
  updateMetalViewModes();
  placeBasePanel();
}

void MainController::placeBasePanel() {
  if (controlView->geometry().top() >= kBasePanelThreshold) {
    basePositionNotifyPriority = kLowPriority;
    basePositionContentPriority = kHighPriority;
  } else if (!notifyView->isHidden()) {
    basePositionNotifyPriority = kHighPriority;
    basePositionContentPriority = kLowPriority;
  }
  layoutViews();
}

void MainController::updateFocusRect() {
  // Mouse tracking over the preview replaces the platform's tracking area.
  controlView->setMouseTracking(true);
  if (!regionEditor_) return;
  regionEditor_->updateFocusRect();
  const Display mode = deps_.camera.displayMode().value();
  if (mode != Display::focus && mode != Display::presentation) return;
  const EditRect& r = regionEditor_->fields().focusOriRect;
  char line[128];
  std::snprintf(line, sizeof line, "focusOriRect: (%g, %g, %g, %g)", r.x, r.y, r.width, r.height);
  deps_.log.debug(line);
}

void MainController::selectRegion(bool transform, int index) {
  if (regionEditor_) regionEditor_->selectRegion(transform, index);
}

void MainController::fetchTransformingRect() {
  if (regionEditor_) regionEditor_->fetchTransformingRect();
}

void MainController::setMirror(bool mirror) {
  deps_.log.debug(mirror ? " true" : " false");
  deps_.overlay.setMirror(mirror);
  manager()->setMirror(mirror);
  fetchTransformingRect();
  updateFocusRect();
}

// ---------------------------------------------------------------------------------------------
// Controls

void MainController::initlayout() {
  if (QWidget* board = deps_.sideBoard.view()) {
    scrollView->setWidget(board);
    scrollView->setWidgetResizable(false);
  }
  scrollView->verticalScrollBar()->setValue(0);
  if (QWidget* compact = deps_.compactBoard.view()) {
    compact->setParent(smallControlBoardView);
    compact->setGeometry(0, 0, kBoardWidthCompact, 128);
  }
  scrollView->show();
  smallControlBoardView->hide();
  setupControlBoard();
  for (QWidget* child : popupView->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child != connectController) child->deleteLater();
  }
  connectController->setParent(popupView);
  connectController->setGeometry(QRect(QPoint(0, 0), popupView->size()));
  navigatorBottom = deps_.settings.showPowerby() ? 41 : 0;
  powerbyImage->setVisible(deps_.settings.showPowerby());
  basePositionView->setup();
  // Tool tips at once: the style's wake-up delay is the window's business, not a default.
  deps_.defaults.SetValue("NSInitialToolTipDelay", 1);
}

void MainController::setupControlBoard() {
  if (auto& split = deps_.board.splitWindow) split->setValue(split->value());
  const bool s = deps_.board.splitWindow && deps_.board.splitWindow->value();
  if (notifyView->isHidden()) {
    basePositionNotifyPriority = kLowPriority;
    basePositionContentPriority = kHighPriority;
  } else {
    basePositionNotifyPriority = s ? kHighPriority : kLowPriority;
    basePositionContentPriority = s ? kLowPriority : kHighPriority;
  }
  layoutViews();
}

void MainController::configureEditDrawing(bool on) {
  if (on) {
    basePositionView->show();
    fovStackView->show();
    manager()->enableDrawRefLine(deps_.camera.is360Camera());
    manager()->enableDrawRect(false);
  } else {
    basePositionView->hide();
    fovStackView->hide();
    manager()->enableSmallVideoWindow(true);
    manager()->setDatumPoint();
  }
}

void MainController::setupBasePositionView() {
  currentCameraFov = deps_.camera.verticalFov().value();
  // OK without a choice must change nothing: the choice starts at the current value.
  tempCameraFov = currentCameraFov;
  if (deps_.board.editMode) deps_.board.editMode->setValue(EditMode::fov);
}

void MainController::setFov(VerticalFovMode mode) {
  tempCameraFov = mode;
  deps_.camera.verticalFov().setValue(mode);
  if (!deps_.camera.is360Camera()) manager()->ClearAllRect();
}

void MainController::onClickFOV1() {
  deps_.log.debug("onClickFOV1");
  setFov(VerticalFovMode::top);
}
void MainController::onClickFOV2() {
  deps_.log.debug("onClickFOV2");
  setFov(VerticalFovMode::mid);
}
void MainController::onClickFOV3() {
  deps_.log.debug("onClickFOV3");
  setFov(VerticalFovMode::down);
}

void MainController::onClickEditCancel() {
  auto& editMode = deps_.board.editMode;
  if (editMode && editMode->value() == EditMode::fov) {
    if (currentCameraFov != tempCameraFov) deps_.camera.verticalFov().setValue(currentCameraFov);
    manager()->setContentOffset(0);
    if (regionEditor_) regionEditor_->resetEditOffset();
  }
  if (editMode) editMode->setValue(EditMode::none);
  manager()->EndIgnoreAreaEditing(false);
  selectRegion(false, -1);
}

void MainController::onClickEditOK() {
  auto& editMode = deps_.board.editMode;
  if (editMode && editMode->value() == EditMode::fov && tempCameraFov != currentCameraFov) {
    deps_.camera.verticalFov().setValue(tempCameraFov);
    manager()->ClearAllRect();
  }
  if (editMode) editMode->setValue(EditMode::none);
  manager()->EndIgnoreAreaEditing(true);
  if (regionEditor_) regionEditor_->resetEditOffset();
  selectRegion(false, -1);
  if (!deps_.camera.isAutoTracking().value()) deps_.camera.isFaceAutoDetect().setValue(true);
}

void MainController::onClickSplitWindow() {
  if (deps_.board.splitWindow) deps_.board.splitWindow->setValue(false);
}

void MainController::updateNotificationBar() {
  const auto company = deps_.app.companyModel();
  if (company) {
    if (!company->data.notification) {
      notifyView->hide();
    } else {
      const auto stored = deps_.defaults.String("NotificationId");
      const auto& id = company->data.notification->_id;
      if (stored && id && *stored == *id) notifyView->hide();
      else startNotifyAnimation();
    }
  }
  setupControlBoard();
}

void MainController::startNotifyAnimation() {
  notifyView->show();
  if (notifyAnimationLayer) return;
  notifyImageView->clear();
  notifyFrames_.clear();
  for (int i = 1; i <= 12; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "icon_notification%04d", i);
    QPixmap frame(Q(imagePath(name)));
    if (!frame.isNull()) notifyFrames_.push_back(frame);
  }
  notifyFrame_ = 0;
  notifyAnimationLayer = new QTimer(notifyImageView);
  notifyAnimationLayer->setObjectName("notifyAnimationLayer");
  notifyAnimationLayer->setInterval(100);
  connect(notifyAnimationLayer, &QTimer::timeout, this, [this] {
    if (notifyFrames_.empty()) return;
    notifyImageView->setPixmap(notifyFrames_[static_cast<std::size_t>(notifyFrame_)]);
    notifyFrame_ = (notifyFrame_ + 1) % static_cast<int>(notifyFrames_.size());
  });
  if (!notifyFrames_.empty()) notifyImageView->setPixmap(notifyFrames_.front());
  notifyAnimationLayer->start();
}

void MainController::stopNotifyAnimation() {
  if (!notifyAnimationLayer) return;
  notifyAnimationLayer->stop();
  delete notifyAnimationLayer;
  notifyAnimationLayer = nullptr;
  notifyImageView->setPixmap(QPixmap(Q(imagePath("icon_notification"))));
}

void MainController::onClickNotify() {
  stopNotifyAnimation();
  const auto company = deps_.app.companyModel();
  if (!company || !company->data.notification) return;
  const auto& notification = *company->data.notification;
  // The id is remembered whether or not the address can be opened.
  if (notification._id) deps_.defaults.SetString("NotificationId", *notification._id);
  else deps_.defaults.Remove("NotificationId");
  if (notification.content && IsOpenableWebAddress(*notification.content)) deps_.desktop.openWebAddress(*notification.content);
}

void MainController::showPopup() {
  basePositionView->expand();
  if (!popupShown_) {
    popupShown_ = true;
    popupView->show();
    AnimateOpacity(popupView, 1.0, scaled(300ms));
  }
}

void MainController::hidePopup() {
  basePositionView->collapse(2000ms);
  popupShown_ = false;
  QPointer<MainController> self(this);
  AnimateOpacity(popupView, 0.0, scaled(300ms), [self] {
    if (self && !self->popupShown_) self->popupView->hide();
  });
}

void MainController::localizeTitles() {
  fov1Button->setText(Q(text("button_fov1_name")));
  fov2Button->setText(Q(text("button_fov2_name")));
  fov3Button->setText(Q(text("button_fov3_name")));
  editOKButton->setText(Q(text("button_ok_name")));
  editCancelButton->setText(Q(text("button_cancel_name")));
  navigatorTitleLabel->setText(Q(text("Navigator_panel_name")));
  notifyButton->setText(Q(text("notification_text")));
  ignoreView->setText(Q(text("ignore_area_hint")));
}

// ---------------------------------------------------------------------------------------------
// Closing

bool MainController::shutdownApplication() {
  closing_ = true;
  deps_.settings.saveConfigFile();
  deps_.settings.savePresetFile();
  std::int64_t length = 0;
  if (auto start = deps_.app.appStartTime(); start && deps_.now) {
    length = std::chrono::duration_cast<std::chrono::seconds>(deps_.now() - *start).count();
  }
  VersionCheckRequest request;
  request.action = 0;
  request.length = length;
  request.version = deps_.appVersion;
  request.fwVersion = deps_.camera.firmwareVersion();
  request.companyNo = deps_.settings.companyNo();
  request.os = deps_.osText;
  request.vendorID = deps_.camera.vendorId();
  request.productID = deps_.camera.productId();
  main_window::MainLog* log = &deps_.log;
  deps_.reporter.versionCheck(request, [log](std::string answer) {
    log->debug("versionCheck offline response: " + answer);
  });
  if (deps_.terminate) deps_.terminate();
  return true;
}

void MainController::menuWebsite() {
  if (deps_.desktop.openWebAddress(kWebsite)) deps_.log.info("default browser was successfully opened");
}

// ---------------------------------------------------------------------------------------------
// Keys and geometry

void MainController::keyPressEvent(QKeyEvent* event) {
  if (keyHandler && keyHandler(event)) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void MainController::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutViews();
  updateNavigatorSize();
}

void MainController::layoutViews() {
  const int W = width(), H = height();
  const int boardWidth = isSimpleMode ? kBoardWidthCompact : controlBoardWidth;
  const int areaWidth = std::max(0, W - boardWidth);
  scrollView->setGeometry(areaWidth, 0, boardWidth, H);
  smallControlBoardView->setGeometry(areaWidth, 0, boardWidth, H);
  if (QWidget* board = scrollView->widget()) board->resize(std::max(0, boardWidth), std::max(board->height(), H));

  const bool navigatorShown = !navigatorView->isHidden();
  const int navigatorBand = navigatorShown ? H * 2 / 5 : 0;
  // The compact window's bottom offset (-41) takes back the powered-by band.
  const int previewBand = H - navigatorBand - std::max(0, navigatorBottom + controlViewBottomNavigator);
  int previewWidth = areaWidth;
  int previewHeight = controlAspect > 0 ? static_cast<int>(areaWidth / controlAspect) : previewBand;
  if (previewHeight > previewBand) {
    previewHeight = previewBand;
    previewWidth = static_cast<int>(previewBand * controlAspect);
  }
  const int left = (areaWidth - previewWidth) / 2;
  const bool atTop = controlViewTopPriority > controlViewCenterPriority;
  const int top = atTop ? 0 : std::max(0, (previewBand - previewHeight) / 2);
  controlView->setGeometry(left, top, previewWidth, previewHeight);
  controlMetalWidget->setGeometry(0, 0, previewWidth, previewHeight);
  if (QWidget* overlay = deps_.overlay.view()) {
    overlay->setGeometry(0, 0, previewWidth, previewHeight);
    overlay->raise();
  }
  popupView->setGeometry(controlView->geometry());
  connectController->setGeometry(QRect(QPoint(0, 0), popupView->size()));
  navigatorView->setGeometry(0, H - navigatorBand - navigatorBottom, areaWidth, navigatorBand);

  notifyView->setGeometry(8, 8, 220, 28);
  const bool besideNotify = basePositionNotifyPriority > basePositionContentPriority && !notifyView->isHidden();
  basePositionView->move(besideNotify ? QPoint(notifyView->geometry().right() + 8, 8) : QPoint(8, 8));
  fovStackView->adjustSize();
  fovStackView->move(left + (previewWidth - fovStackView->width()) / 2, top + 8);
  ignoreView->adjustSize();
  ignoreView->move(left + (previewWidth - ignoreView->width()) / 2, top + 8);
  editButtonStackView->adjustSize();
  editButtonStackView->move(left + (previewWidth - editButtonStackView->width()) / 2,
                            top + previewHeight - editButtonStackView->height() - 8);
  powerbyImage->adjustSize();
  powerbyImage->move(8, H - powerbyImage->height() - 8);
  // At least as high as the notice it holds.
  updateView->setGeometry(areaWidth / 2 - 160, 40, 320, std::max(120, updateView->minimumSizeHint().height()));
  for (QWidget* top : {static_cast<QWidget*>(popupView), static_cast<QWidget*>(notifyView),
                       static_cast<QWidget*>(basePositionView), fovStackView, static_cast<QWidget*>(ignoreView),
                       editButtonStackView, updateView}) {
    top->raise();
  }
}
