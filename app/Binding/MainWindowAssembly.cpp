#include "MainWindowAssembly.h"

#include "APIService/TarrowinAPIManager.h"
#include "AppDelegate.h"
#include "Binding/BorderViewOverlay.h"
#include "Binding/CameraManagerWindowView.h"
#include "Binding/CountingRelayClient.h"
#include "Binding/DelegateWindowView.h"
#include "Binding/DesktopUrlOpener.h"
#include "Binding/PlaceholderControlBoard.h"
#include "Binding/WebServiceUsageReporter.h"
#include "ConfigManagerMainSettings.h"
#include "LayoutView.h"
#include "LogManagerMainLog.h"
#include "MainController.h"
#include "Manager/LanguageManager.h"
#include "MetalContext.h"
#include "MetalManager.h"

struct MainWindowAssembly::Pieces {
  explicit Pieces(Parts& p)
      : camera(p.camera, p.usb, p.mainQueue),
        relay(p.relay),
        reporter(TarrowinAPIManager::shared()),
        settings(p.config),
        app(p.delegate, p.clock),
        urls(p.desktop),
        log(p.log),
        previewView(MetalManager::shared(), MetalContext::shared().layoutQueue(), p.resourceDir),
        navigatorView(MetalManager::shared(), MetalContext::shared().layoutQueue(), p.resourceDir),
        boardView(MetalManager::shared(), MetalContext::shared().layoutQueue(), p.resourceDir),
        overlayView(new BorderView(p.resourceDir)),
        overlay(*overlayView),
        sideBoard(&boardView) {
    board.splitWindow = Observable<bool>::create(p.mainQueue, false);
    board.editMode = Observable<main_window::EditMode>::create(p.mainQueue, main_window::EditMode::none);
    board.mirror = Observable<bool>::create(p.mainQueue, false);
    board.frame = Observable<int>::create(p.mainQueue, 0);
  }

  CameraManagerWindowView camera;
  CountingRelayClient relay;
  WebServiceUsageReporter reporter;
  ConfigManagerMainSettings settings;
  DelegateWindowView app;
  DesktopUrlOpener urls;
  LogManagerMainLog log;
  main_window::BoardViewModelState board;
  LayoutView previewView, navigatorView, boardView;
  BorderView* overlayView;  // the window adopts it as the preview's overlay at once
  BorderViewOverlay overlay;
  PlaceholderControlBoard sideBoard, compactBoard;
  std::unique_ptr<MainController> window;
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
  p.window->resolutionHandler = parts.outputSizeRequested;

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

// The window (the last piece) goes first: it holds the adapters and owns the overlay view.
MainWindowAssembly::~MainWindowAssembly() = default;

QWidget& MainWindowAssembly::window() { return *pieces_->window; }
std::uint64_t MainWindowAssembly::framesOffered() const { return pieces_->relay.framesOffered(); }
std::uint64_t MainWindowAssembly::framesSent() const { return pieces_->relay.framesSent(); }
std::uint64_t MainWindowAssembly::framesBusy() const { return pieces_->relay.framesBusy(); }
