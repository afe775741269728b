/*
 * Tests the main window, its base-position panel and its connect screen by driving the real
 * classes against fakes, a local web server and hand-run queues. A test calls Make() to build the
 * window and its region editor, changes an observable or clicks a button, drains the queue, then
 * reads widgets, the editor's fields or the calls the vision fake recorded. Nothing posted to the
 * queue takes effect until it is drained, so a missing drain shows the old state. The editor goes
 * before its window, and both go before the camera manager. The last window test also saves
 * pictures.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QAbstractAnimation>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "APIService/TarrowinAPIManager.h"
#include "AppDelegate.h"
#include "BasePositionView.h"
#include "Controller/Main/UpdateController.h"
#include "BorderPalette.h"
#include "BorderView.h"
#include "Binding/RegionEditBinding.h"
#include "FadingLabel.h"
#include "ConnectController.h"
#include "LayoutView.h"
#include "MainController.h"
#include "MainWindowFakes.h"
#include "Manager/AppServices.h"
#include "Manager/FixedCameraIdentity.h"
#include "Manager/MachManager.h"
#include "Manager/MachManagerDelegate.h"
#include "CameraFixture.h"
#include "LaidOutFrame.h"
#include "LocalHttpServer.h"
#include "MetalManager.h"
#include "PixelCount.h"
#include "ViewAnimation.h"
#include "compute/WorkerPool.h"
#include "defaults/MemoryUserDefaults.h"
#include "dispatch/ManualScheduler.h"
#include "video/PixelBuffer.h"

using namespace main_window;
using namespace std::chrono_literals;

namespace {

// The source rectangle is the destination times 3, which maps the 1280-wide layout onto the
// 3840-wide camera: a destination x of 640 reads from camera x 1920. Both rectangles carry the
// pair's id. The default type of -1 stands for a pair that has no type of its own yet, which the
// region test relies on.
KetrelRoiPair Pair(std::int64_t id, DictRect dst, std::int64_t type = -1, bool border = true) {
  KetrelRoiPair pair;
  pair.set_roi_id(id);
  pair.set_type(type);
  pair.set_has_border(border);
  pair.mutable_dst_rect().set_rect(dst);
  pair.mutable_dst_rect().set_rect_id(id);
  pair.mutable_src_rect().set_rect({dst.x * 3, dst.y * 3, dst.width * 3, dst.height * 3});
  pair.mutable_src_rect().set_rect_id(id);
  // The edge configuration is zeroed only for a borderless pair; a bordered one keeps whatever a
  // new pair starts with.
  if (!border) pair.set_edge_config({0, 0, 0, 0});
  return pair;
}

// The fixture picture stretched into a 3840 x 1080 BGRA panorama.
std::shared_ptr<PixelBuffer> FixturePanorama() {
  cv::Mat picture = cv::imread(CORVALLE_FIXTURE_DIR "/astronaut.png");
  // Without the picture a flat colour takes its place, so the panorama exists either way and the
  // callers need no check.
  if (picture.empty()) picture = cv::Mat(512, 512, CV_8UC3, cv::Scalar(90, 120, 60));
  cv::Mat wide;
  cv::resize(picture, wide, cv::Size(3840, 1080));
  // An effect picture is NV12: luma, then the U, V pairs.
  cv::Mat i420;
  cv::cvtColor(wide, i420, cv::COLOR_BGR2YUV_I420);
  auto image = PixelBuffer::Create(PixelFormat::NV12FullRange, 3840, 1080);
  // I420 stores 1080 rows of luma, then the whole U plane, then the whole V plane. U therefore
  // starts at row 1080, and V follows it after 1920 * 540 bytes, one byte for each 2 x 2 block of
  // pixels.
  const std::uint8_t* u = i420.ptr(1080);
  const std::uint8_t* v = u + 1920 * 540;
  // Copied row by row because the target's rows are stride() bytes apart, which may be more than
  // the 3840 bytes of picture in each.
  for (int y = 0; y < 1080; ++y) std::memcpy(image->mutablePlane(0).data() + y * image->stride(), i420.ptr(y), 3840);
  for (int y = 0; y < 540; ++y) {
    std::uint8_t* row = image->mutablePlane(1).data() + y * image->stride();
    // Interleaves the two planes: U goes to the even bytes and V to the odd ones, so p = 1 fills
    // bytes 2 and 3 of the row.
    for (int p = 0; p < 1920; ++p) row[2 * p] = u[y * 1920 + p], row[2 * p + 1] = v[y * 1920 + p];
  }
  return image;
}

// The company record with the given notice (none: a record without one).
CompanyModel Company(std::optional<NotificationModel> notification) {
  // Only the notification is filled in; the rest of the record keeps its defaults.
  CompanyModel company;
  company.data.notification = std::move(notification);
  return company;
}

// The brackets prove that a text went through the localizer: "button_retry_name" comes out as
// "[button_retry_name]", while a bare key or a fixed text would show without them.
std::string Localize(std::string_view key) { return "[" + std::string(key) + "]"; }

// The window with its region editor over the camera fixture's real manager, whose vision
// service is a recording one, as the program binds them.
class MainWindowTest : public CameraFixture {
 protected:
  MainWindowTest() {
    // These values are picked up again by the tests: "C-17" as companyNo in the usage report, 30
    // as fov3Value in the board view's projection state, and 200 as its speakColorR. Changing one
    // here means changing its expectation too.
    ConfigManager& config = Config();
    config.verdor = "C-17";
    config.fov1Value = 10, config.fov2Value = 20, config.fov3Value = 30;
    config.speakColorR = 200, config.speakColorG = 10, config.speakColorB = 50;
  }
  // The manager goes before the service the test holds.
  ~MainWindowTest() override {
    // The binding holds a reference to the window, so it is dropped first. RunAll comes last, to
    // run the work these objects left queued while the fixture's members are still there for it to
    // touch.
    editing.reset();
    window.reset();
    manager.reset();
    RunAll();
  }

  // The web service's answer to every request.
  static constexpr const char* kCheckAnswer =
      R"({"success": true, "errors": [], "data": {"hasNewVersion": false, "version": "2.4.0",)"
      R"( "hasNewFwVersion": false, "fwVersion": "1.2.3"}})";

  // A short name for the base fixture's main queue. The observables below are created on it, so
  // their observers run when a test drains it.
  ManualMainQueue& queue = *main;
  MetalManager metal;
  WorkerPool pool{2};
  LayoutView controlView{metal, pool, CORVALLE_APP_RESOURCE_DIR};
  LayoutView navigatorView{metal, pool, CORVALLE_APP_RESOURCE_DIR};
  LayoutView boardView{metal, pool, CORVALLE_APP_RESOURCE_DIR};
  std::vector<std::string> order;
  fakes::Vision vision;
  // The initializer runs MakeCamera, which uses `vision`, so this member has to stay below it.
  // Members are built in the order they are declared, whatever order a constructor might list them
  // in.
  CameraManager& camera = MakeCamera();
  BoardViewModelState board{Observable<bool>::create(queue, false), Observable<EditMode>::create(queue, EditMode::none),
                            Observable<bool>::create(queue, false), Observable<QRectF>::create(queue, QRectF())};
  // The region overlay; each window made takes it over from the one before, the last deletes it.
  BorderView& overlay = *new BorderView(CORVALLE_APP_RESOURCE_DIR);
  // The side board is given the board view and the compact one has none. While the window is not
  // split, its metalView is expected to point at this board view.
  fakes::Board sideBoard{"sideBoard", &boardView};
  fakes::Board compactBoard{"compactBoard", nullptr};
  // The relay client over a socket no relay listens on; the test plays the relay's calls. It tells
  // its delegate at once, as the relay's thread does, so the window's own turn is the one waited for.
  MachManager relay{[this] {
    MachManager::Options options;
    options.socketPath = (folder.path() / "relay.sock").string();
    options.clock = &scheduler.clock();
    return options;
  }()};
  // The web service on 127.0.0.1. As a usage report reaches it, each settings file already on
  // disk is put in `order` by the call that writes it, then the report.
  LocalHttpServer webService{false, "", [this](const LocalHttpServer::Request& request) -> std::optional<std::string> {
    // Only a usage report, action 0, goes on to write in `order`. Other requests, such as the
    // menu's update check, get the same answer and leave no trace there.
    if (nlohmann::json::parse(request.body, nullptr, false).value("action", -1) != 0) {
      return LocalHttpServer::Answer(200, kCheckAnswer);
    }
    if (std::filesystem::exists(CachedPath("Custom config.json"))) order.push_back("saveConfigFile");
    if (std::filesystem::exists(CachedPath("Presets.json"))) order.push_back("savePresetFile");
    order.push_back("versionCheck");
    return LocalHttpServer::Answer(200, kCheckAnswer);
  }};
  RecordingDesktop urls;
  // The web-service client and the application delegate over the test's settings, log and clock.
  FixedCameraIdentity identity;
  TarrowinAPIManager api{Config(), system, identity, Log(), TarrowinAPIOptions{webService.base(false) + "/", 60000ms}};
  AppServices services{app, system, defaults, Config(), *languages, Log(), identity, api, urls, scheduler.clock()};
  AppDelegate delegate{services};
  // The company record is read through a closure at the time it is wanted, so a test may replace
  // delegate.companyModel after the fixture is built.
  UpdateController updates{services, [this] { return delegate.companyModel; }, folder.path() / "no-updater"};
  // Counts the calls of the window's terminate hook, which here stands in for ending the program.
  int terminations = 0;
  std::function<std::string(std::string_view)> localize = Localize;
  std::shared_ptr<Observable<bool>> isAutoDetect = Observable<bool>::create(queue, false);
  std::shared_ptr<Observable<bool>> isFaceAutoTracking = Observable<bool>::create(queue, false);
  std::unique_ptr<MainController> window;
  std::unique_ptr<RegionEditBinding> editing;

  // The manager over the recording service, its camera prepared (projection, protocol version,
  // identity texts from the simulated camera), then given the window's panorama format.
  CameraManager& MakeCamera() {
    // Every service the manager asks for is the fixture's one recorder, so the calls made by the
    // manager and those made by the editor land in the same lists.
    makeService = [this] { return Always(vision)(); };
    cameraControl->SetApiVersion(6);
    cameraControl->SetFirmwareText("1.2.3");
    cameraControl->SetModes({{3840, 1080, 360, 90, 360, 90, 0}});
    // The ids on the bus are the ones in the model text below, written in hexadecimal: 0x2bd9 is
    // 11225 and 0x0011 is 17. The closing test expects them back in the report as "0x2bd9" and
    // "0x0011", so the two places have to be changed together.
    bus->AddDevice(0x2bd9, 0x0011, cameraControl);
    CaptureDevice device = Camera();
    device.modelID = "UVC Camera VendorID_11225 ProductID_17";
    device.formats = {{0x47504A4D, "MJPEG 3840x1080", 3840, 1080}};
    capture.setDevices({device});
    CameraManager& made = *CameraFixture::Make();
    made.prepareCamera(device);
    usb->getInfo();
    // SetFormat goes through `manager` because the `camera` reference is not bound yet: this
    // function is still computing the value it will be bound to.
    SetFormat({3840, 1080, 360, 0, true});
    RunAll();
    // Drops what the preparation recorded, so a test's expectations start from an empty list.
    vision.calls.clear();
    vision.log.clear();
    return made;
  }
  // The capture format the window reads (a horizontal field of 360 makes a 360-degree camera).
  void SetFormat(CameraFormat format) { manager->applyCameraFormat(format, std::nullopt); }
  // A display mode chosen on the board: the manager follows its observable, telling the service
  // and the display-mode observers.
  void SetDisplayMode(Display mode) {
    // Draining here means the observers have run by the time this returns. A test can read the
    // editor's fields straight after the call.
    camera.displayMode->setValue(mode);
    queue.Drain();
  }
  // Plays the camera's layout callback. `output` is what the board or navigator view draws;
  // `small` is what the preview draws and what the overlay's borders come from. The window takes
  // both over in a later turn of the queue.
  void LayOut(const std::vector<KetrelRoiPair>& output, const std::vector<KetrelRoiPair>& small) {
    camera.onLayoutUpdate(LaidOutFrame(output, small));
  }

  // Builds a fresh snapshot from the live observables at each call. The region editor is given
  // this function rather than a value, so a mode or format changed in mid-test reaches it without
  // rebuilding anything.
  RegionEditState CameraState() {
    RegionEditState state;
    state.cameraWidth = camera.cameraFormat().width;
    state.cameraHeight = camera.cameraFormat().height;
    state.is360Camera = camera.is360Camera();
    state.connected = camera.connectMode->value() == ConnectMode::connected;
    state.displayMode = camera.displayMode->value();
    state.isAutoDetect = isAutoDetect->value();
    state.isAutoTracking = camera.isAutoTracking->value();
    return state;
  }
  // Valid only between Make() and the reset of `editing`; there is no null check. The same goes
  // for edit(), which calls it.
  RegionEditor& editor() { return editing->editor(); }
  const RegionEditFields& edit() { return editor().fields(); }
  // A content-view point of the preview, as a fraction of its frame.
  EditPoint InPreview(double fx, double fy) const {
    // The frame's own position is added, because the editor takes points of the content view and
    // not of the preview. With a frame at x 100 and 1000 wide, fx 0.6 gives 700.
    const QRect frame = window->controlView->geometry();
    return {frame.x() + fx * frame.width(), frame.y() + fy * frame.height()};
  }
  // The content-view point over camera pixel (x, y).
  EditPoint AtCamera(double x, double y) const {
    // The multiples are camera pixels per preview pixel, so dividing by them turns a camera
    // position into a preview one: with a multiple of 3, camera x 1200 lies 400 points into the
    // frame.
    const QRect frame = window->controlView->geometry();
    return {frame.x() + x / window->controlViewWidthMultiple, frame.y() + y / window->controlViewHeightMultiple};
  }
  // A press, a move and a release over the preview.
  void Drag(EditPoint from, EditPoint to) {
    // The whole distance is covered by one move event, and the release comes at the same point, so
    // it adds no movement of its own.
    editor().mouseDown(from);
    editor().mouseDragged(to);
    editor().mouseUp(to);
  }
  // Sends a press and a release to the window itself, not to a child.
  void Key(int key) { QTest::keyClick(window.get(), static_cast<Qt::Key>(key)); }

  // May be called several times in a test. Settings the window reads while it is built, such as
  // the stored field of view, the capture format or `localize`, have to be set before it.
  void Make() {
    // The old binding refers to the old window and has to be gone before the assignment below
    // deletes that window.
    editing.reset();
    MainController::Dependencies deps{camera, *usb, board, overlay, sideBoard, compactBoard, relay, api, Config(), delegate,
                                      scheduler.clock(), urls, Log(), defaults, queue, scheduler, metal, controlView, navigatorView};
    deps.localize = localize;
    deps.imageDir = CORVALLE_APP_RESOURCE_DIR;
    deps.appVersion = "2.4.0";
    deps.osText = "Linux 6.1.0";
    deps.terminate = [this] { ++terminations; };
    deps.updates = &updates;
    deps.timeScale = 0;
    // The new window is complete before the assignment deletes the old one, so for a moment both
    // exist. That is what lets the overlay move from one to the other without being deleted in
    // between.
    window = std::make_unique<MainController>(std::move(deps));
    window->resize(1280, 720);
    editing = std::make_unique<RegionEditBinding>(RegionEditBinding::Parts{
        *window, overlay, Always(vision),
        DetectionSwitches{isAutoDetect, Observable<bool>::create(queue, false), isFaceAutoTracking}, board.editMode,
        Config(), [this] { return CameraState(); }, CORVALLE_APP_RESOURCE_DIR, localize});
    // Lets the work queued during construction run, so the test starts from a settled window.
    queue.Drain();
  }
  // The second drain is needed because a task the scheduler runs may itself post to the queue.
  // Advancing by zero runs what is due now and leaves the clock where it is.
  void Drain() {
    queue.Drain();
    scheduler.advance(0us);
    queue.Drain();
  }
  void Connect() {
    camera.connectMode->setValue(ConnectMode::connected);
    Drain();
  }
  // Whether the log file holds a debug line of this message.
  bool Debugged(const std::string& message) {
    // The message has to end the line, so a longer message that only begins with the same words
    // does not match.
    const std::string tail = ": " + message;
    return std::ranges::any_of(FileLines(), [&](const std::string& line) {
      return line.find(" [Debug] [") != std::string::npos && line.ends_with(tail);
    });
  }
  static bool Logged(const std::vector<std::string>& messages, const std::string& message) {
    return std::find(messages.begin(), messages.end(), message) != messages.end();
  }
  // The bodies of the requests of this action that reached the web service (0 usage reports,
  // 1 update checks).
  std::vector<nlohmann::json> Requests(int action) const {
    std::vector<nlohmann::json> bodies;
    for (const auto& request : webService.requests()) {
      auto body = nlohmann::json::parse(request.body, nullptr, false);
      if (body.value("action", -1) == action) bodies.push_back(std::move(body));
    }
    return bodies;
  }
  // Asks isHidden() and not isVisible(): most tests never show the window, and a child of a window
  // that is not shown counts as invisible even when it was not hidden itself.
  bool PopupShown() const { return !window->popupView->isHidden(); }
  std::vector<std::string> VisionCalls() const { return vision.calls; }
};

// --- Connection states -----------------------------------------------------------------------

TEST_F(MainWindowTest, ScriptedConnectionStatesDrivePopupFovAndOneTimeBoardSetUp) {
  // The stored number selects the mode: 0 gives top here and 2 gives down further on. It is read
  // when the camera connects, so storing a new number between two connections changes the second
  // one.
  defaults.SetValue("VerticalFov", 0);
  Make();
  EXPECT_TRUE(PopupShown()) << "searching";
  EXPECT_EQ(sideBoard.count("setupDefaultMode"), 0);

  Connect();
  EXPECT_FALSE(PopupShown());
  EXPECT_EQ(camera.verticalFov->value(), VerticalFovMode::top);
  EXPECT_TRUE(camera.isFaceAutoDetect->value());
  EXPECT_EQ(sideBoard.count("setupDefaultMode"), 1);
  EXPECT_EQ(compactBoard.count("setupDefaultMode"), 1);
  EXPECT_EQ(sideBoard.count("scheduleFrameUpdate"), 1);
  EXPECT_TRUE(window->fov1Button->isChecked());
  EXPECT_FALSE(window->fov2Button->isChecked());

  camera.connectMode->setValue(ConnectMode::disconnected);
  Drain();
  EXPECT_TRUE(PopupShown());
  EXPECT_FALSE(window->connectController->cannotFindView->isHidden());

  // Set to false so that the true expected below can only come from the reconnection.
  camera.isFaceAutoDetect->setValue(false);
  defaults.SetValue("VerticalFov", 2);
  Connect();
  EXPECT_FALSE(PopupShown());
  EXPECT_EQ(camera.verticalFov->value(), VerticalFovMode::down);
  EXPECT_TRUE(camera.isFaceAutoDetect->value()) << "one detection pass again";
  EXPECT_EQ(sideBoard.count("setupDefaultMode"), 1) << "a reconnection does not set the boards up again";
}

TEST_F(MainWindowTest, StoredVerticalFovThatIsNoModeGivesMid) {
  Make();
  // A text, two whole numbers out of range, a fraction and a null. Even "0" as text is refused,
  // although the number 0 is a mode.
  for (const nlohmann::json& stored : {nlohmann::json("0"), nlohmann::json(5), nlohmann::json(-1), nlohmann::json(1.5),
                                       nlohmann::json(nullptr)}) {
    // Starts from top, so that mid has to be the result of connecting and not a leftover of the
    // round before.
    camera.verticalFov->setValue(VerticalFovMode::top);
    Drain();
    defaults.SetValue("VerticalFov", stored);
    Connect();
    EXPECT_EQ(camera.verticalFov->value(), VerticalFovMode::mid) << stored.dump();
    // Puts the state back so that the next round's Connect is a real change.
    camera.connectMode->setValue(ConnectMode::disconnected);
    Drain();
  }
}

// The four rows amount to: compact when a stream is running, or when defaultSimple is set and the
// camera is connected. A connection alone is not enough, and neither is the setting alone. The
// second viewDidAppear in each round checks that the decision is taken once per window.
TEST_F(MainWindowTest, CompactAtFirstAppearanceOnlyWhenConnectedOrStreaming) {
  struct Case { bool simple, connected, streaming, compact; } cases[] = {
      {true, true, false, true}, {true, false, false, false}, {false, false, true, true}, {false, true, false, false}};
  for (const auto& c : cases) {
    // Setting, stream and connection are all given before Make(), since the window judges them at
    // its first appearance.
    Config().defaultSimple = c.simple;
    relay.streamStateChanged(c.streaming);
    camera.connectMode->setValue(c.connected ? ConnectMode::connected : ConnectMode::searching);
    Make();
    int compact = 0;
    window->enterSimpleMode = [&] { ++compact; };
    window->viewDidAppear();
    window->viewDidAppear();
    EXPECT_EQ(compact, c.compact ? 1 : 0) << c.simple << c.connected << c.streaming;
  }
}

// --- Region results --------------------------------------------------------------------------

TEST_F(MainWindowTest, RegionResultsReachViewsOverlayAndRelayInALaterTurn) {
  Make();
  Connect();
  // Each output pair takes its type from the small pair with the same id. Id 7 occurs twice there,
  // with types 1 and 12, and ends as 12; id 8 becomes 2; id 9 has no partner and stays at -1.
  const std::vector<KetrelRoiPair> output{Pair(7, {0, 0, 640, 720}), Pair(8, {640, 0, 640, 720}), Pair(9, {0, 0, 1, 1})};
  const std::vector<KetrelRoiPair> small{Pair(7, {100, 10, 200, 200}, 1), Pair(8, {1200, 10, 200, 200}, 2),
                                         Pair(7, {300, 10, 100, 100}, 12)};
  LayOut(output, small);
  EXPECT_TRUE(overlay.borders().empty()) << "applied in a later turn of the main queue";
  EXPECT_EQ(relay.framesOffered(), 0u);
  queue.Drain();

  ASSERT_EQ(boardView.roiPairList.size(), 3u) << "the board's view draws the output without the navigator panel";
  EXPECT_EQ(boardView.roiPairList[0].type(), 12) << "the later match wins";
  EXPECT_EQ(boardView.roiPairList[1].type(), 2);
  EXPECT_EQ(boardView.roiPairList[2].type(), -1) << "no match keeps its type";
  EXPECT_EQ(controlView.roiPairList, small);
  EXPECT_EQ(boardView.projectionState.projection.width, 3840) << "drawn with the camera's projection";
  EXPECT_EQ(boardView.projectionState.fov3Value, 30);
  EXPECT_EQ(boardView.projectionState.apiVersion, 6);
  EXPECT_EQ(boardView.speakColorR, 200);
  // The fourth border belongs to id 8: 1200 + 200 = 1400 runs past the 1280 seam, so its rest is
  // drawn once more at the left edge.
  EXPECT_EQ(overlay.borders().size(), 4u) << "three borders and the seam duplicate";
  EXPECT_EQ(relay.framesOffered(), 0u) << "no read-back, nothing pushed";

  // From here on there is a picture to read back, so the next layout offers the relay one frame.
  metal.vxdPixelBuffer = PixelBuffer::Create(PixelFormat::BGRA, 1280, 720);
  LayOut(output, small);
  queue.Drain();
  EXPECT_EQ(relay.framesOffered(), 1u);

  board.splitWindow->setValue(true);
  Drain();
  // With the window split, the same output goes to the navigator's view, while the empty second
  // list leaves the overlay nothing to outline.
  LayOut(output, {});
  queue.Drain();
  EXPECT_EQ(navigatorView.roiPairList.size(), 3u) << "the navigator panel draws the output when split";
  EXPECT_TRUE(overlay.borders().empty()) << "an empty small-window list empties the overlay";
  EXPECT_TRUE(Config().defaultLargeNavigator);
}

TEST_F(MainWindowTest, BorderTable) {
  Make();
  // Borders are laid out for a width of 1280 and scaled to the overlay's: 640 / 1280 = 0.5.
  overlay.resize(640, 360);  // scale 0.5
  struct Case {
    const char* what;
    KetrelRoiPair pair;
    // One entry for each border expected, in order; an empty list means the pair gets none.
    std::vector<BorderMode> modes;
  };
  // Type 2 is the speaker's, but the ignore icon takes precedence and gives the ignore mode.
  auto withIgnore = Pair(3, {10, 10, 100, 100}, 2);
  withIgnore.set_has_ignore_icon(true);
  Case cases[] = {
      {"no border", Pair(1, {0, 0, 100, 100}, 1, false), {}},
      {"ends at the seam", Pair(1, {1180, 0, 100, 100}, -1), {BorderMode::normal}},
      {"crosses the seam", Pair(1, {1181, 0, 100, 100}, 1), {BorderMode::tracking, BorderMode::tracking}},
      {"focus across", Pair(1, {1181, 0, 100, 100}, 11), {BorderMode::focus}},
      {"pip across", Pair(1, {1181, 0, 100, 100}, 12), {BorderMode::pip}},
      {"speaker with ignore icon", withIgnore, {BorderMode::ignore}},
  };
  // The seam rule is strict: 1180 + 100 = 1280 just touches it and gives one border, 1181 + 100 =
  // 1281 crosses it and gives two. Types 11 and 12, focus and pip, stay at one border even when
  // they cross.
  for (const auto& c : cases) {
    const auto borders = window->makeBorderProperties({c.pair});
    ASSERT_EQ(borders.size(), c.modes.size()) << c.what;
    for (std::size_t i = 0; i < borders.size(); ++i) EXPECT_EQ(borders[i].mode, c.modes[i]) << c.what;
  }
  auto full = Pair(42, {1200, 20, 200, 100}, 1);
  full.set_name("Ada");
  full.set_has_nametag(true);
  full.set_has_pin_icon(true);
  full.set_is_dashed_line(true);
  const auto borders = window->makeBorderProperties({full});
  ASSERT_EQ(borders.size(), 2u);
  // The outline is closed, so the fifth point repeats the first, and it runs down the left side
  // first. At scale 0.5 the rectangle 1200, 20, 200, 100 has its corners at 600, 10 and 700, 60.
  const std::vector<QPointF> first{{600, 10}, {600, 60}, {700, 60}, {700, 10}, {600, 10}};
  EXPECT_EQ(borders[0].points, first);
  EXPECT_FLOAT_EQ(borders[0].width, 100);
  EXPECT_FLOAT_EQ(borders[0].height, 50);
  EXPECT_EQ(borders[0].id, 42);
  EXPECT_EQ(borders[0].name, "Ada");
  EXPECT_TRUE(borders[0].hasTag && borders[0].hasPin && borders[0].isDashed);
  EXPECT_FALSE(borders[0].hasAnchor || borders[0].hasIgnore);
  EXPECT_FLOAT_EQ(borders[0].lineWidth, 1.5f);
  // (1200 - 1280) * 0.5 = -40. The second border keeps its full width of 100 and so ends at x 60;
  // the part left of zero lies outside the overlay.
  EXPECT_EQ(borders[1].points.front(), QPointF(-40, 10)) << "the wrapped part at (x - 1280) * s";
  EXPECT_EQ(borders[1].points[2], QPointF(60, 60));
}

// --- Field-of-view and ignore edits ----------------------------------------------------------

TEST_F(MainWindowTest, EditStateTableThroughTheButtons) {
  // Each row runs one edit from the base-position button to OK or Cancel. ClearAllRect appears
  // only where OK confirms a changed field of view, and setContentOffset(0) only where a cancelled
  // field-of-view edit has to turn the panorama back. The last two or three calls end the edit and
  // are common to the rows.
  struct Case {
    const char* what;
    EditMode mode;
    const char* choice;  // fov button clicked during the edit, or nullptr
    bool ok;
    VerticalFovMode fovAfter;
    std::vector<std::string> calls;  // the window's vision-service calls from the choice on
  };
  const Case cases[] = {
      {"fov, down, cancel", EditMode::fov, "fov3Button", false, VerticalFovMode::top,
       {"setContentOffset(0)", "EndIgnoreAreaEditing(0)", "enableSmallVideoWindow(1)", "setDatumPoint"}},
      {"fov, down, ok", EditMode::fov, "fov3Button", true, VerticalFovMode::down,
       {"ClearAllRect", "EndIgnoreAreaEditing(1)", "enableSmallVideoWindow(1)", "setDatumPoint"}},
      {"fov, no choice, ok changes nothing", EditMode::fov, nullptr, true, VerticalFovMode::top,
       {"EndIgnoreAreaEditing(1)", "enableSmallVideoWindow(1)", "setDatumPoint"}},
      {"ignore, cancel", EditMode::ignore, nullptr, false, VerticalFovMode::top,
       {"EndIgnoreAreaEditing(0)", "enableSmallVideoWindow(1)", "setDatumPoint"}},
      {"ignore, ok", EditMode::ignore, nullptr, true, VerticalFovMode::top,
       {"EndIgnoreAreaEditing(1)", "enableSmallVideoWindow(1)", "setDatumPoint"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Make();
    window->viewDidAppear();  // installs the base-position panel's click handler
    Connect();
    camera.verticalFov->setValue(VerticalFovMode::top);
    // Cleared so that the check at the end of the round can tell OK, which sets it again, from
    // Cancel, which leaves it false.
    camera.isFaceAutoDetect->setValue(false);
    Drain();
    // The connection has recorded calls of its own; they are dropped so that the list holds only
    // what starting the edit sends.
    vision.calls.clear();
    window->basePositionView->button->click();  // the base-position panel starts the fov edit
    Drain();
    EXPECT_EQ(VisionCalls(), (std::vector<std::string>{"enableDrawRefLine(1)", "enableDrawRect(0)"}));
    // The panorama is turned by a drag; the editor keeps the turn.
    Drag(InPreview(0.6, 0.5), InPreview(0.5, 0.5));
    // Dragging to the left, from 0.6 to 0.5 of the width, gives a positive offset. Its size
    // depends on the preview's frame, so only the sign is checked and the value is kept for later.
    const int turned = edit().editOffset;
    EXPECT_GT(turned, 0);
    // The ignore rows switch over straight from the running field-of-view edit, so they carry that
    // edit's turn with them.
    if (c.mode == EditMode::ignore) {
      board.editMode->setValue(EditMode::ignore);
      Drain();
      EXPECT_FALSE(window->ignoreView->isHidden());
    }
    EXPECT_FALSE(window->editButtonStackView->isHidden());
    EXPECT_EQ(window->controlBoardWidth, 0);
    // The calls of the drag and of the mode switch are dropped; what follows is exactly the list
    // given in the row.
    vision.calls.clear();
    // Looked up by object name, so the names in the table have to match the ones the window gives
    // its buttons.
    if (c.choice) window->findChild<QPushButton*>(c.choice)->click();
    Drain();
    (c.ok ? window->editOKButton : window->editCancelButton)->click();
    Drain();
    EXPECT_EQ(camera.verticalFov->value(), c.fovAfter);
    EXPECT_EQ(VisionCalls(), c.calls);
    EXPECT_EQ(board.editMode->value(), EditMode::none);
    EXPECT_TRUE(window->editButtonStackView->isHidden());
    EXPECT_EQ(window->controlBoardWidth, MainController::kBoardWidthFull);
    // Only cancelling an ignore edit leaves the turn in place; the other rows bring the offset
    // back to 0.
    const bool editOffsetKept = c.mode == EditMode::ignore && !c.ok;
    EXPECT_EQ(edit().editOffset, editOffsetKept ? turned : 0);
    EXPECT_EQ(camera.isFaceAutoDetect->value(), c.ok) << "one detection pass after OK";
  }
}

TEST_F(MainWindowTest, FovButtonClearsRegionsOnlyOnANarrowCamera) {
  for (bool is360 : {true, false}) {
    // A horizontal field of 360 makes a 360-degree camera and 0 a narrow one. The format is set
    // before Make() so that the window is built for it.
    SetFormat({3840, 1080, static_cast<std::uint16_t>(is360 ? 360 : 0), 0, true});
    Make();
    Connect();
    EXPECT_EQ(window->fovStackView->isHidden(), is360) << "a narrow camera always shows the buttons";
    EXPECT_EQ(window->basePositionView->isHidden(), !is360);
    vision.calls.clear();
    window->fov3Button->click();
    Drain();
    EXPECT_EQ(camera.verticalFov->value(), VerticalFovMode::down);
    EXPECT_TRUE(window->fov3Button->isChecked());
    EXPECT_FALSE(window->fov2Button->isChecked());
    // Outside an edit the button changes the field of view on both cameras, but only the narrow
    // one has its regions cleared along with it.
    EXPECT_EQ(VisionCalls(), is360 ? std::vector<std::string>{} : std::vector<std::string>{"ClearAllRect"});
  }
}

// --- Notification bar ------------------------------------------------------------------------

TEST_F(MainWindowTest, NotificationBarAcrossTwoIds) {
  delegate.companyModel = Company(NotificationModel{"a", "https://example.com/news", std::nullopt});
  Make();
  window->viewDidAppear();
  EXPECT_FALSE(window->notifyView->isHidden());
  ASSERT_NE(window->notifyAnimationLayer, nullptr);
  // Remembered to show that a second start returns without making another timer.
  QTimer* layer = window->notifyAnimationLayer;
  window->startNotifyAnimation();
  EXPECT_EQ(window->notifyAnimationLayer, layer) << "a second start keeps the one animation";

  window->notifyButton->click();
  EXPECT_EQ(window->notifyAnimationLayer, nullptr);
  EXPECT_FALSE(window->notifyView->isHidden()) << "the bar stays until the next update";
  EXPECT_EQ(defaults.String("NotificationId"), "a");
  EXPECT_EQ(urls.opened, std::vector<std::string>{"https://example.com/news"});
  // The bar hides because the stored id now equals the notification's; the click alone only
  // stopped the animation and stored the id.
  window->updateNotificationBar();
  EXPECT_TRUE(window->notifyView->isHidden());

  for (const char* content : {"file:///etc/passwd", "example.com/news", "https://", "javascript:alert(1)"}) {
    // A new id for each address, since a notification whose id is already stored would not bring
    // the bar back. The address plays no part in whether the bar shows, only in whether a click
    // opens it.
    delegate.companyModel = Company(NotificationModel{std::string("b-") + content, content, std::nullopt});
    window->updateNotificationBar();
    EXPECT_FALSE(window->notifyView->isHidden()) << content;
    window->notifyButton->click();
    EXPECT_EQ(defaults.String("NotificationId"), std::string("b-") + content) << "remembered either way";
  }
  EXPECT_EQ(urls.opened.size(), 1u) << "only absolute web addresses with a host are opened";

  delegate.companyModel = Company(NotificationModel{std::nullopt, "https://example.com", std::nullopt});
  window->notifyButton->click();
  EXPECT_FALSE(defaults.Value("NotificationId").has_value()) << "no id: the stored one is removed";
  delegate.companyModel = Company(std::nullopt);
  window->updateNotificationBar();
  EXPECT_TRUE(window->notifyView->isHidden());
}

TEST_F(MainWindowTest, SpeakerAndRelayReachTheBoardsAndTheWindowModes) {
  Make();
  // Building the window makes calls on the boards as well; they are dropped so that the lists hold
  // only what the speaker's connection causes.
  sideBoard.calls.clear(), compactBoard.calls.clear();
  camera.isSpeakerConnect->setValue(true);
  Drain();
  EXPECT_EQ(sideBoard.calls, (std::vector<std::string>{"shouldAudioFit=1", "initlayout"}));
  EXPECT_EQ(compactBoard.calls, (std::vector<std::string>{"shouldAudioFit=1", "initlayout"}));

  std::vector<std::string> heard;
  window->streamStateHandler = [&](bool on) { heard.push_back(on ? "streaming" : "stopped"); };
  window->resolutionHandler = [&](std::int32_t w, std::int32_t h) { heard.push_back(std::to_string(w) + "x" + std::to_string(h)); };
  // The relay's two calls come back through the main queue in the order they were made, so the
  // handlers hear the stream state before the size.
  relay.streamStateChanged(true);
  relay.resolutionChangedWithWidth(1920, 1080);
  EXPECT_TRUE(heard.empty()) << "both wait for the main queue";
  queue.Drain();
  EXPECT_EQ(heard, (std::vector<std::string>{"streaming", "1920x1080"}));
  editing.reset();  // the region editor goes with its window, as in the program
  window.reset();
  // The relay outlives the window and still reports sizes. The handler's count stays at 2 because
  // the closure finds no window to pass this one to.
  relay.resolutionChangedWithWidth(640, 360);
  queue.Drain();
  EXPECT_EQ(heard.size(), 2u) << "nothing once the window is gone";
}

// --- Menus, keys, closing --------------------------------------------------------------------

TEST_F(MainWindowTest, MenuClosuresHoldTheWindowWeakly) {
  Make();
  std::vector<std::string> actions;
  window->menuActionHandler = [&](std::string_view a) { actions.emplace_back(a); };
  // A copy of the closures that lives on after the window is reset, as a menu's would. Each must
  // find out for itself whether the window is still there.
  MenuEvents events = window->menuEvents();
  for (auto* f : {&events.menuAutoDetectEvent, &events.menuDetectOnceEvent, &events.menuAutoTrackEvent,
                  &events.menuCleanAllEvent, &events.menuTrackAllEvent, &events.menuUntrackAllEvent}) {
    (*f)();
  }
  // The action names are not simply the event names: menuAutoDetectEvent sends "menuDetectBody".
  EXPECT_EQ(actions, (std::vector<std::string>{"menuDetectBody", "menuDetectOnce", "menuAutoTrack", "menuCleanAll",
                                               "menuTrackAll", "menuUntrackAll"}));
  events.menuWebsiteEvent();
  EXPECT_EQ(urls.opened, std::vector<std::string>{MainController::kWebsite});
  EXPECT_TRUE(Logged(Infos(), "default browser was successfully opened"));
  events.menuUpdateEvent();
  EXPECT_EQ(updates.mode(), UpdateMode::manual);
  EXPECT_TRUE(updates.layout().downloadLinkShown) << "laid out for the menu's check";
  // The request goes over a real local connection, so Qt's event loop has to run until it is
  // answered; draining the manual queue would not be enough. The wait gives up after 5000 ms.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Requests(1).size() == 1 && api.pendingRequests() == 0; }, 5000));

  editing.reset();  // the region editor goes with its window, as in the program
  window.reset();
  events.menuWebsiteEvent();
  events.menuUpdateEvent();
  events.menuCleanAllEvent();
  EXPECT_EQ(urls.opened.size(), 1u);
  EXPECT_EQ(actions.size(), 6u);
  EXPECT_EQ(api.pendingRequests(), 0u) << "no check once the window is gone";
}

TEST_F(MainWindowTest, KeysReachTheWindowOnlyWhenNoChildTookThem) {
  Make();
  editing.reset();  // the window's own key handling, without the editor's filter on the preview
  std::vector<int> keys;
  window->keyHandler = [&](QKeyEvent* e) {
    keys.push_back(e->key());
    return true;
  };
  // The parent widget owns the field and deletes it. A line edit accepts arrow keys, so the event
  // ends there, whereas a key that a widget ignores is passed on to its parent until one accepts
  // it.
  auto* field = new QLineEdit(window->scrollView->widget());
  QKeyEvent typed(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  QApplication::sendEvent(field, &typed);
  EXPECT_TRUE(keys.empty()) << "the text field took its arrow key";
  QKeyEvent arrow(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
  QApplication::sendEvent(window->controlView, &arrow);  // the preview leaves it to the window
  EXPECT_EQ(keys, std::vector<int>{Qt::Key_Up});
}

TEST_F(MainWindowTest, ClosingSavesReportsOnceAndQuits) {
  // 3.5 seconds back, so that the report's length of 3 shows that part of a second is cut off and
  // not rounded up to 4.
  delegate.appStartTime = scheduler.clock().Now() - 3500ms;
  Make();
  window->show();
  // The file must not be there beforehand, or finding it when the report arrives would prove
  // nothing about closing.
  ASSERT_FALSE(std::filesystem::exists(CachedPath("Custom config.json")));
  window->close();
  EXPECT_EQ(terminations, 1) << "terminates without waiting for the answer";
  // The client logs the answer after parsing it, so the expected text is made the same way: a dump
  // drops the spaces and sorts the keys, which the raw answer does not.
  const std::string answer = "versionCheck offline response: " + nlohmann::json::parse(kCheckAnswer).dump();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Debugged(answer); }, 5000)) << answer;
  // Both file names ahead of the report mean that both files were on disk when it arrived. Their
  // order between themselves is the order in which the server's handler looks for them.
  EXPECT_EQ(order, (std::vector<std::string>{"saveConfigFile", "savePresetFile", "versionCheck"}));
  const auto reports = Requests(0);
  ASSERT_EQ(reports.size(), 1u);
  const auto& r = reports[0];
  EXPECT_EQ(r["action"], 0);
  EXPECT_EQ(r["length"], 3) << "whole seconds";
  EXPECT_EQ(r["version"], "2.4.0");
  EXPECT_EQ(r["fwVersion"], "1.2.3");
  EXPECT_EQ(r["companyNo"], "C-17");
  EXPECT_EQ(r["os"], "Linux 6.1.0");
  EXPECT_EQ(r["vendor"], "0x2bd9");
  EXPECT_EQ(r["product"], "0x0011");

  delegate.appStartTime.reset();
  order.clear();
  // Calls the shutdown directly on the window that was already closed, and a second report goes
  // out.
  EXPECT_TRUE(window->shutdownApplication());
  ASSERT_TRUE(QTest::qWaitFor([&] { return Requests(0).size() == 2 && api.pendingRequests() == 0; }, 5000));
  EXPECT_EQ(Requests(0)[1]["length"], 0) << "no start time: the report still goes";
}

// --- Layout operations -----------------------------------------------------------------------

TEST_F(MainWindowTest, LayoutOperations) {
  Make();
  Connect();
  // Navigator size, both branches of the title band rule.
  window->navigatorView->setGeometry(0, 0, 400, 330);
  window->updateNavigatorSize();
  EXPECT_DOUBLE_EQ(window->navigatorWidth, 400);
  // The full width needs 400 / (16 / 9) = 225 for the picture plus 30 for the title band, 255 in
  // all. That fits into 330, so the width decides the size.
  EXPECT_DOUBLE_EQ(window->navigatorHeight, 400 / (16.0 / 9.0) + 30);
  window->navigatorView->setGeometry(0, 0, 800, 330);
  window->updateNavigatorSize();
  // Here the width of 800 would need 450 + 30 = 480, more than the 330 there is. The height
  // decides instead: 330 - 30 = 300 for the picture, which makes it 533.3 wide.
  EXPECT_DOUBLE_EQ(window->navigatorHeight, 330);
  EXPECT_DOUBLE_EQ(window->navigatorWidth, 300 * 16.0 / 9.0);

  // Banner area on a narrow camera: the editor's.
  SetFormat({3840, 1080, 0, 0, true});
  window->updateBannerArea();
  // 3840 / 6 = 640, so the banner's position is 140 - 640 = -500.
  EXPECT_DOUBLE_EQ(edit().bannerPositionY, 140 - 3840.0 / 6);
  EXPECT_EQ(edit().bannerIconArea, (EditRect{900, 100, 120, 40}));

  // Focus rectangle: kept while the service answers -1.
  vision.regions = {{5, {1000, 300, 400, 400}}, {9, {2000, 300, 320, 400}}};
  // The fake has no focus rectangle yet, so the stored one stays empty while the focus transform
  // is armed all the same.
  SetDisplayMode(Display::presentation);
  window->selectRegion(true, 5);
  Drain();
  EXPECT_EQ(edit().focusOriRect, EditRect{});
  EXPECT_TRUE(edit().isStartFocusTransform);
  EXPECT_EQ(edit().selectRectIdx, 5) << "presentation keeps the selection";
  // From now on the service has a rectangle. Changing to topDown drops the selection, and the
  // change to focus after it reads the rectangle into the editor.
  vision.focusRect = IntRect{10, 20, 640, 360};
  SetDisplayMode(Display::topDown);
  EXPECT_EQ(edit().selectRectIdx, -1) << "topDown drops the selection";
  EXPECT_FALSE(edit().isStartTransform);
  SetDisplayMode(Display::focus);
  EXPECT_EQ(edit().focusOriRect, (EditRect{10, 20, 640, 360}));

  // Selection and mirror.
  vision.calls.clear();
  window->selectRegion(true, 9);
  window->fetchTransformingRect();
  EXPECT_TRUE(edit().isStartTransform);
  EXPECT_EQ(overlay.selectedRectId(), 9);
  board.mirror->setValue(true);
  Drain();
  EXPECT_TRUE(overlay.mirror());
  // Mirroring reflects the rectangle within the camera's width: 3840 - 2000 - 320 = 1520 becomes
  // the new left edge, while y and the size stay. The editor works this out itself, so the service
  // gets only the mirror call.
  EXPECT_EQ(edit().selectOriRect, (EditRect{3840 - 2000 - 320, 300, 320, 400}));
  EXPECT_EQ(VisionCalls(), (std::vector<std::string>{"setMirror(1)"}));

  // The navigator panel and the relay's size.
  window->outputWidth = 1920, window->outputHeight = 1080;
  // Splitting shows the navigator panel, points metalView at the navigator's view and passes the
  // output size on to the renderer. The button then undoes the first two.
  board.splitWindow->setValue(true);
  Drain();
  EXPECT_FALSE(window->navigatorView->isHidden());
  EXPECT_EQ(window->metalView, &navigatorView);
  EXPECT_EQ(metal.navigatorSize, (SizeF{1920, 1080}));
  EXPECT_EQ(window->controlViewTopPriority, MainController::kHighPriority);
  window->splitWindowButton->click();
  Drain();
  EXPECT_TRUE(window->navigatorView->isHidden());
  EXPECT_EQ(window->metalView, &boardView);
}

// --- One region editor ------------------------------------------------------------------------
// The window's operations and the editor's gestures act on one selection, one focus rectangle
// and one edit offset: what the window changes, the keys and drags see next.

TEST_F(MainWindowTest, ADisplayModeChangeThatDropsTheSelectionLeavesTheKeysNothingToMove) {
  vision.regions = {{7, {1000, 300, 400, 400}}};
  Make();
  Connect();
  // The region covers x 1000 to 1400 and y 300 to 700, so this press falls on its centre and
  // selects it.
  editor().mouseDown(AtCamera(1200, 500));
  editor().mouseUp(AtCamera(1200, 500));
  ASSERT_TRUE(edit().isStartTransform);
  SetDisplayMode(Display::topDown);
  Drain();
  // Clicks and the mode change have left entries in the log; after this only what the key sends
  // can appear.
  vision.log.clear();
  Key(Qt::Key_Up);
  EXPECT_EQ(vision.editorRequests(), std::vector<std::string>{});
  EXPECT_EQ(overlay.selectedRectId(), -1);
}

TEST_F(MainWindowTest, FocusModeArmsTheKeysOnTheServicesFocusRectangle) {
  vision.focusRect = IntRect{1000, 400, 640, 360};
  Make();
  Connect();
  SetDisplayMode(Display::focus);
  Drain();
  // A click beside the rectangle re-arms the keys; they still move the rectangle the service has.
  editor().mouseDown(AtCamera(200, 200));
  editor().mouseUp(AtCamera(200, 200));
  vision.log.clear();
  Key(Qt::Key_Right);
  // One arrow press moves by 5 camera pixels: 1000 becomes 1005, and the other three numbers stay.
  EXPECT_EQ(vision.editorRequests(), std::vector<std::string>{"SetFocusModeManualRect 1005 400 640 360"});
}

TEST_F(MainWindowTest, CancelOfTheBasePositionEditStartsTheNextTurnFromNothing) {
  Make();
  window->viewDidAppear();
  Connect();
  // Both edits use the same two points, so their drags cover the same distance and can be compared
  // exactly.
  const EditPoint from = InPreview(0.6, 0.5), to = InPreview(0.5, 0.5);
  window->basePositionView->button->click();
  Drain();
  Drag(from, to);
  const int turned = edit().editOffset;
  ASSERT_GT(turned, 0);
  window->editCancelButton->click();
  Drain();
  window->basePositionView->button->click();
  Drain();
  vision.log.clear();
  // Press and move only: the turn is sent during the move, and a single request for it is
  // expected.
  editor().mouseDown(from);
  editor().mouseDragged(to);
  std::vector<std::string> turns;
  for (const auto& request : vision.editorRequests()) {
    if (request.rfind("setContentOffset", 0) == 0) turns.push_back(request);
  }
  // The same drag has to ask for the same offset as the first time. An offset left over from the
  // cancelled edit would be added to it and give a different number.
  EXPECT_EQ(turns, std::vector<std::string>{"setContentOffset " + std::to_string(turned)});
}

TEST_F(MainWindowTest, AMirrorChangeMovesTheHeldRegionTheKeysMove) {
  vision.regions = {{7, {1000, 300, 400, 400}}};
  Make();
  Connect();
  editor().mouseDown(AtCamera(1200, 500));
  editor().mouseUp(AtCamera(1200, 500));
  board.mirror->setValue(true);
  Drain();
  vision.log.clear();
  Key(Qt::Key_Up);
  // The mirrored left edge is 3840 - 1000 - 400 = 2440, and the Up key takes 5 off y, 300 to 295.
  // The key thus starts from the reflected rectangle and not from the one selected.
  EXPECT_EQ(vision.editorRequests(), std::vector<std::string>{"SetTransformingRect 2440 295 400 400"});
}

// --- Base-position panel ---------------------------------------------------------------------

TEST(BasePositionViewTest, LabelFontByLengthAndOneSetOfSubviews) {
  // The limit lies between 18 and 19: up to 18 characters the label has 12-pixel letters at y 8,
  // beyond that 10-pixel letters at y 2. The third text has four characters, 12 bytes in UTF-8,
  // and stays on the short side.
  struct Case { std::string text; int y; int pixels; } cases[] = {
      {std::string(18, 'x'), 8, 12}, {std::string(19, 'x'), 2, 10}, {"\u4f4d\u7f6e\u4f4d\u7f6e", 8, 12}};
  for (const auto& c : cases) {
    BasePositionView view({c.text, "", nullptr, nullptr, 0});
    view.resize(140, 30);
    view.setup();
    // Called a second time on purpose: it must not add another set of children, or the count below
    // would exceed 4.
    view.setup();
    EXPECT_EQ(view.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 4) << "background, icon, label, button";
    // The label starts at 25, right of the icon, and takes the rest of the 140 wide view: 140 - 25
    // = 115.
    EXPECT_EQ(view.title->geometry(), QRect(25, c.y, 115, 12)) << c.text;
    EXPECT_EQ(view.title->font().pixelSize(), c.pixels) << c.text;
  }
}

TEST(BasePositionViewTest, ClickHandlerAndDelayedCollapse) {
  ManualScheduler scheduler;
  ManualMainQueue queue;
  BasePositionView view({"Base position", "", &scheduler, &queue, 0});
  view.resize(140, 30);
  view.button = nullptr;
  view.onClickButton();  // nothing set, nothing built: nothing happens
  view.setup();
  int clicks = 0;
  view.onClickHandler = [&] { ++clicks; };
  view.button->click();
  EXPECT_EQ(clicks, 1);

  // The delay runs on the manual scheduler and the work reaches the view through the queue, so
  // both have to be moved on by hand. At 1999 ms the pill is still 140 wide; one more millisecond
  // shrinks it.
  view.collapse(2000ms);
  view.expand();  // a collapse already scheduled still runs
  scheduler.advance(1999ms);
  queue.Drain();
  EXPECT_EQ(view.backgroundView->width(), 140);
  scheduler.advance(1ms);
  queue.Drain();
  // Collapsed, the pill is a square of the view's height, 30 by 30, and the label is fully
  // transparent.
  EXPECT_EQ(view.backgroundView->geometry(), QRect(0, 0, 30, 30));
  EXPECT_DOUBLE_EQ(view.title->alphaValue(), 0.0);
  view.expand();
  EXPECT_EQ(view.backgroundView->geometry(), QRect(0, 0, 140, 30));
  EXPECT_DOUBLE_EQ(view.title->alphaValue(), 1.0);
}

// Qt's warnings while a test step runs.
class QtWarnings {
 public:
  QtWarnings() {
    // Qt takes a plain function pointer as its handler, so the lambda cannot capture anything and
    // finds the collector through this static pointer. Only one collector may exist at a time. It
    // keeps messages of all kinds, not just warnings.
    current_ = this;
    previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
      if (current_) current_->lines.push_back(message.toStdString());
    });
  }
  ~QtWarnings() {
    // The former handler goes back in first, so no new message is sent to this collector while the
    // pointer is being cleared.
    qInstallMessageHandler(previous_);
    current_ = nullptr;
  }
  std::vector<std::string> lines;

 private:
  static inline QtWarnings* current_ = nullptr;
  QtMessageHandler previous_ = nullptr;
};

// The animations a view runs now (stopped ones wait for the event loop to delete them).
std::vector<QAbstractAnimation*> RunningAnimations(const QObject& view) {
  // The list is a copy taken before the caller moves anything, so an animation that finishes
  // during the caller's loop does not disturb it. The view still owns the animations.
  std::vector<QAbstractAnimation*> running;
  for (QAbstractAnimation* animation : view.findChildren<QAbstractAnimation*>()) {
    if (animation->state() == QAbstractAnimation::Running) running.push_back(animation);
  }
  return running;
}

// Pixels of the label's colour inside its frame: the label is drawn.
int LabelPixels(const QImage& image, const QRect& frame) {
  // The host's background is 27, 27, 27, far below these limits, so it is not counted; a label
  // that has faded out leaves no pixel that passes.
  return CountPixels(image, frame, [](const QColor& c) { return c.red() > 180 && c.green() > 170 && c.blue() > 170; });
}

// The pill fades while it is half transparent itself and sits in a view that fades too (the
// main window's popup and notice do): at each step of the collapse and of the expand after it,
// no view is painted by two painters, and once expanded its label is drawn again.
TEST(BasePositionViewTest, FadesWithoutTwoPaintersAndDrawsItsLabelAgainAfterCollapse) {
  QWidget host;
  host.resize(200, 50);
  host.setAutoFillBackground(true);
  QPalette dark = host.palette();
  dark.setColor(QPalette::Window, QColor(27, 27, 27));
  host.setPalette(dark);
  // The host has an opacity effect of its own, so the view's and the label's fading is nested in
  // another one.
  OpacityOf(&host)->setOpacity(0.9);
  BasePositionView view({"Base position", CORVALLE_APP_RESOURCE_DIR "/icon_editposition.png", nullptr, nullptr, 1.0},
                        &host);
  view.setGeometry(10, 10, 140, 30);
  view.setup();
  host.show();
  // The label's geometry is relative to the view, while the picture is taken of the host. Adding
  // the view's position turns x 25 into 35.
  const QRect label = view.title->geometry().translated(view.pos());
  const QImage expanded = host.grab().toImage();
  ASSERT_GT(LabelPixels(expanded, label), 20) << "the label shows at first";

  // Steps the animations the view runs now (they run on Qt's clock otherwise).
  auto step = [&](double fraction) {
    for (QAbstractAnimation* animation : RunningAnimations(view)) {
      // Sets the time as a share of the whole duration, which makes the result independent of how
      // fast the test runs. A fraction of 1.0 ends the animation.
      animation->setCurrentTime(static_cast<int>(animation->totalDuration() * fraction));
    }
  };
  QtWarnings warnings;
  view.setAlphaValue(0.5);
  view.collapse(0ms);
  for (double f : {0.25, 0.5, 0.75}) {
    step(f);
    // repaint() paints at once. update() would only ask for a paint once the event loop runs, and
    // the intermediate steps would not be painted at all.
    host.repaint();  // as the screen shows it
  }
  step(1.0);
  // Back to full opacity before the picture is taken, so that its label pixels can be compared
  // with those of the first picture.
  view.setAlphaValue(1.0);
  EXPECT_EQ(view.backgroundView->geometry(), QRect(0, 0, 30, 30));
  EXPECT_DOUBLE_EQ(view.title->alphaValue(), 0.0);
  const QImage collapsed = host.grab().toImage();
  EXPECT_EQ(LabelPixels(collapsed, label), 0) << "collapsed to its icon";

  view.expand();
  for (double f : {0.25, 0.5, 0.75}) {
    step(f);
    host.repaint();  // as the screen shows it
  }
  step(1.0);
  // The streamed text is evaluated only when the check fails, that is, when there is at least one
  // line; front() is not reached on an empty list.
  EXPECT_TRUE(warnings.lines.empty()) << warnings.lines.size() << " warnings, first: " << warnings.lines.front();
  const QImage again = host.grab().toImage();
  EXPECT_GT(LabelPixels(again, label), LabelPixels(expanded, label) * 3 / 4) << "the label is drawn after expand";
  // Saving a picture does not create directories, so this one has to exist first.
  QDir().mkpath(CORVALLE_SCREENSHOT_DIR);
  collapsed.save(CORVALLE_SCREENSHOT_DIR "/base_position_collapsed.png");
  again.save(CORVALLE_SCREENSHOT_DIR "/base_position_expanded_again.png");
}

// A widening asked while a shrinking runs stops it: the last asked wins.
TEST(BasePositionViewTest, AnExpandDuringACollapseStopsIt) {
  BasePositionView view({"Base position", "", nullptr, nullptr, 1.0});
  view.resize(140, 30);
  view.setup();
  view.collapse(0ms);
  view.expand();
  // Four animations have been started by now, two for each direction, but the collapse's pair is
  // stopped and therefore filtered out.
  const auto animations = RunningAnimations(view);
  EXPECT_EQ(animations.size(), 2u) << "one for the pill, one for the label";
  // Moving each one to its end shows where the view comes to rest without waiting for the clock.
  for (QAbstractAnimation* animation : animations) animation->setCurrentTime(animation->totalDuration());
  EXPECT_EQ(view.backgroundView->geometry(), QRect(0, 0, 140, 30));
  EXPECT_DOUBLE_EQ(view.title->alphaValue(), 1.0);
}

// --- Connect screen --------------------------------------------------------------------------

class ConnectControllerTest : public CameraFixture {};

TEST_F(ConnectControllerTest, StateTableRetryAndHover) {
  ManualMainQueue& queue = *main;
  CameraManager& camera = *Make();
  // Set before the screen is made, to check that it reads the present state at its creation and
  // does not wait for a change.
  camera.connectMode->setValue(ConnectMode::disconnected);
  queue.Drain();
  auto screen = std::make_unique<ConnectController>(camera, Localize);
  EXPECT_FALSE(screen->cannotFindView->isHidden()) << "opened while disconnected";
  EXPECT_TRUE(screen->messageView->isHidden());
  EXPECT_EQ(screen->cantFindCameraLabel->text(), "[error_msg_not_find]");
  EXPECT_EQ(screen->tryAgainButton->text(), "[button_retry_name]");

  // The rows run in sequence and build on one another: connected and disconnected set no message,
  // so the text of the connecting row is still in the label, even while the message view is
  // hidden.
  struct Step { ConnectMode mode; bool notFound; const char* message; } steps[] = {
      {ConnectMode::searching, false, "[msg_searching]"},
      {ConnectMode::connecting, false, "[connect_msg]"},
      {ConnectMode::connected, false, "[connect_msg]"},  // the last message stays
      {ConnectMode::disconnected, true, "[connect_msg]"},
  };
  for (const auto& s : steps) {
    camera.connectMode->setValue(s.mode);
    queue.Drain();
    EXPECT_EQ(!screen->cannotFindView->isHidden(), s.notFound) << static_cast<int>(s.mode);
    EXPECT_EQ(screen->messageView->isHidden(), s.notFound);
    EXPECT_EQ(screen->messageLabel->text(), s.message);
  }
  screen->tryAgainButton->click();
  camera.connectMode->setValue(ConnectMode::searching);
  queue.Drain();
  screen->tryAgainButton->click();
  // One search is waiting for each of the two clicks, the first made while disconnected and the
  // second while searching. The background queue is not run here, so they stay countable.
  EXPECT_EQ(global.Pending(), 2u) << "a search in every state";

  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(screen->tryAgainButton, &enter);
  EXPECT_TRUE(screen->hovered());
  EXPECT_TRUE(screen->tryAgainButton->styleSheet().contains("#ffffff"));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(screen->tryAgainButton, &leave);
  EXPECT_FALSE(screen->hovered());
  // QColor::name() gives the colour as lower-case "#rrggbb", the same form the style sheet is
  // expected to contain.
  EXPECT_TRUE(screen->tryAgainButton->styleSheet().contains(ConnectController::kTintColor.name()));

  screen.reset();
  camera.connectMode->setValue(ConnectMode::disconnected);
  queue.Drain();  // the closure outlives the screen and does nothing
}

// --- Screenshots -----------------------------------------------------------------------------

TEST_F(MainWindowTest, ScreenshotPerDisplayMode) {
  std::ifstream in(CORVALLE_SOURCE_RESOURCES "/en.json");
  const auto english = std::make_shared<nlohmann::json>(nlohmann::json::parse(in));
  // A key without an English text comes back as it is. The table is held by a shared pointer
  // because the function is copied into the window and the editor; the copies then share one
  // table.
  localize = [english](std::string_view key) {
    const auto it = english->find(std::string(key));
    return it != english->end() && it->is_string() ? it->get<std::string>() : std::string(key);
  };
  delegate.companyModel = Company(NotificationModel{"n1", "https://example.com", std::nullopt});
  // Gives the renderer a picture, so that the saved images have something to draw behind the
  // outlines.
  metal.setEffectTexture(FixturePanorama());
  SetFormat({3840, 1080, 360, 0, true});
  overlay.setBorderPalette(BorderPalette::fromConfig(Config()));  // the outlines' colours, as the program sets them
  Make();
  window->show();
  Connect();
  QDir().mkpath(CORVALLE_SCREENSHOT_DIR);
  const Display modes[] = {Display::compose, Display::focus, Display::grid, Display::presentation,
                           Display::speaker, Display::singleSpeaker, Display::topDown, Display::twoGroup,
                           Display::panorama, Display::bodyFit, Display::audioFit};
  std::vector<KetrelRoiPair> output{Pair(1, {0, 0, 640, 720}), Pair(2, {640, 0, 640, 720})};
  std::vector<KetrelRoiPair> small;
  for (Display mode : modes) {
    SetDisplayMode(mode);
    // Types 11 and 12 give the focus and pip outlines in their own modes; in the other modes the
    // first region is drawn as a tracked one, type 1.
    const std::int64_t t = mode == Display::focus ? 11 : mode == Display::presentation ? 12 : 1;
    // The third region runs from 1180 to 1380 and so crosses the 1280 seam, which brings a wrapped
    // border into the pictures.
    small = {Pair(1, {120, 20, 220, 300}, t), Pair(2, {600, 40, 200, 260}, 2),
                                     Pair(3, {1180, 30, 200, 280}, -1)};
    KetrelRoiPair panorama = Pair(0, {0, 0, 1280, 360}, -1, false);
    panorama.mutable_src_rect().set_rect({0, 0, 3840, 1080});
    panorama.set_edge_config({0, 0, 0, 0});
    // The panorama goes in front of the regions and moves them up by one, so small[2] below is the
    // region with id 2, the speaker, and not the third one of the list above.
    small.insert(small.begin(), panorama);
    small[2].set_name("Speaker");
    small[2].set_has_nametag(true);
    LayOut(output, small);
    Drain();
    ASSERT_FALSE(overlay.borders().empty());
    const QImage shot = window->grab().toImage();
    // The file is numbered by the mode's value, so reordering the enumeration would give the
    // pictures other names.
    const QString name = QString("%1/main_window_display_%2.png").arg(CORVALLE_SCREENSHOT_DIR).arg(static_cast<int>(mode));
    ASSERT_TRUE(shot.save(name)) << name.toStdString();
  }
  board.editMode->setValue(EditMode::fov);
  Drain();
  ASSERT_TRUE(window->grab().toImage().save(QString(CORVALLE_SCREENSHOT_DIR) + "/main_window_edit_fov.png"));
  // The edit is ended before the next one begins, so the ignore picture does not carry anything
  // over from the field-of-view edit.
  board.editMode->setValue(EditMode::none);
  Drain();
  board.editMode->setValue(EditMode::ignore);
  Drain();
  ASSERT_TRUE(window->grab().toImage().save(QString(CORVALLE_SCREENSHOT_DIR) + "/main_window_edit_ignore.png"));
  board.editMode->setValue(EditMode::none);
  board.splitWindow->setValue(true);
  Drain();
  // Laid out again after the split, so that the navigator's view has received the regions before
  // its picture is taken.
  LayOut(output, small);
  Drain();
  ASSERT_TRUE(window->grab().toImage().save(QString(CORVALLE_SCREENSHOT_DIR) + "/main_window_navigator.png"));
  camera.connectMode->setValue(ConnectMode::disconnected);
  Drain();
  ASSERT_TRUE(window->grab().toImage().save(QString(CORVALLE_SCREENSHOT_DIR) + "/main_window_disconnected.png"));
}

}  // namespace

int main(int argc, char** argv) {
  // Test discovery runs the program outside CTest's environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Widgets cannot be created without an application object, so it is made before the tests run
  // and lives until they have ended. It takes Qt's own options out of the arguments before
  // GoogleTest reads the rest.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

