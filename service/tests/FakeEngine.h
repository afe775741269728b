#pragma once

// Recording stand-ins for the engine objects the facade owns. Every call that matters to the
// per-frame order is written to one shared log as "object.Call args".

#include <deque>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "KetrelObjectFactory.h"

class CallLog {
 public:
  void Add(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  std::vector<std::string> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // Lines that start with `prefix`, in order.
  std::vector<std::string> With(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& line : Lines()) {
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    }
    return out;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

class FakeFrameManager : public IKETREL_FRAME_MANAGER {
 public:
  explicit FakeFrameManager(CallLog& log) : log_(log) {}
  // Like the engine's pool: while running it only compares the size it is given.
  bool Initialize(int w, int h, bool, Ketrel_FrameBufferType) override {
    log_.Add("pool.Initialize " + std::to_string(w) + "x" + std::to_string(h));
    if (running) return w == width && h == height;
    width = w, height = h, running = true;
    return true;
  }
  void Stop() override {
    log_.Add("pool.Stop");
    running = false;
  }
  int AddFrame(const uint8_t* nv12, int w, int h, bool bgr, bool gray) override {
    if (on_add) on_add();
    log_.Add(std::string("pool.AddFrame bgr=") + (bgr ? "1" : "0") + " gray=" + (gray ? "1" : "0"));
    if (w != width || h != height || !nv12) return -1;
    last_frame.assign(nv12, nv12 + static_cast<size_t>(w) * h * 3 / 2);
    return ++next_id;
  }
  bool ObtainFrame(int id) override { return log_.Add("pool.ObtainFrame " + std::to_string(id)), true; }
  bool ReleaseFrame(int id) override { return log_.Add("pool.ReleaseFrame " + std::to_string(id)), true; }

  std::function<void()> on_add;  // runs inside AddFrame, on the caller's thread
  std::vector<uint8_t> last_frame;
  int width = 0, height = 0, next_id = 0;
  bool running = false;

 private:
  CallLog& log_;
};

class FakeDetector : public IKETREL_DETECTOR {
 public:
  explicit FakeDetector(CallLog& log) : log_(log) {}
  bool Initialize(int, int, bool, Ketrel_Detect_Model model, float threshold, Ketrel_FrameBufferType) override {
    log_.Add("detector.Initialize model=" + std::to_string(model) + " threshold=" + std::to_string(threshold));
    return true;
  }
  void SetMinRectSideLength(int length) override { log_.Add("detector.SetMinRectSideLength " + std::to_string(length)); }
  void EnableReinforcementDetect(bool) override { log_.Add("detector.EnableReinforcementDetect"); }
  void Stop() override {}
  bool Detect(int id, bool do_detect) override {
    log_.Add("detector.Detect " + std::to_string(id) + (do_detect ? " detect" : " queue"));
    if (on_detect) on_detect();
    // A busy detector answers a detection request false: it is skipped.
    const bool taken = do_detect && !busy.load();
    if (taken && stays_busy) busy = true;
    return taken;
  }
  std::function<void()> on_detect;  // runs on the processing queue inside Detect
  std::atomic<bool> busy{false};    // a detection is running
  bool stays_busy = false;          // a taken request keeps the detector busy until told
  // Answers the next scripted result once.
  int GetDetectRectsCount(int* count) override {
    std::lock_guard lock(mutex_);
    if (results.empty()) return -1;
    fetched_ = results.front();
    results.pop_front();
    *count = static_cast<int>(fetched_.size());
    return 1;
  }
  int GetDetectRects(rect* detect, rect* adjusted, int count) override {
    std::lock_guard lock(mutex_);
    if (count != static_cast<int>(fetched_.size())) return -1;
    for (int i = 0; i < count; ++i) detect[i] = adjusted[i] = fetched_[static_cast<size_t>(i)];
    return 1;
  }
  void SetDetectCallback(DetectCallback*) override { log_.Add("detector.SetDetectCallback"); }
  void SetFrameManager(IKETREL_FRAME_MANAGER*) override { log_.Add("detector.SetFrameManager"); }
  void SetKetrelDetectorMode(bool network) override {
    log_.Add(std::string("detector.SetKetrelDetectorMode ") + (network ? "network" : "caller"));
  }
  void SetDetectRects(rect*, int count) override { log_.Add("detector.SetDetectRects " + std::to_string(count)); }

  void Script(std::vector<rect> result) {
    std::lock_guard lock(mutex_);
    results.push_back(std::move(result));
  }

 private:
  CallLog& log_;
  std::mutex mutex_;
  std::deque<std::vector<rect>> results;
  std::vector<rect> fetched_;
};

class FakeTracker : public IKETREL_TRACKER {
 public:
  FakeTracker(CallLog& log, std::string name) : log_(log), name_(std::move(name)) {}
  bool Initialize(int, int, bool, Ketrel_Track_Type type) override {
    log_.Add(name_ + ".Initialize type=" + std::to_string(type));
    return true;
  }
  void Stop() override {}
  bool Track(int id) override { return log_.Add(name_ + ".Track " + std::to_string(id)), true; }
  void SetTrackRects(rect* rects, int count) override {
    log_.Add(name_ + ".SetTrackRects " + std::to_string(count));
    following.assign(rects, rects + count);
  }
  int GetTrackRectsCount(int* count) override {
    *count = following.empty() ? -1 : static_cast<int>(following.size());
    return *count < 0 ? -1 : 1;
  }
  int GetTrackRects(rect* rects, int count) override {
    if (count != static_cast<int>(following.size())) return -1;
    for (int i = 0; i < count; ++i) rects[i] = following[static_cast<size_t>(i)];
    return 1;
  }
  void SetTrackCallback(TrackCallback*) override {}
  int GetTrackConfidences(double*, int) override { return -1; }
  void SetFrameManager(IKETREL_FRAME_MANAGER*) override { log_.Add(name_ + ".SetFrameManager"); }

  std::vector<rect> following;

 private:
  CallLog& log_;
  std::string name_;
};

// A closed store, or one person when `person` is set.
class FakeRecognizer : public IKETREL_FACE_RECOGNIZER {
 public:
  explicit FakeRecognizer(CallLog& log) : log_(log) {}
  bool Initialize(const char*) override { return false; }
  void Stop() override { log_.Add("recognizer.Stop"); }
  void SetRecognizeCallback(RecognizeCallback*) override {}
  void Inference(const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, bool) override {}
  void Inference(const float*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                 bool) override {}
  void RegisterFaceAsPerson(const uint8_t*, int32_t, int32_t, const PersonInfo&) override {}
  void RegisterFaceAsPerson(const float*, int32_t, const uint8_t*, int32_t, int32_t, const PersonInfo&) override {}
  void MergeFaceToPerson(const uint8_t*, int32_t, int32_t, int32_t) override {}
  void MergeFaceToPerson(const float*, int32_t, const uint8_t*, int32_t, int32_t, int32_t) override {}
  void GetPersonInfo(int32_t id, PersonInfo& info) override {
    lookups.push_back(id);
    if (has_person && id == person.person_id) info = person;
  }
  void GetFaceInfo(int32_t, FaceInfo&) override { log_.Add("recognizer.GetFaceInfo"); }
  int32_t GetAllPersonInfosCount(int32_t* count) override { return *count = 0; }
  void GetAllPersonInfosContent(PersonInfo*, int32_t) override {}
  int32_t GetAllFaceInfosCountByPerson(int32_t* count, int32_t person_id) override {
    lookups.push_back(person_id);
    return *count = static_cast<int32_t>(faces.size());
  }
  void GetAllFaceInfosContentByPerson(FaceInfo* out, int32_t n) override {
    for (int32_t i = 0; i < n && i < static_cast<int32_t>(faces.size()); ++i) out[i] = faces[static_cast<size_t>(i)];
  }
  bool UpdatePersonInfo(int32_t, const PersonInfo& info) override {
    if (!has_person) return false;
    person = info;
    return true;
  }
  bool DeletePerson(int32_t) override { return false; }
  bool DeleteFace(int32_t) override { return false; }
  bool DeleteFaces(const int32_t*, int32_t) override { return false; }
  void RemoveUnnamedPerson() override {}
  bool ChangePersonThumbnailFace(int32_t person, int32_t face) override {
    log_.Add("recognizer.ChangePersonThumbnailFace " + std::to_string(person) + " " + std::to_string(face));
    return false;
  }
  bool MergePerson(int32_t person, int32_t target) override {
    log_.Add("recognizer.MergePerson " + std::to_string(person) + " " + std::to_string(target));
    return false;
  }
  bool CorrectFace(int32_t, int32_t) override { return false; }
  bool SetPersonHidden(int32_t, bool) override { return false; }
  bool ClearDatabase() override { return false; }

  bool has_person = false;
  PersonInfo person;
  std::vector<FaceInfo> faces;  // every person's faces
  std::vector<int> lookups;

 private:
  CallLog& log_;
};

class FakeLayout : public IKETREL_LAYOUT {
 public:
  explicit FakeLayout(CallLog& log) : log_(log) {}
  void Initialize(bool, int, int, int w, int h, int ew, int eh, bool) override {
    log_.Add("layout.Initialize " + std::to_string(w) + "x" + std::to_string(h) + " edit " + std::to_string(ew) +
             "x" + std::to_string(eh));
  }
  void ReInitialize(bool, int, int, int w, int h, int, int, bool) override {
    log_.Add("layout.ReInitialize " + std::to_string(w) + "x" + std::to_string(h));
  }
  bool SetTarrowCameraFOV(int, int, int, int, int) override { return true; }
  bool SetVerticalFOVShiftValue(int) override { return true; }
  bool SetDefaultLogo(const char* p) override { return Icon("SetDefaultLogo", p); }
  bool SetVoiceIndicatorIcon(const char* p) override { return Icon("SetVoiceIndicatorIcon", p); }
  bool SetPinIcon(const char* p) override { return Icon("SetPinIcon", p); }
  bool SetDisplayBannerDragIcon(const char* p, int, int, int) override { return Icon("SetDisplayBannerDragIcon", p); }
  void EnableBeamforming(bool) override {}
  void EnableMirror(bool on) override { log_.Add(std::string("layout.EnableMirror ") + (on ? "1" : "0")); }
  bool SetNameTagBackground(const char* p, Ketrel_RectType) override { return Icon("SetNameTagBackground", p); }
  void SetRectColor(Ketrel_RectType, int, int, int) override {}
  bool SetAnchorPointSymbol(const char* p) override { return Icon("SetAnchorPointSymbol", p); }
  bool SetIgnoreIcon(const char* p) override { return Icon("SetIgnoreIcon", p); }
  bool SetLookupFilterTexture(const char*) override { return true; }
  void SetVADAndDOA(bool, int angle) override { log_.Add("layout.SetVADAndDOA " + std::to_string(angle)); }
  void SetRects(const rect*, int tracked, const rect*, int untracked) override {
    log_.Add("layout.SetRects " + std::to_string(tracked) + " " + std::to_string(untracked));
  }
  void SetSrcToSubwindow(uint8_t*, int, int, uint8_t*, int, int) override {}
  void DoBufferLayout(uint8_t*, uint8_t*) override {}
  void SetPinIds(int, const int*) override {}
  void DoBufferLayout_ROIPairs() override { log_.Add("layout.DoBufferLayout_ROIPairs"); }
  void SetSrcToSubwindow_ROIPairs(int, int, int, int) override { log_.Add("layout.SetSrcToSubwindow_ROIPairs"); }
  void SetDisplayMode(Ketrel_DisplayMode m) override { mode = m; }
  Ketrel_DisplayMode GetDisplayMode() override { return mode; }
  void SetFocusModePattern(Ketrel_FocusMode_Pattern p) override { pattern = p; }
  int GetDiplayBannerHeight() override { return 0; }
  void SetDisplayBannerOffset(int) override {}
  void SetFocusModeROIExtendPixel(unsigned) override {}
  bool GetDisplayBannerDragIconRect(rect* out, Ketrel_Corner) override {
    *out = {10, 20, 30, 40, -1};
    return true;
  }
  void EnableGridModeMerge(bool) override {}
  void SetGridModeGridMaximum(int) override {}
  void SetComposeModeGridMaximum(int) override {}
  void SetPIPSmallWindowSize(Ketrel_Size size) override { log_.Add("layout.SetPIPSmallWindowSize " + std::to_string(size)); }
  void SetBasePositionSrcXOffset(int) override {}
  void SetAngleTolerance(int) override {}
  void SetNameTag(int id, const char* name, const char* company, const char* title) override {
    log_.Add("layout.SetNameTag " + std::to_string(id) + " " + name + " / " + company + " / " + title);
  }
  void RemoveNameTag(int) override {}
  void SetFixedRect(Ketrel_DisplayMode m, rect) override { log_.Add("layout.SetFixedRect " + std::to_string(m)); }
  void SetDraggingRect(int) override {}
  void SetManualRect(int) override {}
  void EnableSubwindowRectDisplay(bool) override {}
  void SetSubwindowRectVisible(unsigned mask) override { visible_mask = mask; }
  void SetObstacleRects(const rect*, int count) override { log_.Add("layout.SetObstacleRects " + std::to_string(count)); }
  void SetSubwindowIconVisible(unsigned) override {}
  void SetMouseHoverRect(int) override {}
  void DisplayViewShowExtraTag(bool) override {}
  bool GetDataInt(Ketrel_QueryData_Int, int*) override { return false; }
  bool GetROIPairCount(Ketrel_ROIPairType type, int* count) override {
    *count = static_cast<int>(pairs[type].size());
    return true;
  }
  bool GetROIPairs(Ketrel_ROIPairType type, int capacity, roi_pair* out) override {
    if (capacity < static_cast<int>(pairs[type].size())) return false;
    for (size_t i = 0; i < pairs[type].size(); ++i) out[i] = pairs[type][i];
    return true;
  }
  bool GetSubwindowROIPairCount(Ketrel_ROIPairType type, int* count) override { return GetROIPairCount(type + 10, count); }
  bool GetSubwindowROIPairs(Ketrel_ROIPairType type, int capacity, roi_pair* out) override {
    return GetROIPairs(type + 10, capacity, out);
  }

  int mode = 0, pattern = 1;
  unsigned visible_mask = 0;
  std::map<int, std::vector<roi_pair>> pairs;  // list type (small window: type + 10)

 private:
  bool Icon(const char* call, const char* path) {
    log_.Add(std::string("layout.") + call + " " + path);
    return true;
  }
  CallLog& log_;
};

class FakeLayoutSetting : public IKETREL_LAYOUT_SETTING {
 public:
  void EnableShowScaleFactor(bool) override {}
  void SetROIGroupThreshold(int, int) override {}
  void SetStableROITolerance(int, int) override {}
  void EnableGridModeAnimation(bool) override {}
  void SetGridModeAnimationSpeed(int) override {}
  void SetBeamformingHightlightLimitTime(int) override {}
  void SetSpeakerClearTime(int) override {}
  void SetEnlargeScaleLimit(float) override {}
  void AlwaysApplyTransitionAnimationForSpeakerMode(bool) override {}
  void SetMinSrcHeightScale(float) override {}
  void SetAnimationUpdateWeight(float) override {}
  void SetTransitionAnimationFrameNumber(int) override {}
  void EnableNameTag(bool) override {}
  void SetEffectInst(void*) override {}
  void SetEffectType(int) override {}
  void SetEffectDefaultFilter(FilterType, float) override {}
};

// Owns the fakes it makes; release is recorded and the object kept for inspection.
class FakeEngine : public KetrelObjectFactory {
 public:
  IKETREL_FRAME_MANAGER* CreateFrameManager() override { return pool = Keep<FakeFrameManager>(log); }
  IKETREL_DETECTOR* CreateDetector() override { return detector = Keep<FakeDetector>(log); }
  IKETREL_TRACKER* CreateTracker() override {
    FakeTracker* made = Keep<FakeTracker>(log, correlation ? "flow" : "corr");
    (correlation ? flow : correlation) = made;
    return made;
  }
  IKETREL_FACE_RECOGNIZER* CreateRecognizer() override { return recognizer = Keep<FakeRecognizer>(log); }
  IKETREL_LAYOUT* CreateLayout() override { return layout = Keep<FakeLayout>(log); }
  IKETREL_LAYOUT_SETTING* CreateLayoutSetting() override { return Keep<FakeLayoutSetting>(); }

  void Release(IKETREL_FRAME_MANAGER*) override { log.Add("release pool"); }
  void Release(IKETREL_DETECTOR*) override { log.Add("release detector"); }
  void Release(IKETREL_TRACKER* t) override { log.Add(t == correlation ? "release corr" : "release flow"); }
  void Release(IKETREL_FACE_RECOGNIZER*) override { log.Add("release recognizer"); }
  void Release(IKETREL_LAYOUT*) override { log.Add("release layout"); }
  void Release(IKETREL_LAYOUT_SETTING*) override { log.Add("release layout setting"); }

  CallLog log;
  FakeFrameManager* pool = nullptr;
  FakeDetector* detector = nullptr;
  FakeTracker* correlation = nullptr;
  FakeTracker* flow = nullptr;
  FakeRecognizer* recognizer = nullptr;
  FakeLayout* layout = nullptr;

 private:
  template <typename T, typename... A>
  T* Keep(A&&... args) {
    auto object = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = object.get();
    objects_.push_back(std::unique_ptr<void, void (*)(void*)>(object.release(), [](void* p) { delete static_cast<T*>(p); }));
    return raw;
  }
  std::vector<std::unique_ptr<void, void (*)(void*)>> objects_;
};
