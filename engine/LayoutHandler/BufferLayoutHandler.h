#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "KetrelLayoutTypes.h"
#include "LayoutHandler/DisplayModes.h"
#include "LayoutHandler/LayoutClock.h"
#include "LayoutHandler/LayoutDrawer.h"
#include "LayoutHandler/LayoutFrameContext.h"
#include "LayoutHandler/LayoutImage.h"
#include "LayoutHandler/LayoutSettings.h"
#include "LayoutHandler/LayoutViewType.h"
#include "LayoutHandler/PairLists.h"
#include "LayoutHandler/RenderSet.h"
#include "LayoutHandler/SteadyLayoutClock.h"
#include "Utilities/NV12Scaler.h"

// The one layout engine of the process behind every layout and layout-setting object: user
// settings under one mutex, the frame context (LayoutFrameContext) that a frame fills from them,
// the dispatch to the current display mode (DisplayModes, each mode with its own history), the
// edit view and the published pair lists. Every public call may come from any thread: layout
// frames, the edit view, geometry changes and image loads are serialised by a second (frame)
// mutex, taken before the settings mutex whenever both are held.
class BufferLayoutHandler {
 public:
  using ViewType = LayoutViewType;

  explicit BufferLayoutHandler(const LayoutClock& clock = SteadyLayoutClock::Instance());
  ~BufferLayoutHandler();
  BufferLayoutHandler(const BufferLayoutHandler&) = delete;
  BufferLayoutHandler& operator=(const BufferLayoutHandler&) = delete;

  // ---- Geometry ----
  void Init(bool is_360, int src_w, int src_h, int out_w, int out_h, int edit_w, int edit_h, bool unused);
  void ReInit(bool is_360, int src_w, int src_h, int out_w, int out_h, int edit_w, int edit_h, bool unused);
  int GetDiplayBannerHeight();
  bool GetBannerDragIconRect(rect* out, Ketrel_Corner corner);

  // ---- Settings (each takes the mutex; the next frame's snapshot picks them up) ----
  void SetDisplayMode(Ketrel_DisplayMode mode);
  Ketrel_DisplayMode GetDisplayMode();
  void SetFocusModePattern(Ketrel_FocusMode_Pattern pattern);
  void EnableBeamforming(bool enable);
  void EnableMirror(bool enable);
  void AddVoiceAngle(bool is_voice, int angle);
  void SetAngleTolerance(int degrees);
  void SetBeamformingHightlightLimitTime(int ms);
  void SetSpeakerClearTime(int ms);
  void SetROIGroupThreshold(int first, int second);
  void SetStableROITolerance(int min, int max);
  void EnableStableROI(bool enable);
  void EnableGridModeAnimation(bool enable);
  void SetGridModeAnimationSpeed(int frames);
  void SetEnlargeScaleLimit(float limit);
  void AlwaysApplyTransitionAnimationForSpeakerMode(bool enable);
  void SetMinSrcHeightScale(float scale);
  void SetAnimationUpdateWeight(float weight);
  void SetTransitionAnimationFrameNumber(int frames);
  void EnableNameTag(bool enable);
  void SetGridModeGridMaximum(int count);
  void SetComposeModeGridMaximum(int count);
  void EnableGridModeMerge(bool enable);
  void SetPIPSmallWindowSize(Ketrel_Size size);
  void SetFocusModeROIExtendPixel(unsigned pixels);
  void SetBasePositionSrcXOffset(int offset);
  void SetSrcYOffset(int offset);
  void SetPinIds(int count, const int* ids);
  void SetRects(const std::vector<rect>& tracked, const std::vector<rect>& untracked);
  void SetObstacleRects(const rect* rects, int count);
  void SetFixedRect(Ketrel_DisplayMode mode, rect r);
  void SetDraggingRect(int id);
  void SetManualRect(int id);
  void SetMouseHoverRect(int id);
  void EnableSubwindowRectDisplay(bool enable);
  void SetSubwindowRectVisible(unsigned mask);
  void SetSubwindowIconVisible(unsigned mask);
  void SetRectColor(Ketrel_RectType type, int3 color);
  void EnableShowScaleFactor(bool enable);
  void DisplayViewShowExtraTag(bool enable);
  void AddNameTag(int id, const std::string& name, const std::string& company, const std::string& title);
  void RemoveNameTag(int id);
  void SetManualPanWidthHeight(int width, int height);
  int2 GetManualPanWidthHeight();
  void SetManualPanCenter(int center_x);
  int GetManualPanCenter();

  // Stored and never read.
  bool SetTarrowCameraFOV(int a, int b, int c, int d, int e);
  bool SetVerticalFOVShiftValue(int value);
  void SetEffectInst(void* effect);
  void SetEffectType(int type);
  void SetEffectDefaultFilter(FilterType type, float value);

  // ---- Images (under the frame mutex; a load builds aside and replaces a slot only on success) ----
  bool SetDefaultLogo(const std::string& path);
  bool SetLookupFilterTexture(const std::string& path);
  bool SetVoiceIndicatorIcon(const std::string& path);
  bool SetPinIcon(const std::string& path);
  bool SetIgnoreIcon(const std::string& path);
  bool SetAnchorPointSymbol(const std::string& path);
  bool SetBannerDragIcon(const std::string& path, int width, int height, int value);
  bool SetNameTagBackground(const std::string& path, Ketrel_RectType type);

  // ---- Frames ----
  void DoBufferLayout_ROIPairs();
  void DoBufferLayout(const uint8_t* in, uint8_t* out, bool draw);
  void SetSrcToSubwindow_ROIPairs(int src_w, int src_h, int edit_w, int edit_h);
  void SetSrcToSubwindow(const uint8_t* src, int src_w, int src_h, uint8_t* dst, int dst_w, int dst_h,
                         bool draw);
  // Composes list `type` of `view` into the view's picture (scaling and overlays).
  void DrawLayout(ViewType view, Ketrel_ROIPairType type);

  // ---- Queries ----
  bool GetDisplayViewROIPairCount(Ketrel_ROIPairType type, int* count);
  bool GetDisplayViewROIPairs(Ketrel_ROIPairType type, int capacity, roi_pair* out);
  bool GetEditViewROIPairCount(Ketrel_ROIPairType type, int* count);
  bool GetEditViewROIPairs(Ketrel_ROIPairType type, int capacity, roi_pair* out);
  bool GetDataInt(Ketrel_QueryData_Int kind, int* out);
  // Publication of the working lists; the last step of a frame and of the edit view.
  void UpdateUserQueryData();

  // ---- The frame context the display modes share (frame thread only) ----
  LayoutFrameContext& frame() { return frame_; }
  const LayoutFrameContext& frame() const { return frame_; }
  // The display modes' layouts, each with its own history.
  DisplayModes& modes() { return modes_; }
  const DisplayModes& modes() const { return modes_; }

  // ---- Edit view ----
  void SetBorderAndIconInSubwindow(int src_w, int unused_h, uint8_t* unused_picture, int edit_w, int edit_h);
  void PushToBorderLayoutBuffer_EditView(uint8_t* unused_picture, int edit_w, int edit_h, rect& dst,
                                         const int3& color, bool dashed, uint32_t edge_flags, uint32_t icon_flags,
                                         Ketrel_RectType type);
  void PushToBorderLayoutBuffer_DisplayView(uint8_t* unused_picture, int w, int h, rect src, rect& dst,
                                            const int3& color, bool dashed, uint32_t edge_flags,
                                            uint32_t icon_flags, Ketrel_RectType type);
  void ConvertSrcRectToSubwindowRect(rect& r, int width) const;
  void ConvertSrcRectToSubwindowRect(std::vector<rect>& rects, int width) const;
  void ConvertFixedRectToSubwindowRect(rect& r) const;
  void ConvertFixedRectToDrawLayout(rect& r, int width) const;

  // ---- Provided without a caller ----
  static void ClearLayout(uint8_t* picture, int w, int h);
  void ClearRenderRects();
  void UpdateGridModePattern();
  void UpdatePIPSmallWindowFactor();

  // ---- Sizes, the frame's state and the images, read by tests ----
  bool is_360() const { return frame_.geometry.is_360; }
  int panorama_width() const { return frame_.geometry.src_w; }
  int panorama_height() const { return frame_.geometry.src_h; }
  int output_width() const { return frame_.geometry.out_w; }
  int output_height() const { return frame_.geometry.out_h; }
  int edit_width() const { return frame_.geometry.edit_w; }
  int edit_height() const { return frame_.geometry.edit_h; }
  float output_scale() const { return frame_.geometry.output_scale; }
  float vertical_output_factor() const { return frame_.geometry.vertical_output_factor; }
  float edit_scale() const { return frame_.geometry.edit_scale; }
  int cell_gap() const { return frame_.geometry.cell_gap; }
  bool initialized() const { return initialized_; }
  int2 scaler_maxima() const { return {scaler_max_dst_w_, scaler_max_dst_h_}; }
  int scaler_max_src_rows() const { return scaler_max_src_rows_; }
  const NV12Scaler& scaler() const { return scaler_; }
  const RenderConfig& render_config() const { return frame_.config; }
  const std::vector<rect>& tracked_rects() const { return frame_.tracked_rects; }
  const std::vector<rect>& untracked_rects() const { return frame_.untracked_rects; }
  const std::vector<rect>& all_rects() const { return frame_.all_rects; }
  const std::map<int, std::vector<std::string>>& name_lines() const { return frame_.name_lines; }
  const std::map<int, std::vector<std::string>>& company_title() const { return frame_.company_title; }
  const std::vector<roi_pair>& working_display_image_pairs() const { return frame_.working.display_image; }
  LayoutSettings UserSettings();
  bool MirrorEnabled() const { return mirror_.load(); }

  struct Images {
    LayoutImage default_logo;
    LayoutImage lookup_texture;
    LayoutImage voice_indicator;
    LayoutImage display_pin;
    LayoutImage edit_pin;
    LayoutImage ignore;
    LayoutImage anchor_point;
    LayoutImage banner_drag;
    LayoutImage banner_drag_mirrored;
    // Per rect type 0..2: display, edit, tall display, tall edit.
    std::array<std::array<LayoutImage, 4>, 3> name_tag_backgrounds;
    LayoutPlane display_text_canvas;
    LayoutPlane edit_text_canvas;
    void reset();
  };
  enum NameTagImage { kTagDisplay = 0, kTagEdit = 1, kTagTallDisplay = 2, kTagTallEdit = 3 };
  const Images& images() const { return images_; }
  int2 banner_drag_icon_given_size() const { return banner_drag_given_size_; }

  // Sizes Init accepts for the panorama and the output (the edit view may also be 0 x 0).
  static constexpr int kMinLayoutWidth = 160;
  static constexpr int kMinLayoutHeight = 90;
  static constexpr int kMaxLayoutWidth = 16384;
  static constexpr int kMaxLayoutHeight = 8192;
  // Caller rects, fixed rects and obstacles must be finite and within this many pixels of 0 in
  // every field; others are refused with a log line at the setter.
  static constexpr float kMaxCallerCoordinate = 65536.0f;
  static bool IsUsableCallerRect(const rect& r);
  // Longest name, company or title a name tag keeps (longer ones are cut at a UTF-8 boundary).
  static constexpr size_t kMaxNameTagBytes = 256;

  // Image size limit of a loaded file.
  static constexpr int kMaxImageWidth = 1920;
  static constexpr int kMaxImageHeight = 1080;

 private:
  using NameTagEntry = std::pair<int, std::vector<std::string>>;

  void InitParams(bool is_360, int src_w, int src_h, int out_w, int out_h, int edit_w, int edit_h);
  void UpdateScalarBuffer(int src_h, int dst_w, int dst_h);
  void UpdateSrcRange();

  // Frame steps.
  void AddRenderRects(const std::vector<rect>& from, std::vector<rect>& to);
  static void ClearInvalidRect(std::vector<rect>& rects);
  void CheckRectIdDuplicate();
  void UpdateRenderConfig();
  void ClearPreviousRenderData();
  void UpdateNameTagMap();
  void RenderLayout_NV12(const uint8_t* in, uint8_t* out);
  // The same for one of the five working lists, whose view it tells.
  void DrawLayout(const std::vector<roi_pair>& pairs, Ketrel_ROIPairType type);
  // Brings the drawing passes' images and settings up to date with the frame.
  void PrepareDrawing();

  // Image loading helpers.
  bool SetInputIcon(const std::string& path, int2 size, LayoutImage& slot);
  bool SetInputIcon(const std::string& path, int2 size1, LayoutImage& slot1, int2 size2, LayoutImage& slot2);
  bool SetBidirectionalInputIcon(const std::string& path, int2 size, LayoutImage& slot, LayoutImage& mirrored);
  bool LoadRgbImage(const std::string& path, const char* kind, const char* function, LayoutImage& slot);
  bool LoadIconBySetter(const std::string& path, const char* kind, const char* function, int2 size,
                        LayoutImage& slot);

  const LayoutClock& clock_;
  std::mutex mutex_;
  // Recursive: a frame draws through the public DrawLayout, and the edit view's pair-only call
  // runs the drawing one.
  std::recursive_mutex frame_mutex_;
  // The edit view's working copies of the regions and ignore areas (under the frame mutex).
  std::vector<rect> edit_tracked_, edit_untracked_, edit_ignore_;

  bool initialized_ = false;
  // Shared by the composition passes; its tables only ever grow.
  NV12Scaler scaler_;
  int scaler_max_src_rows_ = 0;
  int scaler_max_dst_w_ = 0;
  int scaler_max_dst_h_ = 0;

  // User side (under the mutex).
  LayoutSettings user_;
  std::atomic<bool> mirror_{false};
  std::vector<rect> user_tracked_;
  std::vector<rect> user_untracked_;
  std::deque<NameTagEntry> user_name_tags_;
  int tarrow_fov_[5] = {180, 90, 180, 90, 0};
  int vertical_fov_shift_ = 0;
  void* effect_inst_ = nullptr;
  int effect_type_ = 0;
  FilterType effect_filter_type_ = 0;
  float effect_filter_value_ = 0.0f;

  // Frame side.
  LiveLayoutSettings live_{mutex_, user_, mirror_};
  LayoutFrameContext frame_{clock_, live_};
  DisplayModes modes_{frame_};
  bool duplicate_checked_ = false;
  std::vector<rect> duplicate_check_;
  int64_t last_duplicate_check_ms_ = 0;
  std::deque<NameTagEntry> frame_name_tags_;
  render_set edit_set_;
  // Published (under the mutex).
  PairLists published_;
  Ketrel_DisplayMode pub_display_mode_ = 0;
  int pub_focus_id_ = -1;

  // Images.
  Images images_;
  int2 banner_drag_given_size_;
  int banner_drag_value_ = 0;

  // Drawing: views of the loaded images and the composer with its scaler.
  OverlayImages overlay_images_;
  LayoutDrawer drawer_{overlay_images_, frame_.name_lines, frame_.company_title, scaler_,
                       [this](int src_h, int dst_w, int dst_h) { UpdateScalarBuffer(src_h, dst_w, dst_h); }};
};

// The process-wide handler shared by every layout and layout-setting object.
BufferLayoutHandler& LayoutHandlerInstance();
