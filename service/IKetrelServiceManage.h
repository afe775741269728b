#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "Dictionary.h"
#include "KetrelFaceInfo.h"
#include "KetrelObjectFactory.h"
#include "KetrelPersonInfo.h"
#include "LayoutResult.h"
#include "LayoutResultPool.h"
#include "RectManager.h"
#include "RegionIdCounter.h"
#include "ServicePixelBuffer.h"
#include "dispatch/Clock.h"
#include "dispatch/MainQueue.h"
#include "dispatch/SerialQueue.h"

class IDetector;

// The one way in to the vision engine. It owns every engine object and the region manager, runs
// detection, tracking and layout of each frame on its serial queue, and delivers the laid-out
// regions on the main queue.
//
// Order of use: construct, initManager, setup, frames and the other methods, releaseKetrelInst.
// The caller keeps one frame in flight: it hands in the next frame after the completion of the
// previous one has run.
//
// Threads: setup, icon changes and release run on the processing queue between frames; called
// from another thread they wait for the frame in flight, called from an observer on the queue
// they take effect once the current frame is done. The region-editing methods may be called
// from any thread at any time.
class IKetrelServiceManage {
 public:
  // Region dictionaries, as the pair queries answer them.
  using LayoutArrays = std::vector<Dictionary>;
  // Each frame's five region lists; the result is valid during the call only.
  using LayoutCallback = std::function<void(const LayoutResult& layout)>;
  using Callback = std::function<void()>;
  using LogLine = std::function<void(const std::string&)>;

  struct Dependencies {
    MainQueue* main_queue = nullptr;              // required
    const Clock* clock = nullptr;                 // default: the steady clock
    KetrelObjectFactory* engine = nullptr;        // default: the engine's exported functions
    IDetector* face_detector = nullptr;           // the translated-run detector; default: the shared one when translated
    std::filesystem::path resource_folder;        // the icons; default DefaultResourceFolder()
    RegionIdCounter* ids = &g_ordered_rect_id_base;
    LogLine system_log;                           // default: syslog
    LogLine console;                              // default: standard output
    // Told how long each per-frame stage took ("copy", "pool", "detect", "track", "layout"),
    // on the thread that ran it; for benchmarks.
    std::function<void(const char* stage, std::chrono::nanoseconds)> stage_time;
  };

  static constexpr const char* kQueueLabel = "com.tarrow.process.queue";
  // Largest source, small-window and process side accepted by setup.
  static constexpr int kMaxSourceSide = 16384;
  // Outputs beyond these are refused by reset.
  static constexpr int kMaxOutputWidth = 7680;
  static constexpr int kMaxOutputHeight = 4320;

  // <library folder>/../share/corvalle/drovane, absolute.
  static std::filesystem::path DefaultResourceFolder();

  // Throws std::invalid_argument without a main queue: every completion is delivered there.
  explicit IKetrelServiceManage(Dependencies dependencies);
  ~IKetrelServiceManage();
  IKetrelServiceManage(const IKetrelServiceManage&) = delete;
  IKetrelServiceManage& operator=(const IKetrelServiceManage&) = delete;

  // --- Lifecycle ---
  void initManager();
  // Refuses, with a log line and nothing changed, a source or process size outside
  // 2..kMaxSourceSide or an odd source size, a small window outside 1..kMaxSourceSide, an output
  // size reset would refuse, NaN and infinities. A new source size restarts the frame pool.
  void setup(double src_w, double src_h, double dst_w, double dst_h, double control_w, double control_h,
             double process_w, double process_h, bool is_360, const char* db_path);
  // Refuses a size outside 2..kMaxOutput* or an odd one (log line), else applies it at the next frame.
  void reset(double width, double height);
  // After the frame in flight (from an observer on the queue: after the current frame); then
  // every method does nothing and no observer is called again.
  void releaseKetrelInst();

  // --- Frames ---
  // Copies the frame and returns; `complete` runs on the main queue after the frame's layout
  // delivery. A frame that is not NV12 of the source size, or arrives while another is in
  // flight, is refused without a copy; its completion still runs.
  void imageProcessWithPixelBuffer(const ServicePixelBuffer& frame, Callback complete);

  // --- Observers ---
  void addDetectObservable(Callback callback);
  void addDetectOnceObservable(Callback callback);
  void addLayoutObservable(LayoutCallback callback);
  void addRecognizeObservable(Callback callback);
  void setRecognizeCallback() {}

  // --- Talker direction and panorama offset ---
  void setAngle(int angle, int enable);
  void setContentOffset(int d);
  void setDatumPoint();

  // --- Region editing ---
  void SetTempRect(int start_x, int start_y, int end_x, int end_y);
  void AddNewRect(int start_x, int start_y, int end_x, int end_y);
  void CancelTempRect();
  bool FindRect(int x, int y, bool* is_track, bool* is_detect, int* idx);
  void RemoveRect(bool flag, int idx);
  void ChangeRectTracked(bool flag, int idx);
  void ClearAllRect();
  void TrackAllRects();
  void UntrackAllRects();
  void PinRect(int idx);
  bool IsRectPinned(int idx);
  bool StartTransformRect(int unused, int idx);
  void EndTransformRect();
  void GetTransformingRect(int* x, int* y, int* width, int* height);
  void SetTransformingRect(int x, int y, int width, int height);
  void EnableAutoDetectTracking();
  void DisableAutoDetectTracking();
  void ClearPrevDetectResults();
  void SetFocusModeManualRect(int x, int y, int width, int height);
  void GetFocusModeManualRect(int* x, int* y, int* width, int* height);
  void SetManualFocusRectInitPlace(int x, int y, int width, int height);
  void SetPresentRectInitPlace(int x, int y, int width, int height);
  void GetViewMoveIconRect(int* x, int* y, int* width, int* height);
  void SetHeightOffsetFor180Video(int offset);

  // --- Tuning ---
  void SetMaxGridCount(int count);
  void SetGridComposeModeMaxCount(int count);
  void SpeakerModeTransitionAlways(bool enable);
  void SetMinSrcHeightScale(float scale);
  void EnableNameTag(bool enable);
  void SetVideoPanWeight(float weight);
  void SetTransitionFrameCount(int frames);
  void EnableROIAutoMerge(bool enable);
  void SetStableROITolerance(int minimum, int maximum);
  void SetFocusModeROIExtendPixel(int pixels);
  void SetPIPEnlargeScaleLimit(float limit);
  void EnableShowScaleFactor(bool enable);
  void SetPIPSmallWindowSize(int64_t size);
  void DrawNormalRect(bool draw);
  void DrawTrackingRect(bool draw);
  void DrawIgnoreRect(bool draw);
  void EnableEditWindowIgnoreIcon(bool enable);
  void setEnableDrawRect(bool enable);
  void SetFaceEnlargeRatio(double ratio);
  void SetDetectResultOverlappingThreshold(float threshold);
  void SetDetectResultUpdateRatio(float ratio);
  void SetDetectRectDirtyThreshold(int threshold);
  void SetMaxDetectRectSideLength(int length);
  void SetMinRectSideLength(int length);
  void SetDetectConfThreshold(float threshold) { m_detect_conf_ratio = threshold; }
  void SetDetectModelType(int type);
  void SetTrackerType(int64_t type);
  void EnableAccumulateDetection(bool enable) { m_tracker_type = enable ? 2 : 1; }
  bool GetAccumulateDetectionStatus() const { return m_tracker_type == 2; }
  void SetVoiceAngleOffset(int degrees);
  void enableReinforcementDetect(bool enable) { m_enable_reinforcement_detect = enable; }
  void EnableFaceRecognition(bool enable) { m_do_face_recognition = enable; }

  // --- Icons (absolute, or relative to the resource folder; empty restores the default name) ---
  void replaceDefaultLogoPath(const std::string& path);
  void replaceVoiceIndicatorIconPath(const std::string& path);
  void replacePinIconPath(const std::string& path);
  void replaceAnchorPointSymbolPath(const std::string& path);
  void replaceNormalTagPath(const std::string& path);
  void replaceTrackTagPath(const std::string& path);
  void replaceSpeakTagPath(const std::string& path);

  // --- Modes, detection and display ---
  bool IsBeamformingAvailabl() const { return enable_beamforming; }
  void EnableBeamforming(bool enable);
  void SetBeamformingHightlightTime(int ms);
  void SetSpeakerClearTime(int ms);
  void SetAngleTolerance(int degrees);
  void setDisplayMode(int64_t display_id);
  void enableAutoDetect(bool enable, int interval_ms);
  void detectOnce();
  // Whether the frame being handed in is a detection frame; the caller's thread, one frame at a
  // time. A due timed detection stays due until the detector takes a frame, and every
  // detection that runs restarts the interval.
  bool do_detect();
  // Detection frames asked of the detector, those it took, and those it skipped because the
  // previous detection was still running (each skip is logged; the request stays pending).
  struct DetectionCounts {
    int64_t requested = 0;
    int64_t run = 0;
    int64_t skipped = 0;
  };
  DetectionCounts detectionCounts() const;
  void setFitMode(int64_t mode);
  void enableSmallVideoWindow(bool enable) { draw_sub_video = enable; }
  void enableDrawRefLine(bool enable) { m_enable_draw_ref_line = enable; }
  void enableDrawRect(bool enable);
  void StartIgnoreAreaEditing();
  void EndIgnoreAreaEditing(bool commit);
  bool IsRectFocusedInPIPMode(int rect_id);
  void setMirror(bool mirror);
  void DoBufferLayout_ROIPairs();
  void SetSrcToSubwindow_ROIPairs(int src_w, int src_h, int subwindow_w, int subwindow_h);
  bool GetROIPairCount(int64_t type, int* size);
  bool GetROIPairs(int64_t type, int size, LayoutArrays& output);
  bool GetSubwindowROIPairCount(int64_t type, int* size);
  bool GetSubwindowROIPairs(int64_t type, int size, LayoutArrays& output);

  // --- Person and face store ---
  void getPersonInfo(int person_id, KetrelPersonInfo& person_info);
  void getFaceInfo(int face_id, KetrelFaceInfo& face_info);
  void getAllPersonInfosCount(int* count);
  void getAllPersonInfosContent(std::vector<KetrelPersonInfo>& output);
  void GetAllFaceInfosContentByPerson(std::vector<KetrelFaceInfo>& output, int person_id);
  void updatePersonInfo(int person_id, const KetrelPersonInfo& person_info);
  void deletePerson(int person_id);
  void deleteFace(int face_id);
  void removeUnnamedPerson();
  bool ChangePersonThumbnailFace(int person_id, int thumbnail_face_id);
  void mergePerson(int person_id, int target_person_id);
  bool getPersonInfoByPersonID(int person_id);
  std::string GetFaceImgPathByPersonID(int person_id);
  std::string GetRecgnizedPersonName() const;
  std::string GetRecgnizedPersonCompany() const;
  std::string GetRecgnizedPersonTitle() const;

  // --- Read-outs (tests and diagnostics) ---
  struct Sizes {
    int video_width, video_height, process_width, process_height;
    int relayout_width, relayout_height, sub_video_width, sub_video_height;
    unsigned buffer_size, sub_video_buffer_size, relayout_buffer_size;
    float process_scale, editview_scale_panorama, scale_panorama;
    bool enable_relayout;
  };
  Sizes sizes() const;
  rect focusManualRect() const;
  rect pipManualRect() const;
  rect moveIconRect() const;
  int offset() const { return offset_.load(); }
  int focusModePolicy() const { return m_focusmode_policy.load(); }
  int64_t currentMode() const { return current_mode.load(); }
  int detectModelType() const { return m_detect_model_type; }
  int trackerType() const { return m_tracker_type; }
  int imageCount() const { return img_id; }
  std::string pinIconPath() const;
  const std::vector<int>& allPersonIds() const { return m_all_person_id; }
  RectManager* rectManager() { return Manager().get(); }

 private:
  struct Observers;
  class KetrelDetectCallback;

  // Lifecycle (IKetrelServiceManage.cpp).
  void ApplySetup(double src_w, double src_h, double dst_w, double dst_h, double control_w, double control_h,
                  double process_w, double process_h, bool is_360);
  void ReleaseEngineObjects();
  // The region manager as a caller thread may use it: setup and release replace it on the queue.
  std::shared_ptr<RectManager> Manager() const;
  int NewRegionId();
  void Console(const std::string& line) const;
  void SystemLog(const std::string& line) const;
  bool runningWithRosetta() const;

  // The processing queue (IKetrelServiceManageFrames.cpp).
  // A frame as the caller's thread handed it to the pool: the detection decision and the id.
  struct FrameIntake {
    bool ready = false;  // the service was set up and the pool was asked
    bool detect = false;
    bool timed = false;  // the detection decision came from the timer
    bool track = false;
    int id = -1;
  };
  FrameIntake IntakeFrame(const ServicePixelBuffer& frame);
  bool DecideDetect(RectManager* manager, bool& timed);
  void YUVBufferCopyWithPixelBuffer(const ServicePixelBuffer& frame);
  void processQueuedFrame(Callback complete, FrameIntake intake);
  void detectFrame(bool do_detect, int frame_id, bool timed = false);
  void trackFrame(bool do_track, int frame_id);
  void TrackerResultsToManager(IKETREL_TRACKER* tracker);
  std::vector<rect> resize_to_rectmanager(std::vector<rect> rects) const;
  std::vector<rect> resize_to_process(std::vector<rect> rects) const;
  // Runs `step`, telling stage_time how long it took when one is set.
  template <typename F>
  void TimeStage(const char* stage, F&& step);

  // The layout step (IKetrelServiceManageLayout.cpp).
  void drawLayout();
  void ApplyPendingReinit();
  // Hands the persons of the tagged regions to the layout, those that changed since last sent.
  void SendNameTags(IKETREL_LAYOUT& layout);
  void ConvertPairs(const std::vector<roi_pair>& pairs, LayoutArrays& output, bool main_picture) const;
  // The engine's pairs of one list into pairs_; false when the engine refused.
  bool FetchROIPairs(int64_t type, int size);
  bool FetchSubwindowROIPairs(int64_t type, int size);

  // Tuning and icons (IKetrelServiceManageTuning.cpp).
  unsigned FlagMask() const;
  std::string IconPath(const std::string& name) const;
  void ReplaceIcon(const std::string& path, std::string& field, const char* default_name, const char* log_name,
                   const std::function<void(const char*)>& load);

  Dependencies deps_;
  std::shared_ptr<Observers> observers_;
  std::atomic<bool> released_{false};
  std::atomic<bool> frame_in_flight_{false};

  // Engine objects (released through the factory only). Methods on a caller's thread use them
  // under a shared hold of engine_mutex_; release, on the queue, takes it alone.
  mutable std::shared_mutex engine_mutex_;
  IKETREL_FRAME_MANAGER* m_frame_manager = nullptr;
  IKETREL_DETECTOR* detector_wrapper_inst = nullptr;
  IKETREL_TRACKER* m_tracker_correlation = nullptr;
  IKETREL_TRACKER* m_tracker_opticalflow = nullptr;
  IKETREL_FACE_RECOGNIZER* recognizer_wapper_inst = nullptr;
  IKETREL_LAYOUT* layout_wrapper_inst = nullptr;
  IKETREL_LAYOUT_SETTING* layout_setting_wrapper_inst = nullptr;
  mutable std::mutex manager_mutex_;  // the pointer; written on the queue, read anywhere
  std::shared_ptr<RectManager> m_rect_manager_inst;
  std::unique_ptr<KetrelDetectCallback> ketrel_detect_callback;

  // Sizes and scales.
  std::atomic<int> m_video_width{0}, m_video_height{0};  // read by callers, set on the queue
  int m_process_width = 0, m_process_height = 0;
  int m_relayout_width = 0, m_relayout_height = 0;
  std::atomic<int> m_reinit_width{0}, m_reinit_height{0};
  int m_sub_video_width = 0, m_sub_video_height = 0;
  unsigned buffer_size = 0, sub_video_buffer_size = 0, relayout_buffer_size = 0;
  std::atomic<int> m_is_360_fov{0};
  std::atomic<float> m_editview_scale_panorama{1.0f};
  float m_process_scale = 1.0f, m_scale = 1.0f, m_scale_panorama = 1.0f;
  std::atomic<bool> m_enable_relayout{false};
  std::atomic<bool> reinit{false};

  // Detection.
  std::atomic<bool> m_one_click_detect{false}, m_enable_auto_detect{false}, m_force_do_detect{false};
  std::atomic<bool> m_enable_reinforcement_detect{true};
  std::atomic<int> m_detect_interval_ms{0};
  std::atomic<int64_t> m_auto_detect_interval_{0};  // microseconds of the injected clock
  std::atomic<float> m_detect_conf_ratio{0.6f};
  std::atomic<int> m_detect_model_type{2};
  int img_id = 0;
  bool rects_updated = false;
  bool rects_merged_ = false;  // the detection step already merged the newest result
  std::vector<rect> orig_detect_rect, adjust_detect_rects, temp_track_rect;

  // Layout and display.
  mutable std::recursive_mutex rect_lock_;  // the fixed rectangles
  rect m_focus_manual_rect, m_pip_manual_rect, m_180_move_icon_rect;
  std::atomic<int> m_focusmode_policy{1};
  std::atomic<float> m_direction{0.0f};
  std::atomic<bool> m_is_voice{false};
  std::atomic<int> m_voice_angle_offset{0};
  std::atomic<bool> enable_beamforming{false};
  std::atomic<int> datumPoint{0}, offset_{0};
  std::vector<std::pair<int, PersonInfo>> tags;
  // What the layout was last told per region id: name, company, title (defaults applied).
  std::map<int, std::array<std::string, 3>> sent_tags_;
  std::vector<int> tag_ids_seen_;
  std::atomic<int64_t> detections_requested_{0}, detections_run_{0}, detections_skipped_{0};
  int drag_icon_target_size = 0, positions = 6;
  unsigned m_auto_fit_rect_width_pixels = 250;
  std::atomic<int> m_min_side_length{320};
  std::atomic<int> m_tracker_type{1};
  std::atomic<int64_t> current_mode{0};
  std::atomic<bool> m_enable_mirror{false}, draw_sub_video{false}, m_do_face_recognition{false};
  std::atomic<bool> m_enable_draw_ref_line{false};
  std::atomic<bool> m_enable_auto_fit{true}, m_enable_sub_window_draw_rect{true};
  std::atomic<bool> m_draw_normal_rect{true}, m_draw_tracking_rect{true}, m_draw_ignore_rect{true};
  PersonInfo m_current_person_info;
  std::vector<int> m_all_person_id;

  mutable std::mutex icon_mutex_;
  std::string defaultLogoPath, voiceIndicatorIconPath, pinIconPath_, anchorPointSymbolPath, normalTagPath,
      trackTagPath, speakTagPath;

  // The frame copy: one contiguous NV12 block of the source size, made on the first frame.
  std::vector<std::uint8_t> detectBuffer;

  // Per-frame scratch, kept between frames so that a warm frame allocates little.
  std::vector<rect> untracked_, tracked_, obstacles_, raw_, refined_;
  std::vector<roi_pair> pairs_;
  std::vector<int> pins_;
  // Shared with the deliveries, which give each result back after the layout closure.
  std::shared_ptr<LayoutResultPool> layout_results_ = std::make_shared<LayoutResultPool>();

  // Last: it finishes the queued work before the fields above go.
  std::unique_ptr<SerialQueue> processQueue;
};
