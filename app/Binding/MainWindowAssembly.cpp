#include "MainWindowAssembly.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "APIService/TarrowinAPIManager.h"
#include "AppDelegate.h"
#include "Binding/BoardViewModelBinding.h"
#include "Binding/BorderViewOverlay.h"
#include "Binding/CameraManagerBoardCamera.h"
#include "Binding/CountingRelayClient.h"
#include "Binding/DelegateWindowView.h"
#include "Binding/CompactControlBoard.h"
#include "Binding/MainWindowModes.h"
#include "Binding/RegionEditBinding.h"
#include "Binding/SideControlBoard.h"
#include "Binding/UpdatePromptAdapter.h"
#include "Binding/WebServiceUsageReporter.h"
#include "ConfigManagerMainSettings.h"
#include "Controller/Main/UpdateController.h"
#include "Controller/Main/UpdatePromptHolder.h"
#include "Controller/Main/UpdateView.h"
#include "BorderPalette.h"
#include "LayoutView.h"
#include "LogManagerMainLog.h"
#include "MainController.h"
#include "Manager/CameraManager.h"
#include "Manager/ConfigManager.h"
#include "Manager/LanguageManager.h"
#include "MetalContext.h"
#include "MetalManager.h"

namespace {

// The camera manager's part of what region editing reads at every event.
RegionEditState CameraEditState(CameraManager& camera) {
  RegionEditState state;
  const auto format = camera.cameraFormat();
  state.cameraWidth = format.width;
  state.cameraHeight = format.height;
  state.is360Camera = camera.is360Camera();
  state.connected = camera.connectMode->value() == ConnectMode::connected;
  state.displayMode = camera.displayMode->value();
  state.isAutoDetect = camera.isAutoDetect->value();
  state.isAutoTracking = camera.isAutoTracking->value();
  state.isFaceAutoTracking = camera.isFaceAutoTracking->value();
  state.drawNormalRect = camera.drawNormalRect->value();
  state.drawTrackingRect = camera.drawTrackingRect->value();
  state.focusRectAspectRatio = CameraManager::focusRectAspectRatio;
  return state;
}

}  // namespace

struct MainWindowAssembly::Pieces {
  explicit Pieces(Parts& p)
      : relay(p.relay),
        reporter(TarrowinAPIManager::shared()),
        settings(p.config),
        app(p.delegate, p.clock),
        log(p.log),
        previewView(MetalManager::shared(), MetalContext::shared().layoutQueue(), p.resourceDir),
        navigatorView(MetalManager::shared(), MetalContext::shared().layoutQueue(), p.resourceDir),
        boardView(MetalManager::shared(), MetalContext::shared().layoutQueue(), p.resourceDir),
        overlayView(new BorderView(p.resourceDir)),
        overlay(*overlayView),
        boardModel(p.boardModel ? *p.boardModel : ControlBoardViewModel::shared()),
        board(boardStateOf(boardModel)),
        boardCamera(p.camera),
        boardCommands(p.camera),
        boardServices{p.config,   p.languages, p.log,          p.defaults,   p.scheduler,
                      boardModel, MetalManager::shared(), boardCamera, boardCommands},
        sideBoard(boardServices, boardView),
        compactBoard(boardServices) {}

  // The boards' part of the window's switch to the compact window and back: the side board, then
  // the compact board.
  void showSimpleUI(bool simple) {
    sideBoard.showSimpleUI(simple);
    compactBoard.showSimpleUI(simple);
  }

  CountingRelayClient relay;
  WebServiceUsageReporter reporter;
  ConfigManagerMainSettings settings;
  DelegateWindowView app;
  LogManagerMainLog log;
  LayoutView previewView, navigatorView, boardView;
  BorderView* overlayView;  // the window adopts it as the preview's overlay at once
  BorderViewOverlay overlay;
  ControlBoardViewModel& boardModel;
  main_window::BoardViewModelState board;
  CameraManagerBoardCamera boardCamera;
  CameraManagerBoardCommands boardCommands;
  ControlBoardServices boardServices;
  SideControlBoard sideBoard;  // the window adopts both boards' views
  CompactControlBoard compactBoard;
  // The update notice's controller and its link to the window, which calls it until it goes.
  std::unique_ptr<UpdateController> updates;
  std::unique_ptr<UpdatePromptAdapter> updatePrompt;
  std::unique_ptr<MainController> window;
  // Both unbind themselves from the window before it goes.
  std::unique_ptr<MainWindowModes> modes;
  std::unique_ptr<RegionEditBinding> regionEditing;
  // Fades the window's update area; it goes first, as its effect lives on the window's view.
  std::unique_ptr<UpdatePromptHolder> updateHolder;
};

MainWindowAssembly::MainWindowAssembly(Parts parts) : pieces_(std::make_unique<Pieces>(parts)) {
  Pieces& p = *pieces_;
  const LanguageManager& languages = parts.languages;
  MainController::Dependencies deps{parts.camera, parts.usb, p.board,    p.overlay,  p.sideBoard,         p.compactBoard,
                                    p.relay,      p.reporter, p.settings, p.app,               parts.desktop,
                                    p.log,        parts.defaults, parts.mainQueue, parts.scheduler,
                                    MetalManager::shared(), p.previewView, p.navigatorView};
  deps.localize = [&languages](std::string_view key) { return languages.localizedString(key); };
  deps.imageDir = parts.resourceDir.string();
  deps.appVersion = parts.appVersion;
  deps.osText = parts.osText;
  deps.terminate = parts.terminate;
  // The session's length is taken on the same clock the delegate's start time is placed by.
  deps.now = [] { return std::chrono::system_clock::now(); };
  deps.timeScale = parts.animationTimeScale;
  if (parts.updateServices) {
    p.updates = std::make_unique<UpdateController>(*parts.updateServices, parts.companyRecord,
                                                   UpdateController::defaultUpdaterExecutable());
    p.updatePrompt = std::make_unique<UpdatePromptAdapter>(*p.updates);
    deps.updatePrompt = p.updatePrompt.get();
  }
  p.window = std::make_unique<MainController>(std::move(deps));
  p.window->setWindowTitle("Corvalle");
  // The outlines in the colours of the loaded settings.
  p.overlayView->setBorderPalette(BorderPalette::fromConfig(parts.config));
  // The board's column is narrower and shorter than its place in the window; the place takes the
  // board's colour, by a style sheet as the window's own colours are (a palette set here is lost
  // when the window's style sheet polishes the place again, as when the window is reparented).
  if (auto* place = p.window->findChild<QScrollArea*>("scrollView")) {
    QWidget* viewport = place->viewport();
    viewport->setObjectName("controlBoardPlace");
    const QColor colour = p.sideBoard.view()->palette().color(QPalette::Window);
    viewport->setStyleSheet(QStringLiteral("#controlBoardPlace { background-color: %1; }").arg(colour.name()));
  }
  // The window draws the board's output view without repainting it; this repaints it in the turn
  // after the window's own (the window applies each laid-out frame in a later turn). The closure
  // stays with the camera manager, which the main queue outlives.
  parts.camera.addRoiObserver(p.sideBoard, [&queue = parts.mainQueue, repaint = p.sideBoard.outputRepaint()](
                                               const auto&, const auto&) { queue.Post(repaint); });
  p.modes = std::make_unique<MainWindowModes>(MainWindowModes::Parts{
      *p.window, parts.topLevel, p.board, p.sideBoard, parts.camera, parts.config, parts.defaults, parts.screen,
      parts.scheduler, parts.mainQueue, &parts.log, [&p](bool simple) { p.showSimpleUI(simple); }});
  CameraManager& camera = parts.camera;
  p.regionEditing = std::make_unique<RegionEditBinding>(RegionEditBinding::Parts{
      *p.window, p.overlay, [&camera] { return camera.manager(); },
      DetectionSwitches{camera.isAutoDetect, camera.isFaceAutoDetect, camera.isFaceAutoTracking}, p.board.editMode,
      parts.config, [&camera] { return CameraEditState(camera); }, parts.resourceDir,
      [&languages](std::string_view key) { return languages.localizedString(key); }});

  if (p.updates) {
    // The notice fills the window's update area, which the window places and keeps on top.
    auto* area = new QVBoxLayout(p.window->updateView);
    area->setContentsMargins(0, 0, 0, 0);
    auto* notice = new UpdateView(*p.updates, languages, parts.scheduler, p.window->updateView);
    notice->setObjectName("updateNotice");
    // A light panel, so that its dark texts read over the dark preview.
    notice->setAttribute(Qt::WA_StyledBackground);
    notice->setStyleSheet(QStringLiteral("#updateNotice { background-color: #f5f5f5; border-radius: 8px; }"));
    area->addWidget(notice);
    area->addStretch();
    MainController* window = p.window.get();
    p.updateHolder = std::make_unique<UpdatePromptHolder>(*window->updateView, parts.scheduler, [window] {
      if (window->applyFullWindow) window->applyFullWindow();
    });
    p.updateHolder->prepareForSegue(UpdatePromptHolder::kSegueIdentifier, p.updatePrompt.get());
  }

  const main_window::MenuEvents events = p.window->menuEvents();
  AppDelegate& delegate = parts.delegate;
  delegate.menuUpdateEvent = events.menuUpdateEvent;
  delegate.menuAutoDetectEvent = events.menuAutoDetectEvent;
  delegate.menuDetectOnceEvent = events.menuDetectOnceEvent;
  delegate.menuAutoTrackEvent = events.menuAutoTrackEvent;
  delegate.menuCleanAllEvent = events.menuCleanAllEvent;
  delegate.menuTrackAllEvent = events.menuTrackAllEvent;
  delegate.menuUntrackAllEvent = events.menuUntrackAllEvent;
  delegate.menuWebsiteEvent = events.menuWebsiteEvent;
}

// Region editing and the window modes unbind first, then the window goes: it holds the adapters
// and owns the overlay view.
MainWindowAssembly::~MainWindowAssembly() = default;

QWidget& MainWindowAssembly::window() { return *pieces_->window; }
bool MainWindowAssembly::enterSimpleMode() { return pieces_->modes->modes().enterSimpleMode(); }
std::uint64_t MainWindowAssembly::framesOffered() const { return pieces_->relay.framesOffered(); }
std::uint64_t MainWindowAssembly::framesSent() const { return pieces_->relay.framesSent(); }
std::uint64_t MainWindowAssembly::framesBusy() const { return pieces_->relay.framesBusy(); }
