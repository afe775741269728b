#include "IKetrelServiceManage.h"
#include "SaturatingCast.h"

#include <dlfcn.h>
#include <syslog.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <shared_mutex>
#include <stdexcept>

#include "IDetector.h"
#include "PersonRecordConversion.h"
#include "RoiPairConversion.h"
#include "dispatch/SteadyClock.h"
#include "system/TranslationStatus.h"

namespace {

constexpr const char* kDefaultLogo = "img-thumbnail-default@2x.png";
constexpr const char* kVoiceIndicatorIcon = "icon_misrophone0001.png";
constexpr const char* kPinIcon = "icon-pin@2x.png";
constexpr const char* kAnchorPointSymbol = "icon_dot.png";
constexpr const char* kNormalTag = "tag_name_style0.png";
constexpr const char* kTrackTag = "tag_name_style1.png";
constexpr const char* kSpeakTag = "tag_name_style2.png";
constexpr const char* kIgnoreIcon = "icon_ignore_tag.png";
constexpr const char* kViewMoveIcon = "icon-view-move@2x.png";

constexpr unsigned kEverythingHiddenMask = 0xFFFFC3F8u;
constexpr unsigned kIgnoreEditingMask = 0xFFFFE3F8u;

constexpr int kTrackTypeCorrelation = 2;
constexpr int kTrackTypeOpticalFlow = 1;

std::string Format(const char* format, auto... args) {
  char line[1024];
  std::snprintf(line, sizeof(line), format, args...);
  return line;
}

bool Is16By9(int width, int height) {
  return static_cast<int64_t>(width) * 9 == static_cast<int64_t>(height) * 16;
}

bool Within(double value, double low, double high) { return value >= low && value <= high; }  // NaN: false
bool Even(double value) { return std::fmod(std::trunc(value), 2.0) == 0.0; }

// Checked on the doubles before anything is converted: what passes fits an int, and every NV12
// byte count made from it fits the unsigned buffer sizes. Empty when the sizes are usable.
std::string SetupSizeProblem(double src_w, double src_h, double dst_w, double dst_h, double control_w,
                             double control_h, double process_w, double process_h) {
  constexpr double kSide = IKetrelServiceManage::kMaxSourceSide;
  char line[256];
  if (!Within(src_w, 2, kSide) || !Within(src_h, 2, kSide) || !Even(src_w) || !Even(src_h)) {
    std::snprintf(line, sizeof(line), "source size %g x %g is not even within 2..%d", src_w, src_h,
                  IKetrelServiceManage::kMaxSourceSide);
  } else if (!Within(process_w, 2, kSide) || !Within(process_h, 2, kSide)) {
    std::snprintf(line, sizeof(line), "process size %g x %g is outside 2..%d", process_w, process_h,
                  IKetrelServiceManage::kMaxSourceSide);
  } else if (!Within(control_w, 1, kSide) || !Within(control_h, 1, kSide)) {
    std::snprintf(line, sizeof(line), "small-window size %g x %g is outside 1..%d", control_w, control_h,
                  IKetrelServiceManage::kMaxSourceSide);
  } else if (!Within(dst_w, 2, IKetrelServiceManage::kMaxOutputWidth) ||
             !Within(dst_h, 2, IKetrelServiceManage::kMaxOutputHeight) || !Even(dst_w) || !Even(dst_h)) {
    std::snprintf(line, sizeof(line), "output size %g x %g is not even within 2..%d x 2..%d", dst_w, dst_h,
                  IKetrelServiceManage::kMaxOutputWidth, IKetrelServiceManage::kMaxOutputHeight);
  } else {
    return {};
  }
  return line;
}

SteadyClock& DefaultClock() {
  static SteadyClock clock;
  return clock;
}

}  // namespace

// The application's closures, shared with the main-queue deliveries so that a delivery that
// runs after release (or after the facade is gone) calls nothing.
struct IKetrelServiceManage::Observers {
  std::mutex mutex;
  bool alive = true;
  Callback detect, detect_once, recognize;
  // Shared, so that a delivery takes the closure without copying it.
  std::shared_ptr<const LayoutCallback> layout;

  template <typename F>
  F Get(F Observers::*field) {
    std::lock_guard lock(mutex);
    return alive ? this->*field : F{};
  }
  template <typename F>
  void Set(F Observers::*field, F value) {
    std::lock_guard lock(mutex);
    if (alive) this->*field = std::move(value);
  }
  void Clear() {
    std::lock_guard lock(mutex);
    alive = false;
    detect = detect_once = recognize = nullptr;
    layout = nullptr;
  }
};

class IKetrelServiceManage::KetrelDetectCallback final : public DetectCallback {
 public:
  void OnDetectDone() override { std::puts("========== EnableOneClickDetect =========="); }
};

IKetrelServiceManage::IKetrelServiceManage(Dependencies dependencies)
    : deps_(std::move(dependencies)), observers_(std::make_shared<Observers>()) {
  // Without it no completion could be delivered, and a caller keeping one frame in flight would
  // wait for ever.
  if (deps_.main_queue == nullptr) throw std::invalid_argument("IKetrelServiceManage needs a main queue");
  if (deps_.clock == nullptr) deps_.clock = &DefaultClock();
  if (deps_.engine == nullptr) deps_.engine = &KetrelObjectFactory::Exported();
  if (deps_.ids == nullptr) deps_.ids = &g_ordered_rect_id_base;
  if (deps_.resource_folder.empty()) deps_.resource_folder = DefaultResourceFolder();
  // Only a translated run asks the shared face detector for anything; a native one does not build
  // it, since building it loads the face model.
  if (deps_.face_detector == nullptr && TranslationStatus::IsTranslated()) deps_.face_detector = &IDetector::shared();
  // Nothing changes the working directory, so a relative folder would depend on the caller's.
  std::error_code ec;
  if (deps_.resource_folder.is_relative()) deps_.resource_folder = std::filesystem::absolute(deps_.resource_folder, ec);
}

std::filesystem::path IKetrelServiceManage::DefaultResourceFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&IKetrelServiceManage::DefaultResourceFolder), &info) == 0 ||
      info.dli_fname == nullptr) {
    return {};
  }
  std::error_code ec;
  std::filesystem::path library = std::filesystem::canonical(info.dli_fname, ec);
  if (ec) library = std::filesystem::absolute(info.dli_fname, ec);
  return (library.parent_path() / ".." / "share" / "corvalle" / "drovane").lexically_normal();
}

IKetrelServiceManage::~IKetrelServiceManage() {
  SystemLog("[IKetrelServiceManage] dealloc");
  // Unlike a bare drop, a facade that was never released still frees its engine objects.
  if (!released_.load()) releaseKetrelInst();
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void IKetrelServiceManage::initManager() {
  if (processQueue) return;
  offset_ = 0;
  KetrelObjectFactory& engine = *deps_.engine;
  m_frame_manager = engine.CreateFrameManager();
  detector_wrapper_inst = engine.CreateDetector();
  m_tracker_correlation = engine.CreateTracker();
  m_tracker_opticalflow = engine.CreateTracker();
  recognizer_wapper_inst = engine.CreateRecognizer();
  layout_wrapper_inst = engine.CreateLayout();
  layout_setting_wrapper_inst = engine.CreateLayoutSetting();
  {
    std::lock_guard lock(icon_mutex_);
    defaultLogoPath = kDefaultLogo;
    voiceIndicatorIconPath = kVoiceIndicatorIcon;
    pinIconPath_ = kPinIcon;
    anchorPointSymbolPath = kAnchorPointSymbol;
    normalTagPath = kNormalTag;
    trackTagPath = kTrackTag;
    speakTagPath = kSpeakTag;
  }
  m_tracker_type = 1;
  processQueue = std::make_unique<SerialQueue>(kQueueLabel);
}

void IKetrelServiceManage::setup(double src_w, double src_h, double dst_w, double dst_h, double control_w,
                                 double control_h, double process_w, double process_h, bool is_360,
                                 const char* /*db_path: the store is not opened by the service*/) {
  if (!processQueue || released_.load()) return;
  const std::string problem = SetupSizeProblem(src_w, src_h, dst_w, dst_h, control_w, control_h, process_w, process_h);
  if (!problem.empty()) {
    SystemLog("setup refused: " + problem);
    return;
  }
  // On the queue, between frames: the frame steps read every field set here.
  processQueue->PostAndWait(
      [&] { ApplySetup(src_w, src_h, dst_w, dst_h, control_w, control_h, process_w, process_h, is_360); });
}

void IKetrelServiceManage::ApplySetup(double src_w, double src_h, double dst_w, double dst_h, double control_w,
                                      double control_h, double process_w, double process_h, bool is_360) {
  if (released_.load()) return;
  const int w = SaturatingInt(src_w);
  const int h = SaturatingInt(src_h);
  const int pw = SaturatingInt(process_w);
  const int ph = SaturatingInt(process_h);
  const int ow = SaturatingInt(dst_w);
  const int oh = SaturatingInt(dst_h);
  const int cw = SaturatingInt(control_w);
  int ch = SaturatingInt(control_h);
  SystemLog(Format("Running with rosetta 1: %d", runningWithRosetta() ? 1 : 0));

  m_is_360_fov = is_360 ? 1 : 0;
  m_do_face_recognition = false;
  m_draw_ignore_rect = m_draw_normal_rect = m_draw_tracking_rect = m_enable_sub_window_draw_rect = true;
  m_enable_draw_ref_line = false;
  draw_sub_video = false;

  m_video_width = w;
  m_video_height = h;
  m_process_width = pw;
  m_process_height = ph;
  m_relayout_width = ow;
  m_relayout_height = oh;
  m_reinit_width = ow;
  m_reinit_height = oh;
  reinit = false;
  if (ch % 2 != 0) ++ch;
  m_sub_video_width = cw;
  m_sub_video_height = ch;
  m_editview_scale_panorama = static_cast<float>(cw) / static_cast<float>(w);
  m_process_scale = static_cast<float>(w) / static_cast<float>(pw);
  m_enable_relayout = Is16By9(ow, oh);
  enable_beamforming = false;
  buffer_size = static_cast<unsigned>(static_cast<uint64_t>(w) * h * 3 / 2);
  sub_video_buffer_size = static_cast<unsigned>(static_cast<uint64_t>(cw) * ch * 3 / 2);
  relayout_buffer_size = static_cast<unsigned>(static_cast<uint64_t>(ow) * oh * 3 / 2);
  m_min_side_length = 320;

  auto manager = std::make_shared<RectManager>(*deps_.ids);
  manager->SetVideoInfo(w, h, is_360);
  {
    std::lock_guard lock(manager_mutex_);
    m_rect_manager_inst = std::move(manager);
  }

  // A running pool only compares the size; a new source size needs it started again.
  if (m_frame_manager && !m_frame_manager->Initialize(w, h, is_360, 0)) {
    m_frame_manager->Stop();
    const bool restarted = m_frame_manager->Initialize(w, h, is_360, 0);
    SystemLog(Format("frame pool restarted for the source size %d x %d%s", w, h, restarted ? "" : ": failed"));
  }

  img_id = 0;
  m_detect_conf_ratio = 0.6f;
  m_detect_model_type = 2;
  m_one_click_detect = false;
  m_enable_auto_detect = false;
  m_force_do_detect = false;
  m_enable_reinforcement_detect = true;

  if (!ketrel_detect_callback) ketrel_detect_callback = std::make_unique<KetrelDetectCallback>();
  if (detector_wrapper_inst) {
    detector_wrapper_inst->SetKetrelDetectorMode(!runningWithRosetta());
    detector_wrapper_inst->Initialize(w, h, is_360, m_detect_model_type, m_detect_conf_ratio, 0);
    detector_wrapper_inst->SetFrameManager(m_frame_manager);
    detector_wrapper_inst->EnableReinforcementDetect(true);
    detector_wrapper_inst->SetDetectCallback(ketrel_detect_callback.get());
  }
  if (deps_.face_detector) deps_.face_detector->setSrcType(is_360);

  temp_track_rect.clear();
  if (m_tracker_correlation && m_tracker_correlation->Initialize(pw, ph, is_360, kTrackTypeCorrelation)) {
    m_tracker_correlation->SetFrameManager(m_frame_manager);
  }
  if (m_tracker_opticalflow && m_tracker_opticalflow->Initialize(pw, ph, is_360, kTrackTypeOpticalFlow)) {
    m_tracker_opticalflow->SetFrameManager(m_frame_manager);
  }
  m_enable_mirror = false;

  {
    std::lock_guard lock(rect_lock_);
    const float fw = static_cast<float>(w / 4);
    const float fh = 0.0625f * fw * 9.0f;
    m_focus_manual_rect = {static_cast<float>(w / 2) - fw * 0.5f, static_cast<float>(h / 2) - fh * 0.5f, fw, fh,
                           NewRegionId()};
    m_pip_manual_rect = m_focus_manual_rect;
    m_pip_manual_rect.id = NewRegionId();
    const int s = w / 30;
    const int b = w / 6;
    m_180_move_icon_rect = {static_cast<float>(w) - static_cast<float>(s) - 1.0f,
                            static_cast<float>(b + (h - b) / 2) - static_cast<float>(s) - 1.0f,
                            static_cast<float>(s), static_cast<float>(s), -1};
  }
  m_enable_auto_fit = true;
  m_is_voice = false;
  m_scale = m_scale_panorama = static_cast<float>(ow) / static_cast<float>(w);
  m_direction = 0.0f;
  m_focusmode_policy = 1;
  m_voice_angle_offset = 0;
  m_auto_fit_rect_width_pixels = 250;

  if (layout_wrapper_inst) {
    layout_wrapper_inst->Initialize(is_360, w, h, ow, oh, cw, ch, false);
    std::string logo, voice, pin, anchor, normal, track, speak;
    {
      std::lock_guard lock(icon_mutex_);
      logo = defaultLogoPath, voice = voiceIndicatorIconPath, pin = pinIconPath_, anchor = anchorPointSymbolPath;
      normal = normalTagPath, track = trackTagPath, speak = speakTagPath;
    }
    SystemLog("_defaultLogoPath:" + logo);
    layout_wrapper_inst->SetDefaultLogo(IconPath(logo).c_str());
    SystemLog("_voiceIndicatorIconPath:" + voice);
    layout_wrapper_inst->SetVoiceIndicatorIcon(IconPath(voice).c_str());
    SystemLog("_pinIconPath:" + pin);
    layout_wrapper_inst->SetPinIcon(IconPath(pin).c_str());
    SystemLog("_anchorPointSymbolPath:" + anchor);
    layout_wrapper_inst->SetAnchorPointSymbol(IconPath(anchor).c_str());
    layout_wrapper_inst->SetIgnoreIcon(IconPath(kIgnoreIcon).c_str());
    layout_wrapper_inst->SetNameTagBackground(IconPath(normal).c_str(), 0);
    layout_wrapper_inst->SetNameTagBackground(IconPath(track).c_str(), 1);
    layout_wrapper_inst->SetNameTagBackground(IconPath(speak).c_str(), 2);
  }
  drag_icon_target_size = w / 30;
  positions = 6;
  if (layout_wrapper_inst && !is_360 && m_enable_relayout) {
    layout_wrapper_inst->SetDisplayBannerDragIcon(IconPath(kViewMoveIcon).c_str(), drag_icon_target_size,
                                                  drag_icon_target_size, positions);
    int v = (h - w / 6) / 2;
    SetHeightOffsetFor180Video(v + (v & 1));
  }
  if (layout_wrapper_inst) layout_wrapper_inst->SetFocusModeROIExtendPixel(m_auto_fit_rect_width_pixels);
}

void IKetrelServiceManage::reset(double width, double height) {
  const int w = SaturatingInt(width);
  const int h = SaturatingInt(height);
  if (w < 2 || h < 2 || w > kMaxOutputWidth || h > kMaxOutputHeight || w % 2 != 0 || h % 2 != 0) {
    SystemLog(Format("reset refused: output size %d x %d is outside 2..%d x 2..%d or odd", w, h, kMaxOutputWidth,
                     kMaxOutputHeight));
    return;
  }
  m_reinit_width = w;
  m_reinit_height = h;
  reinit.store(true, std::memory_order_release);
}

void IKetrelServiceManage::releaseKetrelInst() {
  if (released_.exchange(true)) return;
  observers_->Clear();
  if (!processQueue) return ReleaseEngineObjects();
  // From an observer the frame still uses the engine objects: they go once it is done.
  if (processQueue->IsCurrent()) {
    processQueue->Post([this] { ReleaseEngineObjects(); });
  } else {
    processQueue->PostAndWait([this] { ReleaseEngineObjects(); });
  }
}

std::shared_ptr<RectManager> IKetrelServiceManage::Manager() const {
  std::lock_guard lock(manager_mutex_);
  return m_rect_manager_inst;
}

void IKetrelServiceManage::ReleaseEngineObjects() {
  // Waits for the caller-thread methods that are using an engine object.
  std::unique_lock engine_lock(engine_mutex_);
  KetrelObjectFactory& engine = *deps_.engine;
  if (detector_wrapper_inst) engine.Release(detector_wrapper_inst), detector_wrapper_inst = nullptr;
  if (m_tracker_correlation) engine.Release(m_tracker_correlation), m_tracker_correlation = nullptr;
  if (m_tracker_opticalflow) engine.Release(m_tracker_opticalflow), m_tracker_opticalflow = nullptr;
  if (recognizer_wapper_inst) {
    recognizer_wapper_inst->Stop();
    engine.Release(recognizer_wapper_inst);
    recognizer_wapper_inst = nullptr;
  }
  {
    // The fixed-rectangle methods use the layout on the caller's thread under this lock.
    std::lock_guard lock(rect_lock_);
    if (layout_wrapper_inst) engine.Release(layout_wrapper_inst), layout_wrapper_inst = nullptr;
  }
  if (layout_setting_wrapper_inst) engine.Release(layout_setting_wrapper_inst), layout_setting_wrapper_inst = nullptr;
  {
    std::lock_guard lock(manager_mutex_);
    m_rect_manager_inst.reset();
  }
  // Last: every user of the pool is gone now.
  if (m_frame_manager) engine.Release(m_frame_manager), m_frame_manager = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Frames

template <typename F>
void IKetrelServiceManage::TimeStage(const char* stage, F&& step) {
  if (!deps_.stage_time) return step();
  const auto start = std::chrono::steady_clock::now();
  step();
  deps_.stage_time(stage, std::chrono::steady_clock::now() - start);
}

void IKetrelServiceManage::imageProcessWithPixelBuffer(const ServicePixelBuffer& frame, Callback complete) {
  MainQueue* main = deps_.main_queue;
  auto refuse = [&](const std::string& why) {
    SystemLog("imageProcessWithPixelBuffer refused: " + why);
    if (complete && main) main->Post(std::move(complete));
  };
  if (released_.load() || !processQueue || m_video_width <= 0) return refuse("the service is not set up");
  if (!frame.IsCompleteNV12() || frame.width != m_video_width || frame.height != m_video_height) {
    return refuse(Format("frame %d x %d is not complete NV12 of the source size %d x %d", frame.width, frame.height,
                         m_video_width.load(), m_video_height.load()));
  }
  if (frame_in_flight_.exchange(true, std::memory_order_acq_rel)) {
    return refuse("the previous frame is still in flight");
  }
  const FrameIntake intake = IntakeFrame(frame);
  const bool posted = processQueue->Post([this, intake, complete = std::move(complete)]() mutable {
    processQueuedFrame(std::move(complete), intake);
  });
  if (!posted) frame_in_flight_ = false;
}

namespace {

// The frame's first byte when it already is one packed NV12 block (rows of exactly its width,
// the UV plane right behind the Y plane), as the pool reads it; else null.
const std::uint8_t* PackedNV12Block(const ServicePixelBuffer& frame) {
  const auto w = static_cast<std::size_t>(frame.width);
  const auto h = static_cast<std::size_t>(frame.height);
  if (frame.y_stride != w || frame.uv_stride != w || frame.uv.data() != frame.y.data() + w * h) return nullptr;
  return frame.y.data();
}

}  // namespace

IKetrelServiceManage::FrameIntake IKetrelServiceManage::IntakeFrame(const ServicePixelBuffer& frame) {
  // The pool's own copy and scale is the copy on the caller's thread: a packed frame goes into
  // the pool directly, so no whole-frame copy precedes it. Release frees the pool under the
  // exclusive engine lock, and one frame in flight keeps AddFrame on one thread at a time.
  FrameIntake intake;
  std::shared_lock engine(engine_mutex_);
  const std::shared_ptr<RectManager> manager = Manager();
  if (released_.load() || !manager || !m_frame_manager) return intake;
  intake.detect = DecideDetect(manager.get(), intake.timed);
  intake.track = manager->HasRectTracked();
  const std::uint8_t* nv12 = PackedNV12Block(frame);
  // The translated run's face detector reads the copy buffer after this call has returned.
  if (nv12 == nullptr || runningWithRosetta()) {
    TimeStage("copy", [&] { YUVBufferCopyWithPixelBuffer(frame); });
    nv12 = detectBuffer.data();
  }
  TimeStage("pool", [&] {
    // The detector needs the gray plane of a detection frame too, tracked regions or not.
    intake.id = m_frame_manager->AddFrame(nv12, m_video_width, m_video_height, intake.detect,
                                          intake.track || intake.detect);
    m_frame_manager->ObtainFrame(intake.id);
  });
  intake.ready = true;
  return intake;
}

void IKetrelServiceManage::YUVBufferCopyWithPixelBuffer(const ServicePixelBuffer& frame) {
  const auto w = static_cast<std::size_t>(frame.width);
  const auto h = static_cast<std::size_t>(frame.height);
  if (detectBuffer.size() != w * h * 3 / 2) detectBuffer.assign(w * h * 3 / 2, 0);
  std::uint8_t* y = detectBuffer.data();
  std::uint8_t* uv = y + w * h;
  for (std::size_t row = 0; row < h; ++row) std::memcpy(y + row * w, frame.y.data() + row * frame.y_stride, w);
  for (std::size_t row = 0; row < h / 2; ++row) std::memcpy(uv + row * w, frame.uv.data() + row * frame.uv_stride, w);
}

void IKetrelServiceManage::processQueuedFrame(Callback complete, FrameIntake intake) {
  if (intake.ready && !released_.load() && m_rect_manager_inst && m_frame_manager) {
    const int id = intake.id;
    TimeStage("detect", [&] { detectFrame(intake.detect, id, intake.timed); });
    TimeStage("track", [&] { trackFrame(intake.track, id); });
    TimeStage("layout", [&] { drawLayout(); });
    m_frame_manager->ReleaseFrame(id);
  }
  frame_in_flight_.store(false, std::memory_order_release);
  if (complete && deps_.main_queue) deps_.main_queue->Post(std::move(complete));
}

bool IKetrelServiceManage::do_detect() {
  bool timed = false;
  return DecideDetect(Manager().get(), timed);
}

bool IKetrelServiceManage::DecideDetect(RectManager* manager, bool& timed) {
  timed = false;
  const int64_t now = deps_.clock->Now().count();
  const int64_t elapsed_ms = (now - m_auto_detect_interval_.load()) / 1000;
  if (m_one_click_detect.load()) {
    m_force_do_detect = false;
    return true;
  }
  if (m_force_do_detect.exchange(false)) return true;
  if (!m_enable_auto_detect.load() && !(manager && manager->HasDetectRectTracked())) return false;
  if (elapsed_ms < m_detect_interval_ms.load()) return false;
  // The timer restarts when the detector takes a frame (detectFrame), not here: a request the
  // busy detector skips stays due, and the interval counts from the detection that ran.
  timed = true;
  return true;
}

IKetrelServiceManage::DetectionCounts IKetrelServiceManage::detectionCounts() const {
  return {detections_requested_.load(), detections_run_.load(), detections_skipped_.load()};
}

int IKetrelServiceManage::NewRegionId() {
  RectManager* manager = m_rect_manager_inst.get();
  const int focus = m_focus_manual_rect.id;
  const int pip = m_pip_manual_rect.id;
  return deps_.ids->Next([&](int id) { return (manager && manager->IsIdInUse(id)) || id == focus || id == pip; });
}

void IKetrelServiceManage::detectFrame(bool do_detect, int frame_id, bool timed) {
  if (!detector_wrapper_inst) return;
  if (do_detect) {
    if (runningWithRosetta()) {
      deps_.face_detector->detect(Nv12Frame::Packed(detectBuffer.data(), m_video_width, m_video_height));
    }
    ++detections_requested_;
    if (detector_wrapper_inst->Detect(frame_id, true)) {
      ++detections_run_;
      m_auto_detect_interval_ = deps_.clock->Now().count();
      if (auto callback = observers_->Get(&Observers::detect)) callback();
      if (m_one_click_detect.load()) {
        if (auto callback = observers_->Get(&Observers::detect_once)) callback();
        m_one_click_detect = false;
      }
      ++img_id;
      Console("[ketrel] detector add frame");
    } else {
      // The previous detection is still running (or the pool lost the frame): the request stays
      // pending and the next frame asks again; a one-click request is kept, a forced one renewed.
      ++detections_skipped_;
      if (!timed && !m_one_click_detect.load()) m_force_do_detect = true;
      Console(Format("[ketrel] detection skipped on frame %d, asked again on the next frame", frame_id));
    }
  } else {
    detector_wrapper_inst->Detect(frame_id, false);
  }

  if (runningWithRosetta()) {
    std::vector<DetectorRect> faces;
    if (deps_.face_detector->TakeResult(faces)) {
      std::vector<rect> rects(faces.size());
      for (std::size_t i = 0; i < faces.size(); ++i) {
        rects[i] = {static_cast<float>(faces[i].x), static_cast<float>(faces[i].y),
                    static_cast<float>(faces[i].width), static_cast<float>(faces[i].height), -1};
      }
      detector_wrapper_inst->SetDetectRects(rects.data(), static_cast<int>(rects.size()));
    }
  }

  int n = 0;
  const int r = detector_wrapper_inst->GetDetectRectsCount(&n);
  n = std::max(n, 0);
  raw_.assign(static_cast<std::size_t>(n), rect{});
  refined_.assign(static_cast<std::size_t>(n), rect{});
  detector_wrapper_inst->GetDetectRects(raw_.data(), refined_.data(), n);
  if (r <= 0) return;
  rects_updated = true;
  rects_merged_ = false;
  for (int i = 0; i < n; ++i) {
    const int id = NewRegionId();
    raw_[static_cast<std::size_t>(i)].id = id;
    refined_[static_cast<std::size_t>(i)].id = id;
  }
  orig_detect_rect = raw_;
  adjust_detect_rects = refined_;
  if (m_enable_auto_detect.load()) {
    m_rect_manager_inst->SetDetectedRects(adjust_detect_rects);
    rects_merged_ = true;
  } else if (m_rect_manager_inst->HasDetectRectTracked()) {
    m_rect_manager_inst->SetDetectedRects_replace_tracking(adjust_detect_rects);
    rects_merged_ = true;
  }
}

void IKetrelServiceManage::trackFrame(bool do_track, int frame_id) {
  RectManager* manager = m_rect_manager_inst.get();
  if (!manager) return;
  const bool changed = manager->ValidateTrackedRect();
  if (do_track) {
    if (m_tracker_correlation) m_tracker_correlation->Track(frame_id);
    if (m_tracker_opticalflow) m_tracker_opticalflow->Track(frame_id);
  }
  if (changed || rects_updated) {
    if (rects_updated) {
      // One merge per result: the detection step may have merged it already. Detections are
      // in source pixels, like the manager's regions.
      if (!rects_merged_) manager->SetDetectedRects(adjust_detect_rects);
      rects_updated = false;
    }
    temp_track_rect = resize_to_process(manager->GetTrackedDetectRects());
    if (m_tracker_correlation) {
      m_tracker_correlation->SetTrackRects(temp_track_rect.data(), static_cast<int>(temp_track_rect.size()));
    }
    temp_track_rect = resize_to_process(manager->GetTrackedManualRects());
    if (m_tracker_opticalflow) {
      m_tracker_opticalflow->SetTrackRects(temp_track_rect.data(), static_cast<int>(temp_track_rect.size()));
    }
    return;
  }
  TrackerResultsToManager(m_tracker_correlation);
  TrackerResultsToManager(m_tracker_opticalflow);
}

void IKetrelServiceManage::TrackerResultsToManager(IKETREL_TRACKER* tracker) {
  if (!tracker) return;
  int n = 0;
  tracker->GetTrackRectsCount(&n);
  if (n < 0) return;
  temp_track_rect.assign(static_cast<std::size_t>(n), rect{});
  tracker->GetTrackRects(temp_track_rect.data(), n);
  m_rect_manager_inst->SetTrackedRects(resize_to_rectmanager(temp_track_rect));
}

std::vector<rect> IKetrelServiceManage::resize_to_rectmanager(std::vector<rect> rects) const {
  if (m_process_scale == 1.0f) return rects;
  for (rect& r : rects) {
    Console(Format("[ketrel]1 rect(%f, %f, %f, %f)", r.x, r.y, r.width, r.height));
    r.x *= m_process_scale, r.y *= m_process_scale, r.width *= m_process_scale, r.height *= m_process_scale;
    Console(Format("[ketrel]1 rect(%f, %f, %f, %f)", r.x, r.y, r.width, r.height));
  }
  return rects;
}

std::vector<rect> IKetrelServiceManage::resize_to_process(std::vector<rect> rects) const {
  if (m_process_scale == 1.0f) return rects;
  const float inverse = 1.0f / m_process_scale;
  for (rect& r : rects) {
    Console(Format("[ketrel]3 rect(%f, %f, %f, %f)", r.x, r.y, r.width, r.height));
    r.x *= inverse, r.y *= inverse, r.width *= inverse, r.height *= inverse;
    Console(Format("[ketrel]4 rect(%f, %f, %f, %f)", r.x, r.y, r.width, r.height));
  }
  return rects;
}

// ---------------------------------------------------------------------------------------------
// Layout step

void IKetrelServiceManage::ApplyPendingReinit() {
  if (!reinit.load(std::memory_order_acquire)) return;
  const int w = m_reinit_width.load();
  const int h = m_reinit_height.load();
  if ((w != m_relayout_width || h != m_relayout_height) && w != 0 && h != 0) {
    Console(Format("Size changed, re-init layout handler and render (%d, %d) -> (%d, %d).", m_relayout_width,
                   m_relayout_height, w, h));
    m_relayout_width = w;
    m_relayout_height = h;
    m_scale_panorama = static_cast<float>(w) / static_cast<float>(m_video_width);
    // One rule for every output size in force, as setup uses it.
    m_enable_relayout = Is16By9(w, h);
    if (layout_wrapper_inst) {
      layout_wrapper_inst->ReInitialize(m_is_360_fov != 0, m_video_width, m_video_height, w, h, m_sub_video_width,
                                        m_sub_video_height, false);
      std::string logo, voice, pin;
      {
        std::lock_guard lock(icon_mutex_);
        logo = defaultLogoPath, voice = voiceIndicatorIconPath, pin = pinIconPath_;
      }
      layout_wrapper_inst->SetDefaultLogo(IconPath(logo).c_str());
      layout_wrapper_inst->SetVoiceIndicatorIcon(IconPath(voice).c_str());
      layout_wrapper_inst->SetPinIcon(IconPath(pin).c_str());
      if (m_is_360_fov == 0 && m_enable_relayout) {
        layout_wrapper_inst->SetDisplayBannerDragIcon(IconPath(kViewMoveIcon).c_str(), drag_icon_target_size,
                                                      drag_icon_target_size, positions);
        std::lock_guard lock(rect_lock_);
        rect icon;
        if (layout_wrapper_inst->GetDisplayBannerDragIconRect(&icon, 4) && m_editview_scale_panorama != 0.0f) {
          const float inverse = 1.0f / m_editview_scale_panorama;
          m_180_move_icon_rect = {icon.x * inverse, icon.y * inverse, icon.width * inverse, icon.height * inverse,
                                  icon.id};
        }
      }
    }
    relayout_buffer_size = static_cast<unsigned>(static_cast<uint64_t>(w) * h * 3 / 2);
  }
  reinit = false;
}

void IKetrelServiceManage::SendNameTags(IKETREL_LAYOUT& layout) {
  // The layout keeps each region's tag until told otherwise, so an unchanged person is not
  // sent again: re-sending every tag every frame cost a third of the layout step.
  const auto text = [](const char (&field)[kKetrelTextSize], std::string_view fallback) {
    const std::string_view value(field, strnlen(field, kKetrelTextSize));
    return value.empty() ? fallback : value;
  };
  // A region may be listed more than once; the layout keeps the last of them, so that one is
  // what is compared and sent.
  tag_ids_seen_.clear();
  for (auto entry = tags.rbegin(); entry != tags.rend(); ++entry) {
    const int region_id = entry->first;
    if (std::find(tag_ids_seen_.begin(), tag_ids_seen_.end(), region_id) != tag_ids_seen_.end()) continue;
    tag_ids_seen_.push_back(region_id);
    const PersonInfo& person = entry->second;
    const std::array<std::string_view, 3> tag{text(person.name, ""), text(person.company, "Company"),
                                              text(person.title, "Title")};
    auto [sent, added] = sent_tags_.try_emplace(region_id);
    std::array<std::string, 3>& last = sent->second;
    if (!added && last[0] == tag[0] && last[1] == tag[1] && last[2] == tag[2]) continue;
    for (std::size_t i = 0; i < tag.size(); ++i) last[i].assign(tag[i]);
    layout.SetNameTag(region_id, last[0].c_str(), last[1].c_str(), last[2].c_str());
  }
}

void IKetrelServiceManage::drawLayout() {
  RectManager* manager = m_rect_manager_inst.get();
  IKETREL_LAYOUT* layout = layout_wrapper_inst;
  if (!manager || !layout) return;
  const int mode = layout->GetDisplayMode();
  const bool focus_manual = mode == 1 && m_focusmode_policy.load() == 1;
  untracked_.clear();
  tracked_.clear();
  if (focus_manual) {
    std::lock_guard lock(rect_lock_);
    layout->SetFixedRect(1, m_focus_manual_rect);
  } else {
    if (mode == 7) {
      std::lock_guard lock(rect_lock_);
      layout->SetFixedRect(7, m_pip_manual_rect);
    }
    manager->GetUntrackedRects(untracked_);
    manager->GetTrackedDisplayRects(tracked_);
  }
  manager->GetIgnoreAreas(obstacles_);
  ApplyPendingReinit();

  std::shared_ptr<LayoutResult> result = layout_results_->Take();
  manager->GetPinnedIds(pins_);
  rect rubber_band;
  if (manager->GetTempRect(rubber_band)) {
    if (manager->IsIgnoreAreaEditing()) {
      obstacles_.push_back(rubber_band);
    } else if (!(layout->GetDisplayMode() == 1 && m_focusmode_policy.load() == 1)) {
      untracked_.push_back(rubber_band);
    }
  }
  layout->SetRects(tracked_.data(), static_cast<int>(tracked_.size()), untracked_.data(),
                   static_cast<int>(untracked_.size()));
  layout->SetObstacleRects(obstacles_.data(), static_cast<int>(obstacles_.size()));
  layout->SetPinIds(static_cast<int>(pins_.size()), pins_.data());
  layout->SetBasePositionSrcXOffset(offset_.load());
  // This frame's list alone, in the memory of the last one.
  manager->CopyAllTagPairs(tags);
  SendNameTags(*layout);
  bool has = false;
  int mid = -1;
  manager->GetLatestManulRectId(has, mid);
  if (has) layout->SetManualRect(mid);
  int tid = -1;
  layout->SetDraggingRect(manager->GetTransformRectId(tid) ? tid : -1);

  if (m_enable_relayout.load()) {
    if (enable_beamforming.load()) {
      const float a = m_direction.load();
      if (a > 360.0f) Console(Format("[ketrel] AddVOADirection receives invalid angle = %f.", a));
      int angle = static_cast<int>((static_cast<int64_t>(SaturatingInt(a)) + m_voice_angle_offset.load()) % 360);
      // Both sides, so the engine always gets (-180, 180].
      if (angle > 180) angle -= 360;
      if (angle <= -180) angle += 360;
      layout->SetVADAndDOA(m_is_voice.load(), angle);
    }
    DoBufferLayout_ROIPairs();
    for (int type = 1; type <= 3; ++type) {
      int count = -11;
      GetROIPairCount(type, &count);
      if (count > 0 && FetchROIPairs(type, count)) {
        const auto list = static_cast<LayoutResult::List>(LayoutResult::kMain1 + type - 1);
        for (const roi_pair& pair : pairs_) result->Add(list, pair, tags);
      }
    }
  }
  if (draw_sub_video.load()) {
    SetSrcToSubwindow_ROIPairs(m_video_width, m_video_height, m_sub_video_width, m_sub_video_height);
    for (int type : {1, 3}) {
      int count = -11;
      GetSubwindowROIPairCount(type, &count);
      if (count > 0 && FetchSubwindowROIPairs(type, count)) {
        const LayoutResult::List list = type == 1 ? LayoutResult::kSmall1 : LayoutResult::kSmall3;
        for (const roi_pair& pair : pairs_) result->Add(list, pair, tags);
      }
    }
  }
  if (!deps_.main_queue) return;
  deps_.main_queue->Post([observers = observers_, results = layout_results_, result = std::move(result)]() mutable {
    if (auto callback = observers->Get(&Observers::layout)) (*callback)(*result);
    results->Give(std::move(result));
  });
}

void IKetrelServiceManage::ConvertPairs(const std::vector<roi_pair>& pairs, LayoutArrays& output,
                                        bool main_picture) const {
  for (const roi_pair& pair : pairs) output.push_back(roi_conversion::Convert(pair, main_picture, tags).dictionary());
}

void IKetrelServiceManage::DoBufferLayout_ROIPairs() {
  std::shared_lock engine(engine_mutex_);
  if (layout_wrapper_inst) layout_wrapper_inst->DoBufferLayout_ROIPairs();
}

void IKetrelServiceManage::SetSrcToSubwindow_ROIPairs(int src_w, int src_h, int subwindow_w, int subwindow_h) {
  std::shared_lock engine(engine_mutex_);
  if (layout_wrapper_inst) layout_wrapper_inst->SetSrcToSubwindow_ROIPairs(src_w, src_h, subwindow_w, subwindow_h);
}

bool IKetrelServiceManage::GetROIPairCount(int64_t type, int* size) {
  std::shared_lock engine(engine_mutex_);
  if (!layout_wrapper_inst || type < 1 || type > 3 || !size) return false;
  return layout_wrapper_inst->GetROIPairCount(static_cast<Ketrel_ROIPairType>(type), size);
}

bool IKetrelServiceManage::GetROIPairs(int64_t type, int size, LayoutArrays& output) {
  if (!FetchROIPairs(type, size)) return false;
  ConvertPairs(pairs_, output, true);
  return true;
}

bool IKetrelServiceManage::FetchROIPairs(int64_t type, int size) {
  std::shared_lock engine(engine_mutex_);
  if (!layout_wrapper_inst || type < 1 || type > 3 || size < 0) return false;
  pairs_.assign(static_cast<std::size_t>(size), roi_pair{});
  return layout_wrapper_inst->GetROIPairs(static_cast<Ketrel_ROIPairType>(type), size, pairs_.data());
}

bool IKetrelServiceManage::GetSubwindowROIPairCount(int64_t type, int* size) {
  std::shared_lock engine(engine_mutex_);
  if (!layout_wrapper_inst || (type != 1 && type != 3) || !size) return false;
  return layout_wrapper_inst->GetSubwindowROIPairCount(static_cast<Ketrel_ROIPairType>(type), size);
}

bool IKetrelServiceManage::GetSubwindowROIPairs(int64_t type, int size, LayoutArrays& output) {
  if (!FetchSubwindowROIPairs(type, size)) return false;
  ConvertPairs(pairs_, output, false);
  return true;
}

bool IKetrelServiceManage::FetchSubwindowROIPairs(int64_t type, int size) {
  std::shared_lock engine(engine_mutex_);
  if (!layout_wrapper_inst || type < 1 || type > 3 || size < 0) return false;
  pairs_.assign(static_cast<std::size_t>(size), roi_pair{});
  return layout_wrapper_inst->GetSubwindowROIPairs(static_cast<Ketrel_ROIPairType>(type), size, pairs_.data());
}

// ---------------------------------------------------------------------------------------------
// Observers, direction and offset

void IKetrelServiceManage::addDetectObservable(Callback callback) { observers_->Set(&Observers::detect, std::move(callback)); }
void IKetrelServiceManage::addDetectOnceObservable(Callback callback) {
  observers_->Set(&Observers::detect_once, std::move(callback));
}
void IKetrelServiceManage::addLayoutObservable(LayoutCallback callback) {
  observers_->Set(&Observers::layout,
                  callback ? std::make_shared<const LayoutCallback>(std::move(callback)) : nullptr);
}
void IKetrelServiceManage::addRecognizeObservable(Callback callback) {
  observers_->Set(&Observers::recognize, std::move(callback));
}

void IKetrelServiceManage::setAngle(int angle, int enable) {
  m_direction = static_cast<float>(angle);
  m_is_voice = enable == 1;
}

void IKetrelServiceManage::setContentOffset(int d) {
  if (m_is_360_fov != 0 && m_video_width > 0) {
    int64_t value = (static_cast<int64_t>(d) + datumPoint.load()) % m_video_width;
    if (value < 0) value += m_video_width;
    offset_ = static_cast<int>(value);
  }
  if (auto manager = Manager()) manager->SetBasePositionOffset(offset_.load());
}

void IKetrelServiceManage::setDatumPoint() { datumPoint = offset_.load(); }

// ---------------------------------------------------------------------------------------------
// Region editing

void IKetrelServiceManage::SetTempRect(int start_x, int start_y, int end_x, int end_y) {
  if (auto manager = Manager()) manager->SetTempRect(roi_conversion::CornersToRect(start_x, start_y, end_x, end_y, 0));
}
void IKetrelServiceManage::AddNewRect(int start_x, int start_y, int end_x, int end_y) {
  if (auto manager = Manager()) manager->AddManualRect(roi_conversion::CornersToRect(start_x, start_y, end_x, end_y, 0));
}
void IKetrelServiceManage::CancelTempRect() {
  if (auto manager = Manager()) manager->CancelTempRect();
}
bool IKetrelServiceManage::FindRect(int x, int y, bool* is_track, bool* is_detect, int* idx) {
  auto manager = Manager();
  if (!manager || !is_track || !is_detect || !idx) return false;
  return manager->FindRect(x, y, *is_track, *is_detect, *idx);
}
void IKetrelServiceManage::RemoveRect(bool flag, int idx) {
  if (auto manager = Manager()) manager->RemoveRect(flag, idx);
}
void IKetrelServiceManage::ChangeRectTracked(bool flag, int idx) {
  if (auto manager = Manager()) manager->ChangeRectTracked(flag, idx);
}
void IKetrelServiceManage::ClearAllRect() {
  if (auto manager = Manager()) manager->ClearAllRects();
}
void IKetrelServiceManage::TrackAllRects() {
  if (auto manager = Manager()) manager->TrackAllRects();
}
void IKetrelServiceManage::UntrackAllRects() {
  if (auto manager = Manager()) manager->UntrackAllRects();
}
void IKetrelServiceManage::PinRect(int idx) {
  if (auto manager = Manager()) manager->PinRect(idx);
}
bool IKetrelServiceManage::IsRectPinned(int idx) {
  auto manager = Manager();
  return manager && manager->IsRectPinned(idx);
}
bool IKetrelServiceManage::StartTransformRect(int /*unused*/, int idx) {
  auto manager = Manager();
  return manager && manager->StartTransformRect(idx);
}
void IKetrelServiceManage::EndTransformRect() {
  if (auto manager = Manager()) manager->EndTransformRect();
}
void IKetrelServiceManage::GetTransformingRect(int* x, int* y, int* width, int* height) {
  auto manager = Manager();
  if (manager && x && y && width && height) manager->GetTransformingRect(*x, *y, *width, *height);
}
void IKetrelServiceManage::SetTransformingRect(int x, int y, int width, int height) {
  if (auto manager = Manager()) manager->SetTransformingRect(x, y, width, height);
}
void IKetrelServiceManage::EnableAutoDetectTracking() {
  if (auto manager = Manager()) manager->EnableAutoDetectTracking();
}
void IKetrelServiceManage::DisableAutoDetectTracking() {
  if (auto manager = Manager()) manager->DisableAutoDetectTracking();
}
void IKetrelServiceManage::ClearPrevDetectResults() {
  if (auto manager = Manager()) manager->ClearPrevDetectResults();
}

void IKetrelServiceManage::SetFocusModeManualRect(int x, int y, int width, int height) {
  std::lock_guard lock(rect_lock_);
  if (!layout_wrapper_inst) return;
  const int mode = layout_wrapper_inst->GetDisplayMode();
  if (mode != 1 && mode != 7) return;
  rect& target = mode == 1 ? m_focus_manual_rect : m_pip_manual_rect;
  const int64_t vw = m_video_width;
  const int64_t vh = m_video_height;
  int64_t w = width;
  int64_t h = height;
  int64_t rx = m_enable_mirror.load() ? vw - (static_cast<int64_t>(x) + w) : x;
  if (rx >= vw) {
    rx = vw - w;
  } else {
    rx = std::max<int64_t>(rx, 0);
  }
  int64_t ry = y;
  int64_t min_side = std::max<int64_t>(height, 0);
  if (min_side >= vw) min_side = 320;
  if (min_side % 2 != 0) ++min_side;
  const int64_t min_w = min_side;
  const int64_t min_h = min_side;
  if (min_h > h) {
    ry = (h / 2 + ry) - min_h / 2;
    h = min_h;
  }
  if (ry < 0) ry = 0;
  if (ry + h > vh) ry -= (ry + h) - vh;
  if (min_w > w) {
    rx = (w / 2 + rx) - min_w / 2;
    w = min_w;
  }
  if (w > vw) w = vw;
  if (rx < 0) rx = 0;
  if (rx + w > vw) rx -= (rx + w) - vw;
  target.x = static_cast<float>(rx);
  target.y = static_cast<float>(ry);
  target.width = static_cast<float>(w);
  target.height = static_cast<float>(h);
}

void IKetrelServiceManage::GetFocusModeManualRect(int* x, int* y, int* width, int* height) {
  std::lock_guard lock(rect_lock_);
  if (!layout_wrapper_inst || !x || !y || !width || !height) return;
  const int mode = layout_wrapper_inst->GetDisplayMode();
  if (mode != 1 && mode != 7) return;
  const rect& source = mode == 1 ? m_focus_manual_rect : m_pip_manual_rect;
  *width = SaturatingInt(source.width);
  *height = SaturatingInt(source.height);
  *y = SaturatingInt(source.y);
  int64_t rx = SaturatingInt(source.x);
  if (m_enable_mirror.load()) rx = static_cast<int64_t>(m_video_width) - rx - *width;
  if (rx >= m_video_width) rx = static_cast<int64_t>(m_video_width) - *width;
  if (rx < 0) rx = 0;
  *x = static_cast<int>(rx);
}

void IKetrelServiceManage::SetManualFocusRectInitPlace(int x, int y, int width, int height) {
  std::lock_guard lock(rect_lock_);
  m_focus_manual_rect.x = static_cast<float>(x), m_focus_manual_rect.y = static_cast<float>(y);
  m_focus_manual_rect.width = static_cast<float>(width), m_focus_manual_rect.height = static_cast<float>(height);
}

void IKetrelServiceManage::SetPresentRectInitPlace(int x, int y, int width, int height) {
  std::lock_guard lock(rect_lock_);
  m_pip_manual_rect.x = static_cast<float>(x), m_pip_manual_rect.y = static_cast<float>(y);
  m_pip_manual_rect.width = static_cast<float>(width), m_pip_manual_rect.height = static_cast<float>(height);
}

void IKetrelServiceManage::GetViewMoveIconRect(int* x, int* y, int* width, int* height) {
  if (!x || !y || !width || !height) return;
  std::lock_guard lock(rect_lock_);
  *x = SaturatingInt(m_180_move_icon_rect.x);
  *y = SaturatingInt(m_180_move_icon_rect.y);
  *width = SaturatingInt(m_180_move_icon_rect.width);
  *height = SaturatingInt(m_180_move_icon_rect.height);
}

void IKetrelServiceManage::SetHeightOffsetFor180Video(int offset) {
  std::lock_guard lock(rect_lock_);
  if (m_is_360_fov != 0 || !layout_wrapper_inst) return;
  layout_wrapper_inst->SetDisplayBannerOffset(offset);
  rect icon;
  const float scale = m_editview_scale_panorama.load();
  if (!layout_wrapper_inst->GetDisplayBannerDragIconRect(&icon, 4) || scale == 0.0f) return;
  m_180_move_icon_rect = {icon.x / scale, icon.y / scale, icon.width / scale, icon.height / scale, icon.id};
}

// ---------------------------------------------------------------------------------------------
// Tuning

void IKetrelServiceManage::SetMaxGridCount(int count) {
  std::shared_lock engine(engine_mutex_);
  if (layout_wrapper_inst) layout_wrapper_inst->SetGridModeGridMaximum(count);
}
void IKetrelServiceManage::SetGridComposeModeMaxCount(int count) {
  std::shared_lock engine(engine_mutex_);
  if (layout_wrapper_inst) layout_wrapper_inst->SetComposeModeGridMaximum(count);
}
void IKetrelServiceManage::SpeakerModeTransitionAlways(bool enable) {
  std::shared_lock engine(engine_mutex_);
  if (layout_setting_wrapper_inst) layout_setting_wrapper_inst->AlwaysApplyTransitionAnimationForSpeakerMode(enable);
}
void IKetrelServiceManage::SetMinSrcHeightScale(float scale) {
  std::shared_lock engine(engine_mutex_);
  if (layout_setting_wrapper_inst) layout_setting_wrapper_inst->SetMinSrcHeightScale(scale);
}
void IKetrelServiceManage::EnableNameTag(bool enable) {
  std::shared_lock engine(engine_mutex_);
  if (layout_setting_wrapper_inst) layout_setting_wrapper_inst->EnableNameTag(enable);
}
void IKetrelServiceManage::SetVideoPanWeight(float weight) {
  std::shared_lock engine(engine_mutex_);
  if (layout_setting_wrapper_inst) layout_setting_wrapper_inst->SetAnimationUpdateWeight(weight);
}
void IKetrelServiceManage::SetTransitionFrameCount(int frames) {
  std::shared_lock engine(engine_mutex_);
  if (layout_setting_wrapper_inst) layout_setting_wrapper_inst->SetTransitionAnimationFrameNumber(frames);
}
void IKetrelServiceManage::EnableROIAutoMerge(bool enable) {
  std::shared_lock engine(engine_mutex_);
  if (layout_wrapper_inst) layout_wrapper_inst->EnableGridModeMerge(enable);
}
void IKetrelServiceManage::SetStableROITolerance(int minimum, int maximum) {
  std::shared_lock engine(engine_mutex_);
  if (layout_setting_wrapper_inst) layout_setting_wrapper_inst->SetStableROITolerance(minimum, maximum);
}
void IKetrelServiceManage::SetFocusModeROIExtendPixel(int pixels) {
  std::shared_lock engine(engine_mutex_);
  if (layout_wrapper_inst) layout_wrapper_inst->SetFocusModeROIExtendPixel(static_cast<unsigned>(pixels));
}
void IKetrelServiceManage::SetPIPEnlargeScaleLimit(float limit) {
  std::shared_lock engine(engine_mutex_);
  if (layout_setting_wrapper_inst) layout_setting_wrapper_inst->SetEnlargeScaleLimit(limit);
}
void IKetrelServiceManage::EnableShowScaleFactor(bool enable) {
  std::shared_lock engine(engine_mutex_);
  if (layout_setting_wrapper_inst) layout_setting_wrapper_inst->EnableShowScaleFactor(enable);
}
void IKetrelServiceManage::SetPIPSmallWindowSize(int64_t size) {
  std::shared_lock engine(engine_mutex_);
  if (layout_wrapper_inst && size >= 1 && size <= 3) layout_wrapper_inst->SetPIPSmallWindowSize(static_cast<int>(size));
}

unsigned IKetrelServiceManage::FlagMask() const {
  unsigned mask = 0xFFFFFFFFu;
  if (!m_draw_normal_rect.load()) mask &= ~(1u << 0);
  if (!m_draw_tracking_rect.load()) mask &= ~(1u << 1);
  if (!m_draw_ignore_rect.load()) mask &= ~(1u << 13);
  return mask;
}

void IKetrelServiceManage::DrawNormalRect(bool draw) {
  std::shared_lock engine(engine_mutex_);
  m_draw_normal_rect = draw;
  if (layout_wrapper_inst) layout_wrapper_inst->SetSubwindowRectVisible(FlagMask());
}
void IKetrelServiceManage::DrawTrackingRect(bool draw) {
  std::shared_lock engine(engine_mutex_);
  m_draw_tracking_rect = draw;
  if (layout_wrapper_inst) layout_wrapper_inst->SetSubwindowRectVisible(FlagMask());
}
void IKetrelServiceManage::DrawIgnoreRect(bool draw) {
  std::shared_lock engine(engine_mutex_);
  m_draw_ignore_rect = draw;
  if (layout_wrapper_inst) layout_wrapper_inst->SetSubwindowRectVisible(FlagMask());
}
void IKetrelServiceManage::EnableEditWindowIgnoreIcon(bool enable) {
  std::shared_lock engine(engine_mutex_);
  if (layout_wrapper_inst) layout_wrapper_inst->SetSubwindowIconVisible(0xFFFFFFFEu | (enable ? 1u : 0u));
}
void IKetrelServiceManage::setEnableDrawRect(bool enable) {
  std::shared_lock engine(engine_mutex_);
  m_enable_sub_window_draw_rect = enable;
  if (layout_wrapper_inst) layout_wrapper_inst->EnableSubwindowRectDisplay(true);
}
void IKetrelServiceManage::SetFaceEnlargeRatio(double ratio) {
  if (auto manager = Manager()) manager->SetFaceEnlargeRatio(ratio);
}
void IKetrelServiceManage::SetDetectResultOverlappingThreshold(float threshold) {
  if (auto manager = Manager()) manager->SetDetectResultOverlappingThreshold(threshold);
}
void IKetrelServiceManage::SetDetectResultUpdateRatio(float ratio) {
  if (auto manager = Manager()) manager->SetDetectResultUpdateRatio(ratio);
}
void IKetrelServiceManage::SetDetectRectDirtyThreshold(int threshold) {
  if (auto manager = Manager()) manager->SetDetectRectDirtyThreshold(threshold);
}
void IKetrelServiceManage::SetMaxDetectRectSideLength(int length) {
  if (auto manager = Manager()) manager->SetMaxDetectRectSideLength(length);
}
void IKetrelServiceManage::SetMinRectSideLength(int length) {
  std::shared_lock engine(engine_mutex_);
  m_min_side_length = length;
  if (auto manager = Manager()) manager->SetMinRectSideLength(length);
  if (detector_wrapper_inst) detector_wrapper_inst->SetMinRectSideLength(length);
}
void IKetrelServiceManage::SetDetectModelType(int type) {
  Console(Format("[backdoor] SetDetectModelType %d", type));
  if (type >= 0 && type <= 2) m_detect_model_type = type;
}
void IKetrelServiceManage::SetTrackerType(int64_t type) { m_tracker_type = (type >= 0 && type <= 2) ? static_cast<int>(type) : 1; }
void IKetrelServiceManage::SetVoiceAngleOffset(int degrees) {
  Console(Format("SetVoiceAngleOffset = %d.", degrees));
  m_voice_angle_offset = degrees;
}

// ---------------------------------------------------------------------------------------------
// Icons

std::string IKetrelServiceManage::IconPath(const std::string& name) const {
  const std::filesystem::path path(name);
  if (path.is_absolute() || deps_.resource_folder.empty()) return name;  // empty: dladdr failed
  return (deps_.resource_folder / path).string();
}

std::string IKetrelServiceManage::pinIconPath() const {
  std::lock_guard lock(icon_mutex_);
  return pinIconPath_;
}

void IKetrelServiceManage::ReplaceIcon(const std::string& path, std::string& field, const char* default_name,
                                       const char* log_name, const std::function<void(const char*)>& load) {
  if (log_name) SystemLog(std::string(log_name) + ":" + path);
  {
    std::lock_guard lock(icon_mutex_);
    field = path.empty() ? default_name : path;
  }
  if (path.empty()) {
    if (log_name) SystemLog(std::string(log_name) + " 2");
    return;
  }
  if (log_name) SystemLog(std::string(log_name) + " 1");
  // Before initManager there is no layout; setup loads the fields then.
  if (!processQueue) return;
  // The loaders share the layout's icons with the frame steps and ReInit: change them between frames.
  auto apply = [this, full = IconPath(path), load] {
    if (layout_wrapper_inst) load(full.c_str());
  };
  if (processQueue->IsCurrent()) {
    processQueue->Post(std::move(apply));
  } else {
    processQueue->PostAndWait(std::move(apply));
  }
}

void IKetrelServiceManage::replaceDefaultLogoPath(const std::string& path) {
  ReplaceIcon(path, defaultLogoPath, kDefaultLogo, "replaceDefaultLogoPath",
              [this](const char* p) { layout_wrapper_inst->SetDefaultLogo(p); });
}
void IKetrelServiceManage::replaceVoiceIndicatorIconPath(const std::string& path) {
  ReplaceIcon(path, voiceIndicatorIconPath, kVoiceIndicatorIcon, nullptr,
              [this](const char* p) { layout_wrapper_inst->SetVoiceIndicatorIcon(p); });
}
void IKetrelServiceManage::replacePinIconPath(const std::string& path) {
  ReplaceIcon(path, pinIconPath_, kPinIcon, nullptr, [this](const char* p) { layout_wrapper_inst->SetPinIcon(p); });
}
void IKetrelServiceManage::replaceAnchorPointSymbolPath(const std::string& path) {
  ReplaceIcon(path, anchorPointSymbolPath, kAnchorPointSymbol, nullptr,
              [this](const char* p) { layout_wrapper_inst->SetAnchorPointSymbol(p); });
}
void IKetrelServiceManage::replaceNormalTagPath(const std::string& path) {
  ReplaceIcon(path, normalTagPath, kNormalTag, "replaceNormalTagPath",
              [this](const char* p) { layout_wrapper_inst->SetNameTagBackground(p, 0); });
}
void IKetrelServiceManage::replaceTrackTagPath(const std::string& path) {
  ReplaceIcon(path, trackTagPath, kTrackTag, "replaceTrackTagPath",
              [this](const char* p) { layout_wrapper_inst->SetNameTagBackground(p, 1); });
}
void IKetrelServiceManage::replaceSpeakTagPath(const std::string& path) {
  ReplaceIcon(path, speakTagPath, kSpeakTag, "replaceSpeakTagPath",
              [this](const char* p) { layout_wrapper_inst->SetNameTagBackground(p, 2); });
}

// ---------------------------------------------------------------------------------------------
// Modes, detection and display

void IKetrelServiceManage::EnableBeamforming(bool enable) {
  std::shared_lock engine(engine_mutex_);
  enable_beamforming = enable;
  if (layout_wrapper_inst) layout_wrapper_inst->EnableBeamforming(enable);
}
void IKetrelServiceManage::SetBeamformingHightlightTime(int ms) {
  std::shared_lock engine(engine_mutex_);
  if (layout_setting_wrapper_inst) layout_setting_wrapper_inst->SetBeamformingHightlightLimitTime(ms);
}
void IKetrelServiceManage::SetSpeakerClearTime(int ms) {
  std::shared_lock engine(engine_mutex_);
  if (layout_setting_wrapper_inst) layout_setting_wrapper_inst->SetSpeakerClearTime(ms);
}
void IKetrelServiceManage::SetAngleTolerance(int degrees) {
  std::shared_lock engine(engine_mutex_);
  if (layout_wrapper_inst) layout_wrapper_inst->SetAngleTolerance(degrees);
}

void IKetrelServiceManage::setDisplayMode(int64_t display_id) {
  std::shared_lock engine(engine_mutex_);
  auto manager = Manager();
  if (!manager) return;
  current_mode = display_id;
  static constexpr int kEngineModes[] = {0, 1, 3, 7, 5, 9, 2, 6, 8};  // display ids 10..18
  if (display_id < 10 || display_id > 18) return;
  const int mode = kEngineModes[display_id - 10];
  if (layout_wrapper_inst) layout_wrapper_inst->SetDisplayMode(mode);
  manager->SetDisplayMode(mode);
}

void IKetrelServiceManage::enableAutoDetect(bool enable, int interval_ms) {
  m_auto_detect_interval_ = deps_.clock->Now().count();
  m_detect_interval_ms = interval_ms;
  m_enable_auto_detect = enable;
  m_force_do_detect = enable;
}

void IKetrelServiceManage::detectOnce() {
  m_one_click_detect = true;
  if (auto manager = Manager()) manager->ClearPrevDetectResults();
}

void IKetrelServiceManage::setFitMode(int64_t mode) {
  std::shared_lock engine(engine_mutex_);
  const int pattern = mode == 12 ? 3 : mode == 11 ? 2 : 1;
  m_focusmode_policy = pattern;
  if (layout_wrapper_inst) layout_wrapper_inst->SetFocusModePattern(pattern);
}

void IKetrelServiceManage::enableDrawRect(bool enable) {
  std::shared_lock engine(engine_mutex_);
  if (layout_wrapper_inst) layout_wrapper_inst->SetSubwindowRectVisible(enable ? FlagMask() : kEverythingHiddenMask);
}

void IKetrelServiceManage::StartIgnoreAreaEditing() {
  std::shared_lock engine(engine_mutex_);
  if (auto manager = Manager()) manager->StartIgnoreAreaEditing();
  if (layout_wrapper_inst) layout_wrapper_inst->SetSubwindowRectVisible(kIgnoreEditingMask);
}

void IKetrelServiceManage::EndIgnoreAreaEditing(bool commit) {
  std::shared_lock engine(engine_mutex_);
  if (auto manager = Manager()) manager->EndIgnoreAreaEditing(commit);
  if (layout_wrapper_inst) layout_wrapper_inst->SetSubwindowRectVisible(FlagMask());
}

bool IKetrelServiceManage::IsRectFocusedInPIPMode(int rect_id) {
  std::shared_lock engine(engine_mutex_);
  int focused = -1;
  return layout_wrapper_inst && layout_wrapper_inst->GetDataInt(0, &focused) && focused == rect_id;
}

void IKetrelServiceManage::setMirror(bool mirror) {
  std::shared_lock engine(engine_mutex_);
  if (auto manager = Manager()) manager->SetMirror(mirror);
  if (layout_wrapper_inst) layout_wrapper_inst->EnableMirror(mirror);
  m_enable_mirror = mirror;
}

// ---------------------------------------------------------------------------------------------
// Person and face store

void IKetrelServiceManage::getPersonInfo(int person_id, KetrelPersonInfo& person_info) {
  std::shared_lock engine(engine_mutex_);
  if (!recognizer_wapper_inst) return;
  PersonInfo info = person_records::NotFoundPerson();
  recognizer_wapper_inst->GetPersonInfo(person_id, info);
  person_records::transfer_from_person_info(info, person_info);
}

void IKetrelServiceManage::getFaceInfo(int face_id, KetrelFaceInfo& face_info) {
  std::shared_lock engine(engine_mutex_);
  if (!recognizer_wapper_inst) return;
  FaceInfo info = person_records::NotFoundFace();
  recognizer_wapper_inst->GetFaceInfo(face_id, info);
  person_records::transfer_from_face_info(info, face_info);
}

void IKetrelServiceManage::getAllPersonInfosCount(int* count) {
  std::shared_lock engine(engine_mutex_);
  if (recognizer_wapper_inst && count) recognizer_wapper_inst->GetAllPersonInfosCount(count);
}

void IKetrelServiceManage::getAllPersonInfosContent(std::vector<KetrelPersonInfo>& output) {
  std::shared_lock engine(engine_mutex_);
  if (!recognizer_wapper_inst) return;
  int32_t count = 0;
  recognizer_wapper_inst->GetAllPersonInfosCount(&count);
  if (count <= 0) return;
  std::vector<PersonInfo> infos(static_cast<std::size_t>(count), person_records::NotFoundPerson());
  recognizer_wapper_inst->GetAllPersonInfosContent(infos.data(), count);
  for (const PersonInfo& info : infos) output.push_back(person_records::convert_to_ketrel_person_info(info));
}

void IKetrelServiceManage::GetAllFaceInfosContentByPerson(std::vector<KetrelFaceInfo>& output, int person_id) {
  std::shared_lock engine(engine_mutex_);
  if (!recognizer_wapper_inst) return;
  int32_t count = 0;
  recognizer_wapper_inst->GetAllFaceInfosCountByPerson(&count, person_id);
  if (count <= 0) return;
  std::vector<FaceInfo> infos(static_cast<std::size_t>(count), person_records::NotFoundFace());
  recognizer_wapper_inst->GetAllFaceInfosContentByPerson(infos.data(), count);
  for (const FaceInfo& info : infos) {
    KetrelFaceInfo record;
    person_records::transfer_from_face_info(info, record);
    output.push_back(std::move(record));
  }
}

void IKetrelServiceManage::updatePersonInfo(int person_id, const KetrelPersonInfo& person_info) {
  std::shared_lock engine(engine_mutex_);
  auto manager = Manager();
  if (!recognizer_wapper_inst || !manager) return;
  PersonInfo stored = person_records::NotFoundPerson();
  recognizer_wapper_inst->GetPersonInfo(person_id, stored);
  if (stored.person_id == -1) {
    Console(Format("UpdatePersonInfo for person id %d failed, id not found.", person_id));
    return;
  }
  const PersonInfo given = person_records::transfer_to_person_info(person_info);
  if (given.name[0]) std::memcpy(stored.name, given.name, sizeof(stored.name));
  if (given.company[0]) std::memcpy(stored.company, given.company, sizeof(stored.company));
  if (given.title[0]) std::memcpy(stored.title, given.title, sizeof(stored.title));
  recognizer_wapper_inst->UpdatePersonInfo(person_id, stored);
  manager->SetPersonInfoByPersonid(&stored, person_id);
}

void IKetrelServiceManage::deletePerson(int person_id) {
  std::shared_lock engine(engine_mutex_);
  if (recognizer_wapper_inst) recognizer_wapper_inst->DeletePerson(person_id);
}
void IKetrelServiceManage::deleteFace(int face_id) {
  std::shared_lock engine(engine_mutex_);
  if (recognizer_wapper_inst) recognizer_wapper_inst->DeleteFace(face_id);
}
void IKetrelServiceManage::removeUnnamedPerson() {
  std::shared_lock engine(engine_mutex_);
  if (recognizer_wapper_inst) recognizer_wapper_inst->RemoveUnnamedPerson();
}
bool IKetrelServiceManage::ChangePersonThumbnailFace(int person_id, int thumbnail_face_id) {
  std::shared_lock engine(engine_mutex_);
  return recognizer_wapper_inst &&
         recognizer_wapper_inst->ChangePersonThumbnailFace(person_id, thumbnail_face_id);
}
void IKetrelServiceManage::mergePerson(int person_id, int target_person_id) {
  std::shared_lock engine(engine_mutex_);
  if (recognizer_wapper_inst) recognizer_wapper_inst->MergePerson(person_id, target_person_id);
}

bool IKetrelServiceManage::getPersonInfoByPersonID(int person_id) {
  std::shared_lock engine(engine_mutex_);
  if (!recognizer_wapper_inst) return false;
  const bool known = std::find(m_all_person_id.begin(), m_all_person_id.end(), person_id) != m_all_person_id.end();
  m_current_person_info = person_records::NotFoundPerson();
  recognizer_wapper_inst->GetPersonInfo(person_id, m_current_person_info);
  if (known) return true;
  if (m_current_person_info.person_id != person_id) return false;
  m_all_person_id.push_back(person_id);
  return true;
}

std::string IKetrelServiceManage::GetFaceImgPathByPersonID(int person_id) {
  std::shared_lock engine(engine_mutex_);
  if (!recognizer_wapper_inst) return {};
  if (std::find(m_all_person_id.begin(), m_all_person_id.end(), person_id) == m_all_person_id.end()) {
    Console(Format("GetFaceImgPathByFaceID person_id: %d invalid", person_id));
    return {};
  }
  PersonInfo person = person_records::NotFoundPerson();
  recognizer_wapper_inst->GetPersonInfo(person_id, person);
  if (person.thumbnail_face_id < 0) return {};
  FaceInfo face = person_records::NotFoundFace();
  recognizer_wapper_inst->GetFaceInfo(person.thumbnail_face_id, face);
  return std::string(face.image_path, strnlen(face.image_path, sizeof(face.image_path)));
}

std::string IKetrelServiceManage::GetRecgnizedPersonName() const {
  return std::string(m_current_person_info.name, strnlen(m_current_person_info.name, kKetrelTextSize));
}
std::string IKetrelServiceManage::GetRecgnizedPersonCompany() const {
  return std::string(m_current_person_info.company, strnlen(m_current_person_info.company, kKetrelTextSize));
}
std::string IKetrelServiceManage::GetRecgnizedPersonTitle() const {
  return std::string(m_current_person_info.title, strnlen(m_current_person_info.title, kKetrelTextSize));
}

// ---------------------------------------------------------------------------------------------
// Read-outs and logging

IKetrelServiceManage::Sizes IKetrelServiceManage::sizes() const {
  return {m_video_width,       m_video_height,          m_process_width,    m_process_height,
          m_relayout_width,    m_relayout_height,       m_sub_video_width,  m_sub_video_height,
          buffer_size,         sub_video_buffer_size,   relayout_buffer_size, m_process_scale,
          m_editview_scale_panorama, m_scale_panorama, m_enable_relayout.load()};
}

rect IKetrelServiceManage::focusManualRect() const {
  std::lock_guard lock(rect_lock_);
  return m_focus_manual_rect;
}
rect IKetrelServiceManage::pipManualRect() const {
  std::lock_guard lock(rect_lock_);
  return m_pip_manual_rect;
}
rect IKetrelServiceManage::moveIconRect() const {
  std::lock_guard lock(rect_lock_);
  return m_180_move_icon_rect;
}

bool IKetrelServiceManage::runningWithRosetta() const {
  return deps_.face_detector != nullptr && deps_.face_detector->runningWithRosetta();
}

void IKetrelServiceManage::Console(const std::string& line) const {
  if (deps_.console) {
    deps_.console(line);
  } else {
    std::puts(line.c_str());
  }
}

void IKetrelServiceManage::SystemLog(const std::string& line) const {
  if (deps_.system_log) {
    deps_.system_log(line);
  } else {
    syslog(LOG_INFO, "%s", line.c_str());
  }
}
