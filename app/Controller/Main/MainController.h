#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include "MainWindowPorts.h"
#include "dispatch/Scheduler.h"

class AppDelegate;
class CameraManager;
class Clock;
class Desktop;
class BasePositionView;
class BorderView;
class ConfigManager;
class ConnectController;
class LayoutView;
class LayoutViewWidget;
class LogManager;
class MachManager;
class MainQueue;
class MetalManager;
class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class RegionEditor;
class TarrowinAPIManager;
class UpdateController;
class USBManager;
class UserDefaults;

// The main window's content: the panorama preview with its overlay, the output picture (in the
// side board or in its own navigator panel), the boards' places, the base-position panel, the
// field-of-view and edit buttons, the notification bar and the connect screen. It follows the
// camera manager and the board state, hands every laid-out frame's region pairs to both views
// and the overlay, and passes the output read-back to the relay. Main thread only.
class MainController : public QWidget {
 public:
  struct Dependencies {
    CameraManager& camera;
    USBManager& usb;  // the camera-control object: protocol version and identity texts
    main_window::BoardViewModelState board;
    BorderView& overlay;  // the region overlay; the window takes it over as the preview's
    main_window::ControlBoard& sideBoard;
    main_window::ControlBoard& compactBoard;
    MachManager& relay;
    TarrowinAPIManager& api;  // the web service, for the usage report
    ConfigManager& config;
    AppDelegate& delegate;  // the start time and the company record
    const Clock& clock;     // the one the delegate's start time is on
    Desktop& desktop;  // opens web addresses
    LogManager& log;
    UserDefaults& defaults;
    MainQueue& mainQueue;
    Scheduler& scheduler;
    MetalManager& metal;
    LayoutView& controlMetalView;    // the panorama preview
    LayoutView& navigatorMetalView;  // the output picture in the navigator panel
    std::function<std::string(std::string_view key)> localize = {};
    std::string imageDir = {};  // the window's images ("icon_notification0001.png", ...)
    std::string appVersion = {};
    std::string osText = {};  // "Linux 6.1.0"
    std::function<void()> terminate = {};
    UpdateController* updates = nullptr;  // the update notice's controller (none: no notice)
    double timeScale = 1.0;  // 0 in tests: animations end at once
  };

  static constexpr double kBorderReferenceWidth = 1280;
  static constexpr double kBasePanelThreshold = 80;
  static constexpr double kNavigatorTitleBand = 30;
  static constexpr int kBoardWidthFull = 285;
  static constexpr int kBoardWidthCompact = 40;
  static constexpr int kLowPriority = 250;
  static constexpr int kHighPriority = 750;
  static constexpr const char* kWebsite = "https://www.tarrowin.com";

  // Runs the load: the static layout, the titles, the subscriptions, the relay delegate.
  explicit MainController(Dependencies deps, QWidget* parent = nullptr);
  ~MainController() override;

  // --- Life cycle ---
  void viewDidLoad();
  void viewDidAppear();

  // --- Subscriptions and their handlers ---
  void addObservable();
  void onSpeakerConnectChanged(bool connected);
  void onConnectModeChanged(ConnectMode mode);
  void onRoiListChanged(std::vector<KetrelRoiPair> output, std::vector<KetrelRoiPair> small);
  void onDisplayModeChanged();
  void onVerticalFovChanged(VerticalFovMode mode);
  void onBoardFrameChanged();
  void onAdvancedEffectChanged(bool on);
  void onSplitWindowChanged(bool split);
  void onEditModeChanged(EditMode mode);
  void onMenuUpdate();
  // Runs the named menu action; those of region editing go to `menuActionHandler`.
  void performMenuAction(std::string_view action);
  // The eight closures for the application menu; each holds the window weakly.
  main_window::MenuEvents menuEvents();

  // --- Region results ---
  void applyRoiPairs(std::vector<KetrelRoiPair> output, std::vector<KetrelRoiPair> small);
  std::vector<BorderProperty> makeBorderProperties(const std::vector<KetrelRoiPair>& small) const;

  // --- Layout operations ---
  void updateControlViewAspect();
  void updateNavigatorSize();
  void updateBannerArea();
  void updateMetalViewModes();
  void showNavigator(bool show);
  // These four go to the region editor, which holds the selection, the held rectangles, the
  // banner area and the edit offset; without one they change nothing there.
  void updateFocusRect();
  void selectRegion(bool transform, int index);
  void fetchTransformingRect();
  void setMirror(bool mirror);
  // Places every view by the layout numbers ("the view lays out").
  void layoutViews();
  // The base-panel placement rule of showNavigator (the 80-point rule).
  void placeBasePanel();

  // --- Controls ---
  void initlayout();
  void setupControlBoard();
  void configureEditDrawing(bool on);
  void setupBasePositionView();
  void setFov(VerticalFovMode mode);
  void onClickFOV1();
  void onClickFOV2();
  void onClickFOV3();
  void onClickEditCancel();
  void onClickEditOK();
  void onClickSplitWindow();
  void onClickNotify();
  void updateNotificationBar();
  void startNotifyAnimation();
  void stopNotifyAnimation();
  void showPopup();
  void hidePopup();
  void localizeTitles();

  // --- Closing ---
  bool shutdownApplication();
  void menuWebsite();

  // The window's key handling (keys no child took), for region editing.
  std::function<bool(QKeyEvent*)> keyHandler;
  // Region-editing menu actions ("menuDetectBody", ...), by name.
  std::function<void(std::string_view)> menuActionHandler;
  // The relay's stream state and size requests (window modes), both run on the main queue.
  std::function<void(bool)> streamStateHandler;
  std::function<void(std::int32_t, std::int32_t)> resolutionHandler;

  // --- Views (the platform's outlets) ---
  QWidget* smallControlBoardView = nullptr;
  QScrollArea* scrollView = nullptr;
  QWidget* controlView = nullptr;
  LayoutViewWidget* controlMetalWidget = nullptr;
  QWidget* popupView = nullptr;
  BasePositionView* basePositionView = nullptr;
  QWidget* fovStackView = nullptr;
  QPushButton *fov1Button = nullptr, *fov2Button = nullptr, *fov3Button = nullptr;
  QLabel* ignoreView = nullptr;
  QWidget* editButtonStackView = nullptr;
  QPushButton *editCancelButton = nullptr, *editOKButton = nullptr;
  QWidget* navigatorView = nullptr;
  LayoutViewWidget* navigatorMetalWidget = nullptr;
  QLabel* navigatorTitleLabel = nullptr;
  QPushButton* splitWindowButton = nullptr;
  QLabel* powerbyImage = nullptr;
  QLabel* notifyImageView = nullptr;
  QWidget* updateView = nullptr;
  QWidget* notifyView = nullptr;
  QPushButton* notifyButton = nullptr;
  ConnectController* connectController = nullptr;

  // --- Layout numbers (the constraints) ---
  int controlBoardWidth = kBoardWidthFull;
  int controlViewBottomNavigator = 0;
  int navigatorBottom = 0;
  double navigatorWidth = 0, navigatorHeight = 0;
  double controlAspect = 16.0 / 9.0;
  // Preview placement: centred (750) or at the top (750) while the navigator panel shows.
  int controlViewCenterPriority = kHighPriority, controlViewTopPriority = kLowPriority;
  // Base-panel placement: beside the notification bar or in the content corner.
  int basePositionNotifyPriority = kLowPriority, basePositionContentPriority = kHighPriority;

  // --- State ---
  double controlViewWidthMultiple = 1.0, controlViewHeightMultiple = 1.0;
  VerticalFovMode currentCameraFov = VerticalFovMode::mid;
  VerticalFovMode tempCameraFov = VerticalFovMode::mid;
  bool isSimpleMode = false;
  bool firstAppear = true;
  QTimer* notifyAnimationLayer = nullptr;
  bool needInit = true;
  // The output size the virtual camera asked for.
  int outputWidth = 1280, outputHeight = 720;
  // The layout view drawing the output picture now.
  LayoutView* metalView = nullptr;

  CameraManager& cameraManager() { return deps_.camera; }

  // The region editor over the preview (null: none), which owns the editing state; attaching one
  // applies the current display mode to it.
  void attachRegionEditor(RegionEditor* editor);
  RegionEditor* regionEditor() const { return regionEditor_; }

  // Window modes (compact window); until they come, the full window stays.
  std::function<void()> enterSimpleMode;
  std::function<void()> applyFullWindow;
  // What the window modes set besides the views and layout numbers: the board state's split
  // flag, whether a region edit is under way, the side board's next frame and the keys the
  // top-level window got that no child took.
  void setSplitWindow(bool split);
  bool isEditing() const;
  void scheduleBoardFrameUpdate();
  void handleWindowKey(QKeyEvent* event);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  class RelayDelegate;
  // The camera's projection state and the settings a layout view draws with.
  void prepareForDrawing(LayoutView& view);
  std::chrono::milliseconds scaled(std::chrono::milliseconds duration) const;
  std::string text(std::string_view key) const { return deps_.localize ? deps_.localize(key) : std::string(key); }
  std::string imagePath(const std::string& name) const;
  std::shared_ptr<IVisionService> manager();

  Dependencies deps_;
  RegionEditor* regionEditor_ = nullptr;
  std::shared_ptr<RelayDelegate> relayDelegate_;
  std::vector<QPixmap> notifyFrames_;
  int notifyFrame_ = 0;
  bool closing_ = false;
  bool popupShown_ = false;
  bool boardEndWanted_ = false;  // the next board frame scrolls to the board's end
};
