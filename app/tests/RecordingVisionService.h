/*
 * Implements the vision interface for tests by turning calls into text and leaving the moment of
 * frame completion to the test. A frame is logged first, then its completion either waits in
 * pending_ or goes straight to the main queue, depending on autoComplete. Layout results also
 * travel through that queue, whereas the detect observers run directly in the thread that fires
 * them. The call list, the held completions and the observers share one mutex, so a test can
 * inspect them while another thread submits frames.
 */
#pragma once

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Manager/IVisionService.h"
#include "dispatch/MainQueue.h"

// A vision service that records every call as text ("setup(3840,1920,...)") and holds each
// frame's completion until the test finishes it (or posts it at once with autoComplete). Its
// region queries find nothing: no region, no held rectangle, no focus rectangle (-1s).
class RecordingVisionService : public IVisionService {
 public:
  // The queue is kept by reference and must outlive this service.
  explicit RecordingVisionService(MainQueue& main) : main_(main) {}

  // Returns a copy made under the lock, so the caller can walk through it while further calls are
  // being recorded.
  std::vector<std::string> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // The calls whose text starts with `prefix`.
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& call : Calls()) {
      // Searching backwards from position 0 can match only at the start of the text. The prefix
      // need not end at a name or number: "setFitMode(1" also finds "setFitMode(10)", so include
      // the closing bracket when the exact argument matters.
      if (call.rfind(prefix, 0) == 0) out.push_back(call);
    }
    return out;
  }
  int Count(const std::string& prefix) const { return static_cast<int>(CallsStartingWith(prefix).size()); }
  void ClearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }
  // Posts the oldest held completion to the main queue; false when none is held.
  bool CompleteFrame() {
    // The completion is moved out under the lock and posted after the lock is released, so the
    // queue's own code never runs with mutex_ held. Taking the front keeps completions in the
    // order in which the frames arrived.
    Callback complete;
    {
      std::lock_guard lock(mutex_);
      if (pending_.empty()) return false;
      complete = std::move(pending_.front());
      pending_.erase(pending_.begin());
    }
    main_.Post(std::move(complete));
    return true;
  }
  std::size_t PendingFrames() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
  }
  // Stays true after a release until ClearCalls wipes the list, since the answer is derived from
  // the recorded text.
  bool Released() const { return Count("releaseKetrelInst") > 0; }
  // Unlike Released, this is a separate flag that ClearCalls doesn't reset: once a release has
  // happened with a completion still held, it remains true.
  bool released_with_frame_pending() const { return releasedWithPending_; }

  // Results the service "lays out" for a frame, delivered on the main queue.
  void DeliverLayout(const LayoutResult& result) {
    // The observer is copied now and the result is captured by value, so the posted task needs
    // neither this object nor the caller's result. An observer registered after this call doesn't
    // get this layout, and with none registered the task does nothing.
    LayoutCallback layout;
    {
      std::lock_guard lock(mutex_);
      layout = layout_;
    }
    main_.Post([layout, result] {
      if (layout) layout(result);
    });
  }
  // Calls the observer before returning, with no trip through the main queue as DeliverLayout
  // makes; without an observer nothing happens.
  void FireDetect() {
    std::lock_guard lock(mutex_);
    if (detect_) detect_();
  }
  void FireDetectOnce() {
    std::lock_guard lock(mutex_);
    if (detectOnce_) detectOnce_();
  }

  // Affects only frames submitted after it changes. Completions already held still need
  // CompleteFrame.
  bool autoComplete = false;
  // Backs GetAccumulateDetectionStatus, so a test can set the answer directly without leaving an
  // EnableAccumulateDetection entry in the log.
  bool accumulate = false;

  void initManager() override { Record("initManager"); }
  void setup(double a, double b, double c, double d, double e, double f, double g, double h, bool is360,
             const char* db) override {
    // The eight numbers are written in parameter order through N, so whole values carry no
    // decimals. db is appended as text and therefore must point to a string.
    Record("setup(" + N(a) + "," + N(b) + "," + N(c) + "," + N(d) + "," + N(e) + "," + N(f) + "," + N(g) + "," +
           N(h) + "," + (is360 ? "true" : "false") + "," + db + ")");
  }
  void reset(double w, double h) override { Record("reset(" + N(w) + "," + N(h) + ")"); }
  void releaseKetrelInst() override {
    // Takes the lock itself instead of calling Record, so that the check for held frames and the
    // log entry form one step. Record would lock the same non-recursive mutex again. Held
    // completions are kept and can still be posted afterwards.
    std::lock_guard lock(mutex_);
    if (!pending_.empty()) releasedWithPending_ = true;
    calls_.push_back("releaseKetrelInst");
  }
  void imageProcessWithPixelBuffer(const std::shared_ptr<PixelBuffer>& frame, Callback complete) override {
    // Logged before the completion is dealt with, so the entry is there by the time the completion
    // can run. A 3840 by 1920 frame with sequence 12 reads "frame(3840x1920#12)". The frame must
    // not be null.
    Record("frame(" + std::to_string(frame->width()) + "x" + std::to_string(frame->height()) + "#" +
           std::to_string(frame->sequence()) + ")");
    if (autoComplete) {
      // Posted, not called, so even an immediate completion goes through the main queue like one
      // released by CompleteFrame.
      main_.Post(std::move(complete));
      return;
    }
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(complete));
  }
  // There is a single slot for each kind of observer: registering again replaces the earlier one.
  // Registration isn't recorded, so it doesn't show up in Calls.
  void addDetectObservable(Callback c) override {
    std::lock_guard lock(mutex_);
    detect_ = std::move(c);
  }
  void addDetectOnceObservable(Callback c) override {
    std::lock_guard lock(mutex_);
    detectOnce_ = std::move(c);
  }
  void addLayoutObservable(LayoutCallback c) override {
    std::lock_guard lock(mutex_);
    layout_ = std::move(c);
  }
  void setAngle(int angle, int enable) override { Record("setAngle(" + I(angle) + "," + I(enable) + ")"); }
  void EnableBeamforming(bool e) override { Record("EnableBeamforming(" + B(e) + ")"); }
  void SetVoiceAngleOffset(int v) override { Record("SetVoiceAngleOffset(" + I(v) + ")"); }
  void SetStableROITolerance(int a, int b) override { Record("SetStableROITolerance(" + I(a) + "," + I(b) + ")"); }
  void SetBeamformingHightlightTime(int v) override { Record("SetBeamformingHightlightTime(" + I(v) + ")"); }
  void SetSpeakerClearTime(int v) override { Record("SetSpeakerClearTime(" + I(v) + ")"); }
  void SetMinRectSideLength(int v) override { Record("SetMinRectSideLength(" + I(v) + ")"); }
  void SetFocusModeROIExtendPixel(std::uint32_t v) override {
    Record("SetFocusModeROIExtendPixel(" + std::to_string(v) + ")");
  }
  void SetAngleTolerance(int v) override { Record("SetAngleTolerance(" + I(v) + ")"); }
  void SetDetectResultOverlappingThreshold(float v) override {
    // The float widens to double on the way into N. With 0.3f that is slightly more than 0.3, but
    // six significant digits still print "0.3".
    Record("SetDetectResultOverlappingThreshold(" + N(v) + ")");
  }
  void SetDetectRectDirtyThreshold(int v) override { Record("SetDetectRectDirtyThreshold(" + I(v) + ")"); }
  void SetPIPEnlargeScaleLimit(float v) override { Record("SetPIPEnlargeScaleLimit(" + N(v) + ")"); }
  void SetMaxGridCount(int v) override { Record("SetMaxGridCount(" + I(v) + ")"); }
  void SetTrackerType(std::int64_t v) override { Record("SetTrackerType(" + std::to_string(v) + ")"); }
  void SetFaceEnlargeRatio(double v) override { Record("SetFaceEnlargeRatio(" + N(v) + ")"); }
  void SetDetectConfThreshold(float v) override { Record("SetDetectConfThreshold(" + N(v) + ")"); }
  void SetVideoPanWeight(float v) override { Record("SetVideoPanWeight(" + N(v) + ")"); }
  void SetTransitionFrameCount(int v) override { Record("SetTransitionFrameCount(" + I(v) + ")"); }
  void EnableROIAutoMerge(bool v) override { Record("EnableROIAutoMerge(" + B(v) + ")"); }
  void SetPIPSmallWindowSize(std::int64_t v) override { Record("SetPIPSmallWindowSize(" + std::to_string(v) + ")"); }
  void SetMinSrcHeightScale(float v) override { Record("SetMinSrcHeightScale(" + N(v) + ")"); }
  void SetManualFocusRectInitPlace(int x, int y, int w, int h) override {
    Record("SetManualFocusRectInitPlace(" + I(x) + "," + I(y) + "," + I(w) + "," + I(h) + ")");
  }
  void SetPresentRectInitPlace(int x, int y, int w, int h) override {
    Record("SetPresentRectInitPlace(" + I(x) + "," + I(y) + "," + I(w) + "," + I(h) + ")");
  }
  void EnableAutoDetectTracking() override { Record("EnableAutoDetectTracking"); }
  void DisableAutoDetectTracking() override { Record("DisableAutoDetectTracking"); }
  void EnableAccumulateDetection(bool e) override {
    accumulate = e;
    Record("EnableAccumulateDetection(" + B(e) + ")");
  }
  // Leaves no log entry, so polling the status doesn't disturb a test that compares the whole call
  // list.
  bool GetAccumulateDetectionStatus() const override { return accumulate; }
  void enableAutoDetect(bool e, int interval) override { Record("enableAutoDetect(" + B(e) + "," + I(interval) + ")"); }
  void detectOnce() override { Record("detectOnce"); }
  void setDisplayMode(std::int64_t v) override { Record("setDisplayMode(" + std::to_string(v) + ")"); }
  void setFitMode(std::int64_t v) override { Record("setFitMode(" + std::to_string(v) + ")"); }
  void enableSmallVideoWindow(bool e) override { Record("enableSmallVideoWindow(" + B(e) + ")"); }
  void DrawNormalRect(bool d) override { Record("DrawNormalRect(" + B(d) + ")"); }
  void DrawTrackingRect(bool d) override { Record("DrawTrackingRect(" + B(d) + ")"); }
  void DrawIgnoreRect(bool d) override { Record("DrawIgnoreRect(" + B(d) + ")"); }

  void enableDrawRefLine(bool e) override { Record("enableDrawRefLine(" + B(e) + ")"); }
  void enableDrawRect(bool e) override { Record("enableDrawRect(" + B(e) + ")"); }
  void StartIgnoreAreaEditing() override { Record("StartIgnoreAreaEditing"); }
  void EndIgnoreAreaEditing(bool commit) override { Record("EndIgnoreAreaEditing(" + B(commit) + ")"); }
  void setMirror(bool m) override { Record("setMirror(" + B(m) + ")"); }
  void setDatumPoint() override { Record("setDatumPoint"); }

  bool FindRect(int x, int y, bool* is_track, bool* is_detect, int* idx) override {
    // The three outputs are written even though nothing is found, so the caller never reads unset
    // values. None of the pointers may be null.
    Record("FindRect(" + I(x) + "," + I(y) + ")");
    *is_track = *is_detect = false;
    *idx = 0;
    return false;
  }
  void SetTempRect(int a, int b, int c, int d) override { Record("SetTempRect(" + Four(a, b, c, d) + ")"); }
  void AddNewRect(int a, int b, int c, int d) override { Record("AddNewRect(" + Four(a, b, c, d) + ")"); }
  void RemoveRect(bool flag, int idx) override { Record("RemoveRect(" + B(flag) + "," + I(idx) + ")"); }
  void ChangeRectTracked(bool flag, int idx) override {
    Record("ChangeRectTracked(" + B(flag) + "," + I(idx) + ")");
  }
  void ClearAllRect() override { Record("ClearAllRect"); }
  void TrackAllRects() override { Record("TrackAllRects"); }
  void UntrackAllRects() override { Record("UntrackAllRects"); }
  void PinRect(int idx) override { Record("PinRect(" + I(idx) + ")"); }
  bool IsRectPinned(int idx) override {
    Record("IsRectPinned(" + I(idx) + ")");
    return false;
  }
  bool StartTransformRect(int unused, int idx) override {
    // The first argument is logged as well, so tests can see what the caller passes there. The
    // false answer tells the caller that no region is now held.
    Record("StartTransformRect(" + I(unused) + "," + I(idx) + ")");
    return false;
  }
  void EndTransformRect() override { Record("EndTransformRect"); }
  void GetTransformingRect(int* x, int* y, int* w, int* h) override {
    Record("GetTransformingRect");
    *x = *y = *w = *h = 0;
  }
  void SetTransformingRect(int x, int y, int w, int h) override {
    Record("SetTransformingRect(" + Four(x, y, w, h) + ")");
  }
  void SetFocusModeManualRect(int x, int y, int w, int h) override {
    Record("SetFocusModeManualRect(" + Four(x, y, w, h) + ")");
  }
  void GetFocusModeManualRect(int* x, int* y, int* w, int* h) override {
    Record("GetFocusModeManualRect");
    *x = *y = *w = *h = -1;
  }
  void GetViewMoveIconRect(int* x, int* y, int* w, int* h) override {
    Record("GetViewMoveIconRect");
    *x = *y = *w = *h = 0;
  }
  void SetHeightOffsetFor180Video(int offset) override { Record("SetHeightOffsetFor180Video(" + I(offset) + ")"); }
  void setContentOffset(int d) override { Record("setContentOffset(" + I(d) + ")"); }

 private:
  static std::string Four(int a, int b, int c, int d) { return I(a) + "," + I(b) + "," + I(c) + "," + I(d); }
  // %g keeps six significant digits and drops trailing zeros: 3840.0 becomes "3840" and 0.25 stays
  // "0.25", while 1234567 becomes "1.23457e+06". Expected strings have to be written in that form.
  static std::string N(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
  }
  static std::string I(int v) { return std::to_string(v); }
  static std::string B(bool v) { return v ? "true" : "false"; }
  // The common way into the call list. It takes mutex_ itself, so it must not be called by code
  // that already holds it.
  void Record(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }

  MainQueue& main_;
  // Mutable so that const readers such as Calls and PendingFrames can lock it. It is not
  // recursive.
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  // In order of arrival, oldest first; CompleteFrame relies on this.
  std::vector<Callback> pending_;
  Callback detect_, detectOnce_;
  LayoutCallback layout_;
  bool releasedWithPending_ = false;
};
