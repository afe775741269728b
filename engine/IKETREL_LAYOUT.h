#pragma once

#include <cstdint>

#include "KetrelLayoutTypes.h"

// Lays out the output picture from regions of interest. Every layout and layout-setting object
// of a process drives one shared layout engine: a value set through one is seen by all.
class IKETREL_LAYOUT {
 public:
  virtual ~IKETREL_LAYOUT() = default;

  virtual void Initialize(bool is_360, int src_w, int src_h, int out_w, int out_h, int edit_w, int edit_h,
                          bool unused) = 0;
  // Frees every loaded image, then initialises with the new sizes.
  virtual void ReInitialize(bool is_360, int src_w, int src_h, int out_w, int out_h, int edit_w, int edit_h,
                            bool unused) = 0;
  virtual bool SetTarrowCameraFOV(int a, int b, int c, int d, int e) = 0;
  virtual bool SetVerticalFOVShiftValue(int value) = 0;
  virtual bool SetDefaultLogo(const char* path) = 0;
  virtual bool SetVoiceIndicatorIcon(const char* path) = 0;
  virtual bool SetPinIcon(const char* path) = 0;
  virtual bool SetDisplayBannerDragIcon(const char* path, int width, int height, int value) = 0;
  virtual void EnableBeamforming(bool enable) = 0;
  virtual void EnableMirror(bool enable) = 0;
  virtual bool SetNameTagBackground(const char* path, Ketrel_RectType type) = 0;
  virtual void SetRectColor(Ketrel_RectType type, int y, int u, int v) = 0;
  virtual bool SetAnchorPointSymbol(const char* path) = 0;
  virtual bool SetIgnoreIcon(const char* path) = 0;
  virtual bool SetLookupFilterTexture(const char* path) = 0;
  virtual void SetVADAndDOA(bool is_voice, int angle) = 0;
  virtual void SetRects(const rect* tracked, int tracked_count, const rect* untracked, int untracked_count) = 0;
  virtual void SetSrcToSubwindow(uint8_t* src, int src_w, int src_h, uint8_t* dst, int dst_w, int dst_h) = 0;
  virtual void DoBufferLayout(uint8_t* in, uint8_t* out) = 0;
  virtual void SetPinIds(int count, const int* ids) = 0;
  // Lays out one frame; then read the lists with GetROIPairCount / GetROIPairs.
  virtual void DoBufferLayout_ROIPairs() = 0;
  virtual void SetSrcToSubwindow_ROIPairs(int src_w, int src_h, int edit_w, int edit_h) = 0;
  virtual void SetDisplayMode(Ketrel_DisplayMode mode) = 0;
  // The mode most recently set, not the mode of the last frame.
  virtual Ketrel_DisplayMode GetDisplayMode() = 0;
  virtual void SetFocusModePattern(Ketrel_FocusMode_Pattern pattern) = 0;
  virtual int GetDiplayBannerHeight() = 0;
  virtual void SetDisplayBannerOffset(int offset) = 0;
  virtual void SetFocusModeROIExtendPixel(unsigned int pixels) = 0;
  virtual bool GetDisplayBannerDragIconRect(rect* out, Ketrel_Corner corner) = 0;
  virtual void EnableGridModeMerge(bool enable) = 0;
  virtual void SetGridModeGridMaximum(int count) = 0;
  virtual void SetComposeModeGridMaximum(int count) = 0;
  virtual void SetPIPSmallWindowSize(Ketrel_Size size) = 0;
  virtual void SetBasePositionSrcXOffset(int offset) = 0;
  virtual void SetAngleTolerance(int degrees) = 0;
  virtual void SetNameTag(int id, const char* name, const char* company, const char* title) = 0;
  virtual void RemoveNameTag(int id) = 0;
  virtual void SetFixedRect(Ketrel_DisplayMode mode, rect r) = 0;
  virtual void SetDraggingRect(int id) = 0;
  virtual void SetManualRect(int id) = 0;
  virtual void EnableSubwindowRectDisplay(bool enable) = 0;
  virtual void SetSubwindowRectVisible(unsigned int mask) = 0;
  virtual void SetObstacleRects(const rect* rects, int count) = 0;
  virtual void SetSubwindowIconVisible(unsigned int mask) = 0;
  virtual void SetMouseHoverRect(int id) = 0;
  virtual void DisplayViewShowExtraTag(bool enable) = 0;
  virtual bool GetDataInt(Ketrel_QueryData_Int kind, int* out) = 0;
  virtual bool GetROIPairCount(Ketrel_ROIPairType type, int* count) = 0;
  // Copies the whole list; false when capacity is smaller than the list.
  virtual bool GetROIPairs(Ketrel_ROIPairType type, int capacity, roi_pair* out) = 0;
  virtual bool GetSubwindowROIPairCount(Ketrel_ROIPairType type, int* count) = 0;
  virtual bool GetSubwindowROIPairs(Ketrel_ROIPairType type, int capacity, roi_pair* out) = 0;
};
