/*
 * Runs the start, reconfiguration and shutdown of the service, plus its plain read-outs and log
 * sinks. initManager creates the engine objects and then the processing queue, and setup does
 * nothing until that queue exists. setup checks its sizes on the caller's thread, then hands
 * ApplySetup to the queue, which derives the scales and buffer sizes and passes them to the region
 * manager, frame pool, detector, trackers and layout in that order. reset only leaves a new output
 * size behind a flag for a later frame. releaseKetrelInst works once: it sets released_, clears
 * the observers and frees the engine objects, with the frame pool last.
 */
#include "IKetrelServiceManage.h"

#include <dlfcn.h>
#include <syslog.h>

#include <cmath>
#include <cstdio>
#include <shared_mutex>
#include <stdexcept>

#include "IDetector.h"
#include "IKetrelServiceManageInternal.h"
#include "SaturatingCast.h"
#include "dispatch/SteadyClock.h"
#include "system/TranslationStatus.h"

using namespace service_manage;

namespace {

constexpr int kTrackTypeCorrelation = 2;
constexpr int kTrackTypeOpticalFlow = 1;

bool Within(double value, double low, double high) { return value >= low && value <= high; }  // NaN: false
// The fraction is dropped before the test, so 640.5 counts as 640 and passes, while 641.9 counts
// as 641 and fails.
bool Even(double value) { return std::fmod(std::trunc(value), 2.0) == 0.0; }

// Checked on the doubles before anything is converted: what passes fits an int, and every NV12
// byte count made from it fits the unsigned buffer sizes. Empty when the sizes are usable.
std::string SetupSizeProblem(double src_w, double src_h, double dst_w, double dst_h, double control_w,
                             double control_h, double process_w, double process_h) {
  constexpr double kSide = IKetrelServiceManage::kMaxSourceSide;
  char line[256];
  // The first failing pair decides the message. The lower bound of 2 also keeps the source and
  // process widths, which ApplySetup divides by, away from zero. Process and small-window sizes
  // may be odd.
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

// Built on first use and kept until the program ends, so the pointer stored in deps_ stays valid,
// and services without a clock of their own share this one.
SteadyClock& DefaultClock() {
  static SteadyClock clock;
  return clock;
}

}  // namespace

class IKetrelServiceManage::KetrelDetectCallback final : public DetectCallback {
 public:
  void OnDetectDone() override { std::puts("========== EnableOneClickDetect =========="); }
};

IKetrelServiceManage::IKetrelServiceManage(Dependencies dependencies)
    : deps_(std::move(dependencies)), observers_(std::make_shared<Observers>()) {
  // Without it no completion could be delivered, and a caller keeping one frame in flight would
  // wait for ever.
  if (deps_.main_queue == nullptr) throw std::invalid_argument("IKetrelServiceManage needs a main queue");
  // From here on clock, engine and ids are non-null, which lets the other methods dereference them
  // without a test. face_detector is different: it may stay null and has to be tested at each use.
  if (deps_.clock == nullptr) deps_.clock = &DefaultClock();
  if (deps_.engine == nullptr) deps_.engine = &KetrelObjectFactory::Exported();
  if (deps_.ids == nullptr) deps_.ids = &g_ordered_rect_id_base;
  if (deps_.resource_folder.empty()) deps_.resource_folder = DefaultResourceFolder();
  // Only a translated run asks the shared face detector for anything; a native one does not build
  // it, since building it loads the face model.
  if (deps_.face_detector == nullptr && TranslationStatus::IsTranslated()) deps_.face_detector = &IDetector::shared();
  // Nothing changes the working directory, so a relative folder would depend on the caller's.
  std::error_code ec;
  // With an error_code a failure gives an empty path instead of an exception.
  if (deps_.resource_folder.is_relative()) deps_.resource_folder = std::filesystem::absolute(deps_.resource_folder, ec);
}

// Asks the dynamic loader which file holds this very function, then steps from its folder to the
// shared one: /opt/x/lib/libk.so gives /opt/x/share/corvalle/drovane. The result is empty when the
// loader can't name the file.
std::filesystem::path IKetrelServiceManage::DefaultResourceFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&IKetrelServiceManage::DefaultResourceFolder), &info) == 0 ||
      info.dli_fname == nullptr) {
    return {};
  }
  std::error_code ec;
  // Symbolic links are resolved first, so a link to the library placed in another folder doesn't
  // move the icon folder. If that fails, the name is only made absolute.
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
  // The queue doubles as the mark of a finished start: it is assigned last, once the engine
  // objects exist. Releasing doesn't clear it here, so a second call does nothing, even after a
  // release.
  if (processQueue) return;
  offset_ = 0;
  KetrelObjectFactory& engine = *deps_.engine;
  m_frame_manager = engine.CreateFrameManager();
  detector_wrapper_inst = engine.CreateDetector();
  // The two trackers are created alike; they take on their different kinds in ApplySetup, through
  // the type given to Initialize.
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
  // 1 means accumulated detection is off; GetAccumulateDetectionStatus reports true for 2.
  m_tracker_type = 1;
  processQueue = std::make_unique<SerialQueue>(kQueueLabel);
}

void IKetrelServiceManage::setup(double src_w, double src_h, double dst_w, double dst_h, double control_w,
                                 double control_h, double process_w, double process_h, bool is_360,
                                 const char* /*db_path: the store is not opened by the service*/) {
  if (!processQueue || released_.load()) return;
  // Runs before anything is posted, so a refused call leaves the previous setup untouched.
  const std::string problem = SetupSizeProblem(src_w, src_h, dst_w, dst_h, control_w, control_h, process_w, process_h);
  if (!problem.empty()) {
    SystemLog("setup refused: " + problem);
    return;
  }
  // On the queue, between frames: the frame steps read every field set here.
  processQueue->PostAndWait(
      [&] { ApplySetup(src_w, src_h, dst_w, dst_h, control_w, control_h, process_w, process_h, is_360); });
}

// Applies sizes that setup has already checked. The order matters: the frame pool is sized before
// the detector and trackers receive it, and the new region manager is in place before NewRegionId
// asks it about ids.
void IKetrelServiceManage::ApplySetup(double src_w, double src_h, double dst_w, double dst_h, double control_w,
                                      double control_h, double process_w, double process_h, bool is_360) {
  // Tested again because a release can begin after setup's own test and before this step gets its
  // turn on the queue.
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
  // Clears any output size that reset left waiting, so an older request can't override the one
  // given here.
  reinit = false;
  // NV12 stores its colour rows at half height, so an odd height is rounded up: 405 becomes 406.
  // The width stays as given.
  if (ch % 2 != 0) ++ch;
  m_sub_video_width = cw;
  m_sub_video_height = ch;
  // Small-window pixels per source pixel: 960 over 3840 gives 0.25. The process scale on the next
  // line goes the other way, source pixels per process pixel: 3840 over 1280 gives 3.
  m_editview_scale_panorama = static_cast<float>(cw) / static_cast<float>(w);
  m_process_scale = static_cast<float>(w) / static_cast<float>(pw);
  m_enable_relayout = Is16By9(ow, oh);
  enable_beamforming = false;
  // NV12 takes one and a half bytes per pixel: 1920 x 1080 gives 3110400. The largest accepted
  // side, 16384 both ways, gives 402653184, which fits unsigned.
  buffer_size = static_cast<unsigned>(static_cast<uint64_t>(w) * h * 3 / 2);
  sub_video_buffer_size = static_cast<unsigned>(static_cast<uint64_t>(cw) * ch * 3 / 2);
  relayout_buffer_size = static_cast<unsigned>(static_cast<uint64_t>(ow) * oh * 3 / 2);
  m_min_side_length = 320;

  // The new manager is filled in before it is published under the lock, so another thread gets
  // either the old one or a complete new one. A thread still holding the old one keeps it alive
  // through its shared pointer.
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

  // The detector gets a raw pointer, so the service owns the object and keeps the same one across
  // repeated setups.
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
  // Trackers work in the process size, not the source size. One that fails to initialize is not
  // given the frame pool.
  if (m_tracker_correlation && m_tracker_correlation->Initialize(pw, ph, is_360, kTrackTypeCorrelation)) {
    m_tracker_correlation->SetFrameManager(m_frame_manager);
  }
  if (m_tracker_opticalflow && m_tracker_opticalflow->Initialize(pw, ph, is_360, kTrackTypeOpticalFlow)) {
    m_tracker_opticalflow->SetFrameManager(m_frame_manager);
  }
  m_enable_mirror = false;

  {
    std::lock_guard lock(rect_lock_);
    // A quarter of the source width at 16:9 (0.0625 is 1/16), centred. For 1920 x 1080 that is 480
    // x 270 at 720, 405.
    const float fw = static_cast<float>(w / 4);
    const float fh = 0.0625f * fw * 9.0f;
    m_focus_manual_rect = {static_cast<float>(w / 2) - fw * 0.5f, static_cast<float>(h / 2) - fh * 0.5f, fw, fh,
                           NewRegionId()};
    m_pip_manual_rect = m_focus_manual_rect;
    // The copy brings the focus rectangle's id along, so it needs its own. The focus id is already
    // stored, so NewRegionId counts it as taken.
    m_pip_manual_rect.id = NewRegionId();
    // A square icon at the right edge, centred vertically in the part below the top sixth of the
    // width, then moved up by its own size plus one. For 1920 x 1080, s is 64 and b is 320, giving
    // x 1855 and y 635.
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
      // The lock covers only the copying, so a thread changing an icon path doesn't wait while the
      // layout is given the images.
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
    // The number selects which tag the image is for: 0 normal, 1 tracked, 2 speaking.
    layout_wrapper_inst->SetNameTagBackground(IconPath(normal).c_str(), 0);
    layout_wrapper_inst->SetNameTagBackground(IconPath(track).c_str(), 1);
    layout_wrapper_inst->SetNameTagBackground(IconPath(speak).c_str(), 2);
  }
  drag_icon_target_size = w / 30;
  positions = 6;
  if (layout_wrapper_inst && !is_360 && m_enable_relayout) {
    layout_wrapper_inst->SetDisplayBannerDragIcon(IconPath(kViewMoveIcon).c_str(), drag_icon_target_size,
                                                  drag_icon_target_size, positions);
    // Half the height left after a sixth of the width, raised to an even number: 1920 x 1080 gives
    // 380, while 1910 x 1080 gives 381 and so 382.
    int v = (h - w / 6) / 2;
    SetHeightOffsetFor180Video(v + (v & 1));
  }
  if (layout_wrapper_inst) layout_wrapper_inst->SetFocusModeROIExtendPixel(m_auto_fit_rect_width_pixels);
}

// Stays on the caller's thread and touches no engine object; it only records the request.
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
  // Stored after both sizes with release order, so a thread that sees the flag through an acquire
  // load also sees the sizes that belong to it.
  reinit.store(true, std::memory_order_release);
}

void IKetrelServiceManage::releaseKetrelInst() {
  // The exchange lets one caller through. Later calls, including the destructor's, return at once
  // without waiting for the first to finish.
  if (released_.exchange(true)) return;
  observers_->Clear();
  // Without a queue initManager never completed, so there is no frame to wait for and the clean-up
  // runs right here.
  if (!processQueue) return ReleaseEngineObjects();
  // From an observer the frame still uses the engine objects: they go once it is done.
  if (processQueue->IsCurrent()) {
    processQueue->Post([this] { ReleaseEngineObjects(); });
  } else {
    processQueue->PostAndWait([this] { ReleaseEngineObjects(); });
  }
}

// Hands out a share of the ownership, so the manager outlives a setup or release that replaces it
// while the caller is still using it.
std::shared_ptr<RectManager> IKetrelServiceManage::Manager() const {
  std::lock_guard lock(manager_mutex_);
  return m_rect_manager_inst;
}

void IKetrelServiceManage::ReleaseEngineObjects() {
  // Waits for the caller-thread methods that are using an engine object.
  std::unique_lock engine_lock(engine_mutex_);
  KetrelObjectFactory& engine = *deps_.engine;
  // Each pointer is nulled right after its release, so the null tests elsewhere skip the object
  // and a second pass frees nothing twice.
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

// Takes the next id from the shared counter, treating as taken those the region manager uses and
// those of the two manual rectangles. It reads the manager pointer without manager_mutex_, which
// suits ApplySetup because that pointer is replaced on the same queue.
int IKetrelServiceManage::NewRegionId() {
  RectManager* manager = m_rect_manager_inst.get();
  const int focus = m_focus_manual_rect.id;
  const int pip = m_pip_manual_rect.id;
  return deps_.ids->Next([&](int id) { return (manager && manager->IsIdInUse(id)) || id == focus || id == pip; });
}

// ---------------------------------------------------------------------------------------------
// Read-outs and logging

IKetrelServiceManage::Sizes IKetrelServiceManage::sizes() const {
  // The values are matched to the fields of Sizes by position, so a field added there needs its
  // value at the same place here.
  return {m_video_width,       m_video_height,          m_process_width,    m_process_height,
          m_relayout_width,    m_relayout_height,       m_sub_video_width,  m_sub_video_height,
          buffer_size,         sub_video_buffer_size,   relayout_buffer_size, m_process_scale,
          m_editview_scale_panorama, m_scale_panorama, m_enable_relayout.load()};
}

rect IKetrelServiceManage::focusManualRect() const {
  // The rectangle is copied while the lock is held, so its position, size and id come from the
  // same update.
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
  // Without a face detector the answer is false. The constructor leaves it null on a native run
  // unless the caller supplied one, and ApplySetup then turns the Ketrel detector mode on.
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
    // The line goes in as an argument, not as the format, so a percent sign in a path is logged as
    // it stands.
    syslog(LOG_INFO, "%s", line.c_str());
  }
}
