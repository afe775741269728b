#include "MainWindowAssembly.h"

#include "AppDelegate.h"
#include "Binding/BorderViewOverlay.h"
#include "Binding/CameraManagerWindowView.h"
#include "Binding/CameraRegionEditService.h"
#include "Binding/CountingRelayClient.h"
#include "Binding/DelegateWindowView.h"
#include "Binding/DesktopUrlOpener.h"
#include "Binding/LoggedUsageReporter.h"
#include "Binding/MainWindowModes.h"
#include "Binding/PlaceholderControlBoard.h"
#include "Binding/RegionEditBinding.h"
#include "ConfigManagerMainSettings.h"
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
  state.displayMode = static_cast<RegionEditState::Display>(static_cast<int>(camera.displayMode->value()));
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
      : camera(p.camera, p.usb, p.mainQueue),
        relay(p.relay),
        reporter(p.log),
        settings(p.config),
        app(p.delegate, p.clock),
        urls(p.desktop),
        log(p.log),
        previewView(MetalManager::shared(), MetalContext::shared().layoutQueue(), p.resourceDir),
        navigatorView(MetalManager::shared(), MetalContext::shared().layoutQueue(), p.resourceDir),
        boardView(MetalManager::shared(), MetalContext::shared().layoutQueue(), p.resourceDir),
        overlayView(new BorderView(p.resourceDir)),
        overlay(*overlayView),
        regionService(p.camera),
        sideBoard(&boardView) {
    board.splitWindow = Observable<bool>::create(p.mainQueue, false);
    board.editMode = Observable<main_window::EditMode>::create(p.mainQueue, main_window::EditMode::none);
    board.mirror = Observable<bool>::create(p.mainQueue, false);
    board.frame = Observable<int>::create(p.mainQueue, 0);
  }

  CameraManagerWindowView camera;
  CountingRelayClient relay;
  LoggedUsageReporter reporter;
  ConfigManagerMainSettings settings;
  DelegateWindowView app;
  DesktopUrlOpener urls;
  LogManagerMainLog log;
  main_window::BoardViewModelState board;
  LayoutView previewView, navigatorView, boardView;
  BorderView* overlayView;  // the window adopts it as the preview's overlay at once
  BorderViewOverlay overlay;
  CameraRegionEditService regionService;
  PlaceholderControlBoard sideBoard, compactBoard;
  std::unique_ptr<MainController> window;
  // Both unbind themselves from the window before it goes.
  std::unique_ptr<MainWindowModes> modes;
  std::unique_ptr<RegionEditBinding> regionEditing;

  // showSimpleUI of the side board, then of the compact board.
  void showBoardsSimpleUI(bool) {}
};

MainWindowAssembly::MainWindowAssembly(Parts parts) : pieces_(std::make_unique<Pieces>(parts)) {
  Pieces& p = *pieces_;
  const LanguageManager& languages = parts.languages;
  MainController::Dependencies deps{p.camera,     p.board,    p.overlay,  p.sideBoard,         p.compactBoard,
                                    p.relay,      p.reporter, p.settings, p.app,               p.urls,
                                    p.log,        parts.defaults, parts.mainQueue, parts.scheduler,
                                    MetalManager::shared(), p.previewView, p.navigatorView};
  deps.localize = [&languages](std::string_view key) { return languages.localizedString(key); };
  deps.imageDir = parts.resourceDir.string();
  deps.appVersion = parts.appVersion;
  deps.osText = parts.osText;
  deps.terminate = parts.terminate;
  p.window = std::make_unique<MainController>(std::move(deps));
  p.window->setWindowTitle("Corvalle");
  p.modes = std::make_unique<MainWindowModes>(MainWindowModes::Parts{
      *p.window, parts.topLevel, p.board, p.sideBoard, parts.windowCamera, parts.config, parts.defaults, parts.screen,
      parts.scheduler, parts.mainQueue, &parts.log, [&p](bool simple) { p.showBoardsSimpleUI(simple); }});
  CameraManager& camera = parts.camera;
  p.regionEditing = std::make_unique<RegionEditBinding>(RegionEditBinding::Parts{
      *p.window, *p.overlayView, p.regionService,
      DetectionSwitches{camera.isAutoDetect, camera.isFaceAutoDetect, camera.isFaceAutoTracking}, p.board.editMode,
      parts.config, [&camera] { return CameraEditState(camera); }, parts.resourceDir,
      [&languages](std::string_view key) { return languages.localizedString(key); }});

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
std::pair<int, int> MainWindowAssembly::outputSize() const {
  return {pieces_->window->outputWidth, pieces_->window->outputHeight};
}
std::uint64_t MainWindowAssembly::framesOffered() const { return pieces_->relay.framesOffered(); }
std::uint64_t MainWindowAssembly::framesSent() const { return pieces_->relay.framesSent(); }
std::uint64_t MainWindowAssembly::framesBusy() const { return pieces_->relay.framesBusy(); }
