/*
 * Builds the main window's widgets in code, places them by hand and connects them to the services
 * handed in through Dependencies. The constructor creates the child views and then runs
 * viewDidLoad, which lays them out, sets titles, registers observers and gives the relay its
 * delegate. The first show event runs the one-time setup in viewDidAppear; later ones run just its
 * last step. Relay calls come back through RelayDelegate, posted to the main queue. Closing goes
 * through shutdownApplication, with closing_ keeping closeEvent from starting it a second time,
 * and resizing goes through layoutViews.
 */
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

#include "APIService/TarrowinAPIManager.h"
#include "AppDelegate.h"
#include "BasePositionView.h"
#include "BorderView.h"
#include "Controller/Main/UpdateController.h"
#include "ConnectController.h"
#include "LayoutView.h"
#include "LayoutViewWidget.h"
#include "Manager/CameraManager.h"
#include "Manager/ConfigManager.h"
#include "Manager/LogManager.h"
#include "Manager/MachManager.h"
#include "Manager/USBManager.h"
#include "Manager/MachManagerDelegate.h"
#include "MetalManager.h"
#include "RegionEditor.h"
#include "ViewAnimation.h"
#include "defaults/UserDefaults.h"
#include "desktop/Desktop.h"
#include "desktop/WebAddress.h"
#include "dispatch/Clock.h"
#include "dispatch/MainQueue.h"

using namespace std::chrono_literals;
using namespace main_window;

// Hands the relay's calls to the window's handlers on the main queue; does nothing once the
// window is gone.
class MainController::RelayDelegate : public MachManagerDelegate {
 public:
  RelayDelegate(MainController* window, MainQueue& queue) : window_(window), queue_(queue) {}
  void streamStateDidChange(bool streaming) override {
    // The posted closure captures a copy of the guard instead of this, so it does not need the
    // delegate to be alive when it runs. Window and handler are both tested at that moment, not
    // when the call is posted.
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

MainController::MainController(Dependencies deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  setObjectName("MainControllerID");
  // Lets the window take keyboard focus by click or tab, which keyPressEvent depends on.
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet("#MainControllerID { background-color: #1b1b1b; }");

  controlView = new QWidget(this);
  controlView->setObjectName("controlView");
  // Delivers mouse moves to the preview even while no button is pressed.
  controlView->setMouseTracking(true);
  controlMetalWidget = new LayoutViewWidget(deps_.controlMetalView, controlView);
  controlMetalWidget->setObjectName("controlMetalView");
  deps_.overlay.setParent(controlView);
  deps_.overlay.setObjectName("controlBorderView");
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
  // The list holds the addresses of the member pointers, so the loop can assign the members
  // themselves. The tags follow the order of the list: 0 for fov1Button, 1 for fov2Button, 2 for
  // fov3Button.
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
  powerbyImage->setPixmap(QPixmap(QString::fromStdString(imagePath("img_powerby"))));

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

  // A child of popupView, so it appears and disappears with the popup area.
  connectController = new ConnectController(deps_.camera, deps_.localize, popupView);

  // Must exist before viewDidLoad, which hands it to the relay.
  relayDelegate_ = std::make_shared<RelayDelegate>(this, deps_.mainQueue);
  // Comes last, since the layout it starts uses nearly all the widgets created above.
  viewDidLoad();
}

MainController::~MainController() = default;

std::chrono::milliseconds MainController::scaled(std::chrono::milliseconds duration) const {
  // The product is cut to whole milliseconds: 250 ms at a scale of 0.33 is 82.5 and gives 82. A
  // scale of 0 makes every duration 0.
  return std::chrono::milliseconds(static_cast<long long>(static_cast<double>(duration.count()) * deps_.timeScale));
}

// Pass the bare name: "icon_editposition" in the directory "img" gives
// "img/icon_editposition.png". Whether the file exists is not checked.
std::string MainController::imagePath(const std::string& name) const { return deps_.imageDir + "/" + name + ".png"; }

// Asked of the camera manager on each call, not cached in the window.
std::shared_ptr<IVisionService> MainController::manager() { return deps_.camera.manager(); }

// ---------------------------------------------------------------------------------------------
// Life cycle

void MainController::viewDidLoad() {
  deps_.log.debug("");
  initlayout();
  OpacityOf(powerbyImage)->setOpacity(0.5);
  localizeTitles();
  addObservable();
  // The relay gets its delegate after the layout, titles and observers are in place.
  deps_.relay.setDelegate(relayDelegate_);
}

void MainController::viewDidAppear() {
  // Show events come again whenever the window is hidden and shown, so the one-time setup sits
  // behind this flag.
  if (firstAppear) {
    // Setting the mode sends the check; a second one would hide the notice the first answer shows.
    if (auto* updates = deps_.updates) {
      updates->setMode(UpdateMode::auto_);
      updates->updateModeLayout();
    }
    QPointer<MainController> self(this);
    basePositionView->onClickHandler = [self] {
      if (self) self->setupBasePositionView();
    };
    // Cleared before the steps below, so a show event that one of them brings about does not enter
    // this block again.
    firstAppear = false;
    updateControlViewAspect();
    updateNavigatorSize();
    updateBannerArea();
    updateNotificationBar();
    const bool connected = deps_.camera.connectMode->value() == ConnectMode::connected;
    // The configured default needs a connected camera, while a running relay stream is enough by
    // itself. With defaultSimple set, no camera and no stream, the window stays in its normal
    // mode.
    if ((deps_.config.defaultSimple && connected) || deps_.relay.isStreaming()) {
      if (enterSimpleMode) enterSimpleMode();
    }
  }
  // Runs at each show, not just the first.
  updateMetalViewModes();
}

void MainController::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  viewDidAppear();
}

void MainController::closeEvent(QCloseEvent* event) {
  // When shutdownApplication has already run, by a menu or an earlier close, the settings are not
  // saved and the report is not sent again.
  if (!closing_) shutdownApplication();
  event->accept();
}

// ---------------------------------------------------------------------------------------------
// Closing

bool MainController::shutdownApplication() {
  // Set before anything else, because terminate below may close this window, and closeEvent would
  // otherwise start the shutdown anew.
  closing_ = true;
  deps_.config.saveConfigFile();
  deps_.config.savePresetFile();
  // Stays 0 when no start time was recorded. Otherwise it is whole seconds, rounded down: 90.7 s
  // counts as 90.
  std::int64_t length = 0;
  if (const auto& start = deps_.delegate.appStartTime) {
    length = std::chrono::duration_cast<std::chrono::seconds>(deps_.clock.Now() - *start).count();
  }
  TarrowinAPIRouter::VersionCheck request;
  request.action = 0;
  request.length = length;
  request.version = deps_.appVersion;
  request.fwVersion = deps_.usb.firmwareVersion();
  request.companyNo = deps_.config.verdor;
  request.os = deps_.osText;
  request.vendorID = deps_.usb.vendor_id();
  request.productID = deps_.usb.product_id();
  // The closure captures the log and not this, so an answer that arrives after the window is gone
  // needs just the LogManager to be alive.
  LogManager* log = &deps_.log;
  // A failed report is the client's to log; nothing waits for the answer.
  deps_.api.apiCall(TarrowinAPIRouter::versionCheck(std::move(request)),
                    std::function<void(const CheckModel&)>([log](const CheckModel& answer) {
                      log->debug("versionCheck offline response: " + answer.description());
                    }));
  // Last, so the settings are saved and the report is handed to the client first. When terminate
  // is unset, the method simply returns.
  if (deps_.terminate) deps_.terminate();
  return true;
}

void MainController::menuWebsite() {
  if (deps_.desktop.openWebAddress(kWebsite)) deps_.log.info("default browser was successfully opened");
}

// ---------------------------------------------------------------------------------------------
// Keys and geometry

void MainController::keyPressEvent(QKeyEvent* event) {
  // A handler that returns true uses the key up. Without a handler, or when it returns false,
  // QWidget's default lets the key go on to the parent.
  if (keyHandler && keyHandler(event)) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void MainController::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The window has no Qt layout of its own, so each resize has to place the children again.
  layoutViews();
  updateNavigatorSize();
}

void MainController::layoutViews() {
  const int W = width(), H = height();
  const int boardWidth = isSimpleMode ? kBoardWidthCompact : controlBoardWidth;
  // The board keeps its width and the preview gives way: a window 300 wide with a board of 320
  // leaves 0, not -20.
  const int areaWidth = std::max(0, W - boardWidth);
  scrollView->setGeometry(areaWidth, 0, boardWidth, H);
  smallControlBoardView->setGeometry(areaWidth, 0, boardWidth, H);
  // A board shorter than the window is stretched to its height; a taller one keeps its height and
  // scrolls.
  if (QWidget* board = scrollView->widget()) board->resize(std::max(0, boardWidth), std::max(board->height(), H));

  // isHidden() and not isVisible(), because a child of a window that is not on screen yet is never
  // visible, and the layout made before the first show would miss the navigator.
  const bool navigatorShown = !navigatorView->isHidden();
  // Multiplies before dividing, since 2 / 5 alone is 0 in integers: a height of 720 gives a band
  // of 288.
  const int navigatorBand = navigatorShown ? H * 2 / 5 : 0;
  // The compact window's bottom offset (-41) takes back the powered-by band.
  const int previewBand = H - navigatorBand - std::max(0, navigatorBottom + controlViewBottomNavigator);
  int previewWidth = areaWidth;
  // An aspect of 0 or less means none is known; the preview then fills the band, and the division
  // is avoided.
  int previewHeight = controlAspect > 0 ? static_cast<int>(areaWidth / controlAspect) : previewBand;
  // Fits the preview by width first and by height if it turns out too tall. With an area 1000
  // wide, an aspect of 2 and a band of 400, the height would be 500, so it becomes 400 and the
  // width 800, which leaves 100 on either side.
  if (previewHeight > previewBand) {
    previewHeight = previewBand;
    previewWidth = static_cast<int>(previewBand * controlAspect);
  }
  const int left = (areaWidth - previewWidth) / 2;
  // The higher of the two priorities wins; when they are equal, the preview is centred.
  const bool atTop = controlViewTopPriority > controlViewCenterPriority;
  const int top = atTop ? 0 : std::max(0, (previewBand - previewHeight) / 2);
  controlView->setGeometry(left, top, previewWidth, previewHeight);
  // Relative to controlView, hence the origin at 0, 0; the overlay gets the same rectangle so that
  // its drawing lines up with the picture.
  controlMetalWidget->setGeometry(0, 0, previewWidth, previewHeight);
  deps_.overlay.setGeometry(0, 0, previewWidth, previewHeight);
  // Both are children of controlView, and without this the picture could cover the borders.
  deps_.overlay.raise();
  popupView->setGeometry(controlView->geometry());
  // Uses the popup's size, so it must follow the line that sets it.
  connectController->setGeometry(QRect(QPoint(0, 0), popupView->size()));
  // Measured up from the window's bottom: a height of 720, a band of 288 and a navigatorBottom of
  // 24 put the top at 408. A hidden navigator gets a height of 0.
  navigatorView->setGeometry(0, H - navigatorBand - navigatorBottom, areaWidth, navigatorBand);

  notifyView->setGeometry(8, 8, 220, 28);
  const bool besideNotify = basePositionNotifyPriority > basePositionContentPriority && !notifyView->isHidden();
  // QRect::right() is the last pixel inside, so the notice at 8 with a width of 220 ends at 227
  // and the pill starts at 235. When the notice is hidden, the pill takes its corner.
  basePositionView->move(besideNotify ? QPoint(notifyView->geometry().right() + 8, 8) : QPoint(8, 8));
  // The size has to be settled before the move, because centring uses the width: a row 200 wide
  // over a preview 800 wide at 100 starts at 400.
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
    // Each raise puts a widget above those raised before it, so the order of the list is the
    // stacking order and updateView ends on top.
    top->raise();
  }
}
