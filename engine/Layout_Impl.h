/*
 * Declares the object through which a host drives the layout engine: its methods pass their
 * arguments to a BufferLayoutHandler held by reference. Objects built with the default constructor
 * work on the shared handler, so a setting made through one of them also affects the others. The
 * object itself adds null checks for text arguments, exception handling for calls that allocate,
 * and the locked rect copies behind SetRects.
 */
#pragma once

#include <mutex>
#include <vector>

#include "IKETREL_LAYOUT.h"

// A declaration is enough because only a reference is held, so users of this header do not pull in
// the handler's.
class BufferLayoutHandler;

// Stateless front end: forwards every call to the process-wide layout handler.
class Layout_Impl : public IKETREL_LAYOUT {
 public:
  Layout_Impl();
  // Binds to a given handler in place of the shared one; explicit, so a handler never converts
  // silently into a front end.
  explicit Layout_Impl(BufferLayoutHandler& handler);
  ~Layout_Impl() override = default;

  void Initialize(bool is_360, int src_w, int src_h, int out_w, int out_h, int edit_w, int edit_h,
                  bool unused) override;
  void ReInitialize(bool is_360, int src_w, int src_h, int out_w, int out_h, int edit_w, int edit_h,
                    bool unused) override;
  bool SetTarrowCameraFOV(int a, int b, int c, int d, int e) override;
  bool SetVerticalFOVShiftValue(int value) override;
  // As with the other setters that take a path, false means a null path, a caught exception or a
  // refusal by the handler.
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
  // A null pointer or a count below one means an empty list, not that the previous one stays.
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
  // Does nothing unless all three texts are non-null.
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
  // Not owned, and fixed for the object's whole life.
  BufferLayoutHandler& handler_;
  // The copies SetRects hands over, reused between calls from any thread.
  std::mutex rects_mutex_;
  // After construction, both lists are touched only while rects_mutex_ is held, the handler's call
  // included.
  std::vector<rect> tracked_;
  std::vector<rect> untracked_;
};
