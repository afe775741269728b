/*
 * Turns calls on a layout engine into lines of text that can be replayed later, while the engine
 * keeps working as usual. The two recorders implement the engine's interfaces, so a caller uses
 * them in place of the real objects, and each holds a reference to the real one and to a log. A
 * call becomes a Line from Begin, takes its arguments through chained appends and goes out through
 * Write. When both recorders share one log, layout and setting calls end up in a single sequence,
 * which a replay needs to repeat them in order.
 */
#pragma once

#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "IKETREL_LAYOUT.h"
#include "IKETREL_LAYOUT_SETTING.h"
#include "LayoutHandler/LayoutClock.h"

// Writes layout calls in the text form of LayoutCallText.h, each stamped with `clock` when it
// is written. Safe from any thread; lines never interleave and their stamps never go back.
class LayoutCallLog {
 public:
  // Paths below `resource_root` are written relative to it, so a recording replays on another
  // machine with that machine's resources.
  LayoutCallLog(std::ostream& out, const LayoutClock& clock, std::string resource_root = {});

  // One line under construction.
  class Line {
   public:
    // Copies the method name into the line, so `method` need not outlive the call, but it must not
    // be null.
    explicit Line(const char* method) : text_(method) {}
    Line& Int(int64_t v);
    // Goes out as the integer 1 or 0, so the text form needs no separate spelling for booleans.
    Line& Bool(bool v) { return Int(v ? 1 : 0); }
    Line& Float(float v);
    Line& Rect(const rect& r);
    Line& Rects(const rect* rects, int count);
    Line& Ints(const int* values, int count);
    Line& String(const char* s, const std::string& resource_root);
    // Keeps only whether a pointer was given, since an address means nothing to a later run: a
    // buffer becomes 1, null becomes 0.
    Line& Present(const void* p) { return Bool(p != nullptr); }
    const std::string& text() const { return text_; }

   private:
    std::string text_;
  };

  // Touches no member, so threads can build their lines side by side without the lock. The stamp
  // comes from Write, not from here, so a line that is begun early but written late carries the
  // later time.
  Line Begin(const char* method) const { return Line(method); }
  void Write(const Line& line);
  const std::string& resource_root() const { return resource_root_; }
  int64_t lines() const;

 private:
  // The stream and the clock are borrowed and must outlive the log.
  std::ostream& out_;
  const LayoutClock& clock_;
  std::string resource_root_;
  // Mutable so that const members such as lines() can lock it too.
  mutable std::mutex mutex_;
  int64_t lines_ = 0;
};

// Records every call, then forwards it to `inner`.
class RecordingLayout : public IKETREL_LAYOUT {
 public:
  // Both arguments are kept as references and must outlive the recorder. Calls made on `inner`
  // directly bypass the log and leave no line.
  RecordingLayout(IKETREL_LAYOUT& inner, LayoutCallLog& log) : inner_(inner), log_(log) {}

  // Ids of the rects of the last SetRects, tracked first.
  std::vector<int> LastRectIds() const;

  void Initialize(bool is_360, int src_w, int src_h, int out_w, int out_h, int edit_w, int edit_h,
                  bool unused) override;
  void ReInitialize(bool is_360, int src_w, int src_h, int out_w, int out_h, int edit_w, int edit_h,
                    bool unused) override;
  bool SetTarrowCameraFOV(int a, int b, int c, int d, int e) override;
  bool SetVerticalFOVShiftValue(int value) override;
  bool SetDefaultLogo(const char* path) override;
  bool SetVoiceIndicatorIcon(const char* path) override;
  bool SetPinIcon(const char* path) override;
  bool SetDisplayBannerDragIcon(const char* path, int width, int height, int value) override;
  void EnableBeamforming(bool enable) override;
  void EnableMirror(bool enable) override;
  bool SetNameTagBackground(const char* path, Ketrel_RectType type) override;
  void SetRectColor(Ketrel_RectType type, int y, int u, int v) override;
  bool SetAnchorPointSymbol(const char* path) override;
  bool SetIgnoreIcon(const char* path) override;
  bool SetLookupFilterTexture(const char* path) override;
  void SetVADAndDOA(bool is_voice, int angle) override;
  void SetRects(const rect* tracked, int tracked_count, const rect* untracked, int untracked_count) override;
  void SetSrcToSubwindow(uint8_t* src, int src_w, int src_h, uint8_t* dst, int dst_w, int dst_h) override;
  void DoBufferLayout(uint8_t* in, uint8_t* out) override;
  void SetPinIds(int count, const int* ids) override;
  void DoBufferLayout_ROIPairs() override;
  void SetSrcToSubwindow_ROIPairs(int src_w, int src_h, int edit_w, int edit_h) override;
  void SetDisplayMode(Ketrel_DisplayMode mode) override;
  Ketrel_DisplayMode GetDisplayMode() override;
  void SetFocusModePattern(Ketrel_FocusMode_Pattern pattern) override;
  int GetDiplayBannerHeight() override;
  void SetDisplayBannerOffset(int offset) override;
  void SetFocusModeROIExtendPixel(unsigned int pixels) override;
  bool GetDisplayBannerDragIconRect(rect* out, Ketrel_Corner corner) override;
  void EnableGridModeMerge(bool enable) override;
  void SetGridModeGridMaximum(int count) override;
  void SetComposeModeGridMaximum(int count) override;
  void SetPIPSmallWindowSize(Ketrel_Size size) override;
  void SetBasePositionSrcXOffset(int offset) override;
  void SetAngleTolerance(int degrees) override;
  void SetNameTag(int id, const char* name, const char* company, const char* title) override;
  void RemoveNameTag(int id) override;
  void SetFixedRect(Ketrel_DisplayMode mode, rect r) override;
  void SetDraggingRect(int id) override;
  void SetManualRect(int id) override;
  void EnableSubwindowRectDisplay(bool enable) override;
  void SetSubwindowRectVisible(unsigned int mask) override;
  void SetObstacleRects(const rect* rects, int count) override;
  void SetSubwindowIconVisible(unsigned int mask) override;
  void SetMouseHoverRect(int id) override;
  void DisplayViewShowExtraTag(bool enable) override;
  bool GetDataInt(Ketrel_QueryData_Int kind, int* out) override;
  bool GetROIPairCount(Ketrel_ROIPairType type, int* count) override;
  bool GetROIPairs(Ketrel_ROIPairType type, int capacity, roi_pair* out) override;
  bool GetSubwindowROIPairCount(Ketrel_ROIPairType type, int* count) override;
  bool GetSubwindowROIPairs(Ketrel_ROIPairType type, int capacity, roi_pair* out) override;

 private:
  // Takes the loader as a member pointer, so setters of the form bool(const char*), such as
  // SetPinIcon, can share one body. SetNameTagBackground has a second argument and does not fit
  // this signature.
  bool Path(const char* method, const char* path, bool (IKETREL_LAYOUT::*load)(const char*));

  IKETREL_LAYOUT& inner_;
  LayoutCallLog& log_;
  // Guards last_rect_ids_ apart from the log's own lock. LastRectIds is const and returns a copy,
  // so it can lock this and the caller's ids stay put when SetRects runs again.
  mutable std::mutex ids_mutex_;
  std::vector<int> last_rect_ids_;
};

// Keeps no state of its own besides the two references. Give it the same log as the
// RecordingLayout of that engine, or the order between settings and frames is lost.
class RecordingLayoutSetting : public IKETREL_LAYOUT_SETTING {
 public:
  RecordingLayoutSetting(IKETREL_LAYOUT_SETTING& inner, LayoutCallLog& log) : inner_(inner), log_(log) {}

  void EnableShowScaleFactor(bool enable) override;
  void SetROIGroupThreshold(int first, int second) override;
  void SetStableROITolerance(int min, int max) override;
  void EnableGridModeAnimation(bool enable) override;
  void SetGridModeAnimationSpeed(int frames) override;
  void SetBeamformingHightlightLimitTime(int ms) override;
  void SetSpeakerClearTime(int ms) override;
  void SetEnlargeScaleLimit(float limit) override;
  void AlwaysApplyTransitionAnimationForSpeakerMode(bool enable) override;
  void SetMinSrcHeightScale(float scale) override;
  void SetAnimationUpdateWeight(float weight) override;
  void SetTransitionAnimationFrameNumber(int frames) override;
  void EnableNameTag(bool enable) override;
  void SetEffectInst(void* effect) override;
  void SetEffectType(int type) override;
  void SetEffectDefaultFilter(FilterType type, float value) override;

 private:
  IKETREL_LAYOUT_SETTING& inner_;
  LayoutCallLog& log_;
};
