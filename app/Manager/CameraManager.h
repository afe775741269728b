#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "Extensions/Observable.h"
#include "KetrelRoiPair.h"
#include "Manager/CameraManagerTypes.h"
#include "Manager/CameraMenu.h"
#include "Manager/ConfigManager.h"
#include "Manager/CpuUsageMonitor.h"
#include "Manager/DoaVoting.h"
#include "Manager/EffectFrameHub.h"
#include "Manager/FrameThinning.h"
#include "Manager/IVisionService.h"
#include "Manager/LogManager.h"
#include "Manager/ReSpeakerManager.h"
#include "Manager/USBManager.h"
#include "Manager/UVCCommandQueue.h"
#include "capture/CaptureSession.h"
#include "defaults/UserDefaults.h"
#include "dispatch/MainQueue.h"
#include "dispatch/Scheduler.h"

class PlayerManager;

// The application's one camera object: finds the conference camera, prepares it, streams its
// frames to the effects pass and the vision service, watches that frames keep coming, and
// publishes the camera's state as observable values. It owns the vision service (one per
// connection) and the command queue of camera controls, and polls the talker direction.
//
// Failure answers: a camera that is not found, cannot be prepared or stops streaming ends in
// connectMode `disconnected` with the error line "Disconnected!!"; nothing throws.
//
// Threads: connect, disconnect, the watchdog, the command queue and the switch handlers run on
// the main queue. A first search and its preparation run on the global queue, a reconnect's on
// the main queue. Frames arrive on the capture session's delivery thread or the file source's
// thread; the direction timer runs on its own scheduler. Observables notify on the main queue.
// The manager must be held by shared_ptr (closures hold it weakly).
class CameraManager final : public CaptureDelegate, public std::enable_shared_from_this<CameraManager> {
 public:
  using RoiHandler = std::function<void(const std::vector<KetrelRoiPair>& main, const std::vector<KetrelRoiPair>& small)>;
  using Handler = std::function<void()>;

  struct Dependencies {
    MainQueue* mainQueue = nullptr;     // the main queue
    Scheduler* scheduler = nullptr;     // main-run-loop timers: watchdog, delays, search retries
    Scheduler* doaScheduler = nullptr;  // "com.tarrow.app.checkDoaTimer"; default: scheduler
    MainQueue* globalQueue = nullptr;   // the first search and its preparation
    CaptureBackend* capture = nullptr;
    std::function<std::shared_ptr<IVisionService>()> makeVisionService;
    std::shared_ptr<USBManager> usb;
    ReSpeakerManager* respeaker = nullptr;  // the microphone array; none: never chosen
    ConfigManager* config = nullptr;
    UserDefaults* userDefaults = nullptr;
    LogManager* log = nullptr;
    CpuTickSource* cpuTicks = nullptr;
    unsigned cpuCount = 0;  // 0: the system's count
    CameraMenu* menu = nullptr;
    // <caches>/<executable>/face, absolute; none: the service is never set up.
    std::optional<std::filesystem::path> faceFolder;
    // Called once, on the main queue, to build the effects view.
    std::function<void()> createEffectView;
    // Milliseconds since 1970 (detectEvent); default: the system clock.
    std::function<double()> wallMilliseconds;
    PlayerManager* player = nullptr;  // the file source, bound at creation when given
  };

  static constexpr const char* CAMERA_TARROW = "Tarrowin Camera";
  static constexpr double focusRectAspectRatio = 0.5625;
  static constexpr std::chrono::milliseconds kDoaPeriod{200};

  static std::shared_ptr<CameraManager> create(Dependencies dependencies);
  // The process's instance, once the program has made it with makeShared.
  static std::shared_ptr<CameraManager> shared();
  static void setShared(std::shared_ptr<CameraManager> manager);
  ~CameraManager() override;

  // ---- Observer registries (one closure per observer class; the first stays) ----
  template <typename T>
  void addRoiObserver(const T&, RoiHandler handler) { addObserver(roiDic_, typeid(T).name(), std::move(handler)); }
  template <typename T>
  void addDisplayModeObserver(const T&, Handler handler) {
    addObserver(didSetDisplayModeDic_, typeid(T).name(), std::move(handler));
  }
  template <typename T>
  void addFitModeObserver(const T&, Handler handler) {
    addObserver(didSetFitModeDic_, typeid(T).name(), std::move(handler));
  }

  // ---- Discovery and connection ----
  std::vector<CaptureDevice> discoverCameras();
  std::optional<CaptureDevice> findCamera();
  bool checkCamera(const CaptureDevice& device);
  void connectCamera();
  void disconnectCamera();
  void recreateEngine();
  void startCheckConnectionTimer();
  void checkConnection();

  // ---- Preparation ----
  // True when preparation failed.
  bool prepareCamera(const CaptureDevice& device);
  void applyCameraFormat(CameraFormat format, std::optional<std::size_t> formatIndex);
  void updateCameraFunction();
  void setupEffectView();
  void startCapture();
  void bindCameraObservers();
  // The vision service, created (and initialised, with the manager's closures) when there is none.
  std::shared_ptr<IVisionService> manager();

  // ---- Frames ----
  void didOutput(const std::shared_ptr<PixelBuffer>& frame, std::chrono::microseconds timestamp) override;
  void didDrop() override;
  void didStop(int error) override;
  void processFrame(const std::shared_ptr<PixelBuffer>& frame);
  void onPlayerFrame(const std::shared_ptr<PixelBuffer>& frame);
  void onPlayerSetupComplete(bool ready);
  void bindPlayerObservers();
  void onDetect();
  void onDetectOnceFinished();
  void onLayoutUpdate(const LayoutResult& layout);
  EffectFrameHub& effectFrames() { return effectFrames_; }

  // ---- Settings and switches ----
  void loadConfig();
  void setDisplayMode(Display mode);
  void setAutoDetect(bool isAutoDetect);
  void setAutoTracking(bool isAutoTracking);
  void setFaceAutoDetect(bool isFaceAutoDetect);
  void setFaceAutoTracking(bool isFaceAutoTracking);
  void isAutoDetectChanged(bool value);
  void isAutoTrackingChanged(bool value);
  void isFaceAutoDetectChanged(bool value);
  void isFaceAutoTrackingChanged(bool value);
  void verticalFovChanged(VerticalFovMode mode);

  // ---- Camera control commands (main thread) ----
  void enqueueUVCEvent(UVCMode mode, float value);
  void checkUVCQueue();
  const UVCCommandQueue& commandQueue() const { return uvcQueue_; }

  // ---- Direction of arrival ----
  void setSpeakerConnected(bool connected, bool useUart);
  void startDoaTimer(bool useUart);
  void pollDoa(bool useUart);
  void stopDoa();
  void handleDoaAngle(int angle, bool valid);

  // ---- Output size (relay client, main window) ----
  void setOutputResolution(std::int64_t width, std::int64_t height);
  OutputResolution outputResolution() const;

  // ---- Observable state ----
  const std::shared_ptr<Observable<std::string>> currentDeviceName;
  const std::shared_ptr<Observable<std::vector<CaptureDevice>>> cameraDevices;
  const std::shared_ptr<Observable<bool>> inReading;
  const std::shared_ptr<Observable<ConnectMode>> connectMode;
  const std::shared_ptr<Observable<std::int64_t>> FPS;
  const std::shared_ptr<Observable<std::int64_t>> ketrelFPS;
  const std::shared_ptr<Observable<bool>> drawNormalRect, drawTrackingRect, drawIgnoreRect;
  const std::shared_ptr<Observable<VerticalFovMode>> verticalFov;
  const std::shared_ptr<Observable<bool>> isSpeakerConnect;
  const std::shared_ptr<Observable<Display>> displayMode;
  const std::shared_ptr<Observable<double>> detectEvent;
  const std::shared_ptr<Observable<bool>> isAutoDetect, isAutoTracking, isFaceAutoDetect, isFaceAutoTracking;

  // ---- Read-outs ----
  CameraFormat cameraFormat() const;
  bool is360Camera() const;
  ControlResolution controlResolution() const;
  Projection projection() const;
  std::int64_t retryCount() const { return retryCount_; }
  std::int64_t detectInterval() const { return detectInterval_; }
  std::optional<CaptureFormat> deviceFormat() const;
  std::optional<CaptureDevice> currentDevice() const;
  RangedControl brightness() const;
  RangedControl contrast() const;
  RangedControl saturation() const;
  RangedControl sharpness() const;
  RangedControl nr() const;
  // The noise-reduction position (a fraction 0 to 1, clamped; not a number: ignored): software state the control board writes.
  void setNrValue(float fraction);
  RangedControl gamma() const;
  Flicker flicker() const;
  bool isReconnect() const { return isReconnect_; }
  bool firstFrame() const { return firstFrame_; }
  double delayTimeOfLastFrame() const { return delayTimeOfLastFrame_; }
  CpuUsageMonitor& usageMonitor() { return usageMonitor_; }
  CaptureSession* videoSession() { return videoSession_.get(); }
  bool isWatchdogRunning() const { return checkConnectionTimer_.isActive(); }
  bool isDoaPolling() const;
  // A frame handed to the vision service has not completed yet.
  bool frameInFlight() const;

 private:
  // A copy of a field that stateMutex_ guards.
  template <class T>
  T locked(const T& field) const {
    std::lock_guard lock(stateMutex_);
    return field;
  }
  explicit CameraManager(Dependencies dependencies);

  template <typename H>
  static void addObserver(std::map<std::string, H>& registry, const std::string& className, H handler) {
    registry.try_emplace(className, std::move(handler));
  }
  std::shared_ptr<IVisionService> createEngine();
  std::shared_ptr<IVisionService> currentEngine() const;
  void addEngineObservers(IVisionService& engine);
  void searchCamera(std::int64_t attempt, std::uint64_t search);
  void startConnection(bool failed);
  void onFrameProcessed(std::uint64_t engineGeneration);
  void runUVCEvent(const UVCEvent& event, std::function<void()> done);
  void onCheckDoa(DoaFormat answer);
  void scheduleDoaPoll(std::chrono::microseconds delay);  // doaMutex_ held
  void storeControl(UVCMode mode, float value);
  void sendOutlineFlags(bool fromObservables);
  void callDisplayModeObservers();
  void logCameraInfo();
  // Sets the vision service up for a source of this size (the face store in faceFolder) and
  // returns it; null, and nothing set up, without a face folder.
  std::shared_ptr<IVisionService> setupEngine(std::uint16_t width, std::uint16_t height, bool is360);
  std::weak_ptr<CameraManager> weak() { return weak_from_this(); }
  LogManager& log() const { return *deps_.log; }
  ConfigManager& config() const { return *deps_.config; }

  Dependencies deps_;
  CpuUsageMonitor usageMonitor_;
  EffectFrameHub effectFrames_;

  // Timers.
  Timer checkConnectionTimer_;
  Timer connectedDelay_;
  Timer searchRetry_;
  Timer doaStartDelay_;
  mutable std::mutex doaMutex_;
  Timer checkDoaTimer_;  // the next poll
  bool doaPolling_ = false;
  bool doaUseUart_ = false;
  std::uint64_t doaGeneration_ = 0;  // a poll of an earlier start sets no next one

  // Connection (main thread and the search's queue, one after the other).
  std::unique_ptr<CaptureSession> videoSession_;
  std::atomic<std::uint64_t> connection_{0};  // bumped by every disconnect; delayed work checks it
  std::atomic<std::uint64_t> search_{0};
  bool isReconnect_ = false;
  std::int64_t retryCount_ = 0;
  double delayTimeOfLastFrame_ = 0;
  bool observersBound_ = false;
  bool effectViewRequested_ = false;
  bool fileReplacedCamera_ = false;

  // Frame path.
  FrameThinning thinning_;
  std::atomic<std::int64_t> lastFrameTime_{-1};  // scheduler clock, microseconds; -1: none
  std::atomic<std::int64_t> inputFPSSum_{0};
  std::int64_t outputFPSSum_ = 0;  // main queue
  std::atomic<bool> resolutionChange_{false};
  std::atomic<std::int64_t> outputWidth_{1280}, outputHeight_{720};
  std::atomic<bool> firstFrame_{true};

  // The vision service and the one frame in flight to it (renderSignal).
  mutable std::mutex engineMutex_;
  std::shared_ptr<IVisionService> manager_;
  std::uint64_t engineGeneration_ = 0;
  bool renderTaken_ = false;
  std::map<std::uint64_t, std::shared_ptr<IVisionService>> retiring_;  // released after their frame
  std::atomic<int> setupWidth_{0}, setupHeight_{0};
  std::atomic<bool> wrongSizeLogged_{false};  // once per set-up

  // Camera description (written by preparation, read anywhere).
  mutable std::mutex stateMutex_;
  std::optional<CaptureDevice> currentDevice_;
  std::optional<CaptureFormat> deviceFormat_;
  CameraFormat cameraFormat_{1920, 1080, 0, 0, false};
  bool is360Camera_ = false;
  ControlResolution controlResolution_;
  Projection projection_;
  RangedControl brightness_{false, 2.0f, -2.0f, 0}, contrast_, saturation_, sharpness_{false, 2.0f, -2.0f, 0};
  RangedControl nr_{false, 100.0f, 0, 0}, gamma_;
  Flicker flicker_;
  std::int64_t detectInterval_ = 0;

  // Registries (main thread).
  std::map<std::string, RoiHandler> roiDic_;
  std::map<std::string, Handler> didSetDisplayModeDic_;
  std::map<std::string, Handler> didSetFitModeDic_;

  UVCCommandQueue uvcQueue_;
  DoaVoting doaVoting_;
};
