#include "MainWindowAssembly.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "APIService/TarrowinAPIManager.h"
#include "AppDelegate.h"
#include "Binding/BoardViewModelBinding.h"
#include "Binding/CompactControlBoard.h"
#include "Binding/MainWindowModes.h"
#include "Binding/RegionEditBinding.h"
#include "Binding/SideControlBoard.h"
#include "Controller/Main/UpdateController.h"
#include "Controller/Main/UpdatePromptHolder.h"
#include "Controller/Main/UpdateView.h"
#include "BorderPalette.h"
#include "BorderView.h"
#include "LayoutView.h"
#include "MainController.h"
#include "Manager/CameraManager.h"
#include "Manager/ConfigManager.h"
#include "Manager/LanguageManager.h"
#include "Manager/MachManager.h"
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
        previewView(MetalManager::shared(), MetalContext::shared().layoutQueue(), p.resourceDir),
        navigatorView(MetalManager::shared(), MetalContext::shared().layoutQueue(), p.resourceDir),
        boardView(MetalManager::shared(), MetalContext::shared().layoutQueue(), p.resourceDir),
        overlayView(new BorderView(p.resourceDir)),
        boardModel(p.boardModel ? *p.boardModel : ControlBoardViewModel::shared()),
        board(boardStateOf(boardModel)),
        boardServices{p.config,   p.languages, p.log,          p.defaults,   p.scheduler,
                      boardModel, MetalManager::shared(), p.camera},
        sideBoard(boardServices, boardView),
        compactBoard(boardServices) {}

  // The boards' part of the window's switch to the compact window and back: the side board, then
  // the compact board.
  void showSimpleUI(bool simple) {
    sideBoard.showSimpleUI(simple);
    compactBoard.showSimpleUI(simple);
  }

  MachManager& relay;
  LayoutView previewView, navigatorView, boardView;
  BorderView* overlayView;  // the window adopts it as the preview's overlay at once
  ControlBoardViewModel& boardModel;
  main_window::BoardViewModelState board;
  ControlBoardServices boardServices;
  SideControlBoard sideBoard;  // the window adopts both boards' views
  CompactControlBoard compactBoard;
  // The update notice's controller, which the window calls until it goes.
  std::unique_ptr<UpdateController> updates;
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
  MainController::Dependencies deps{parts.camera, parts.usb, p.board,    *p.overlayView,  p.sideBoard,         p.compactBoard,
                                    p.relay,      TarrowinAPIManager::shared(), parts.config, parts.delegate, parts.clock, parts.desktop,
                                    parts.log,    parts.defaults, parts.mainQueue, parts.scheduler,
                                    MetalManager::shared(), p.previewView, p.navigatorView};
  deps.localize = [&languages](std::string_view key) { return languages.localizedString(key); };
  deps.imageDir = parts.resourceDir.string();
  deps.appVersion = parts.appVersion;
  deps.osText = parts.osText;
  deps.terminate = parts.terminate;
  deps.timeScale = parts.animationTimeScale;
  if (parts.updateServices) {
    p.updates = std::make_unique<UpdateController>(*parts.updateServices, parts.companyRecord,
                                                   UpdateController::defaultUpdaterExecutable());
    deps.updates = p.updates.get();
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
      *p.window, parts.topLevel, parts.camera, parts.config, parts.defaults, parts.screen,
      parts.scheduler, parts.mainQueue, &parts.log, [&p](bool simple) { p.showSimpleUI(simple); }});
  CameraManager& camera = parts.camera;
  p.regionEditing = std::make_unique<RegionEditBinding>(RegionEditBinding::Parts{
      *p.window, *p.overlayView, [&camera] { return camera.manager(); },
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
    p.updateHolder->prepareForSegue(UpdatePromptHolder::kSegueIdentifier, p.updates.get());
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
