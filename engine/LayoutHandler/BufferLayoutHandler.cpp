/*
 * Holds the caller-facing side of the layout: sizes, settings and rect lists are checked, stored
 * and read back here, while the frame code consumes them. Setters write to the user copy under
 * mutex_, and a change takes effect when the next frame takes its snapshot. Geometry and images
 * are replaced with frame_mutex_ held as well, taken first, so they cannot change in the middle of
 * a frame. Input that would break later arithmetic is clamped, wrapped or refused at this point,
 * so the layout code need not check it again.
 */
#include "LayoutHandler/BufferLayoutHandler.h"
#include "SaturatingCast.h"

#include <algorithm>
#include <cmath>

#include "LogHelper/LogMessage.h"
#include "LogHelper/LogUtilities.h"

namespace {

// Values the setters would later divide by must stay finite and positive.
bool IsPositiveFinite(float v) { return std::isfinite(v) && v > 0.0f; }

// Drawing a tag costs more than linearly in its length; no tag line fits more than this anyway.
std::string BoundedTagText(const std::string& text) {
  constexpr size_t kMax = BufferLayoutHandler::kMaxNameTagBytes;
  if (text.size() <= kMax) return text;
  // The text is longer than kMax, so text[end] exists. If a character starts at kMax - 1 and
  // continues past the limit, end steps back to its first byte and the whole character is dropped.
  size_t end = kMax;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;  // whole UTF-8 characters
  KETREL_LOG(WARNING) << "[Layout] Name tag text cut to " << end << " bytes.\n";
  return text.substr(0, end);
}

// C++ gives a remainder the sign of the dividend, so -100 % 3840 is -100 and is moved to 3740. A
// period of zero or less yields 0 instead of a division by zero.
int PositiveMod(int64_t v, int period) {
  if (period <= 0) return 0;
  const int64_t m = v % period;
  return static_cast<int>(m < 0 ? m + period : m);
}

void LogRefusedRects(const char* function, const char* what, size_t refused) {
  char buffer[kLogBufferSize];
  GenerateDebugLogString(buffer, kLogBufferSize, "[Layout] %d %s refused: not finite or out of range.\n",
                         static_cast<int>(refused), what);
  LogMessage(__FILE__, function, __LINE__, LS_WARNING).stream() << buffer;
}

// Copies the usable rects of a caller's list; the rest are logged and left out.
void AssignUsableRects(std::vector<rect>& to, const rect* from, size_t count, const char* function,
                       const char* what) {
  // The old list goes even if no new rect is usable. The source must not be the target vector
  // itself, since it would be emptied before being read.
  to.clear();
  for (size_t i = 0; i < count; ++i)
    if (BufferLayoutHandler::IsUsableCallerRect(from[i])) to.push_back(from[i]);
  // One message covers the whole list, so a bad list does not flood the log with a line per rect.
  if (to.size() != count) LogRefusedRects(function, what, count - to.size());
}

}  // namespace

// The local static is created on the first call, and the language guarantees that this happens
// once even if several threads arrive together.
BufferLayoutHandler& LayoutHandlerInstance() {
  // Never destroyed: a caller's queue may still reach it while the process exits.
  static BufferLayoutHandler* instance = new BufferLayoutHandler();
  return *instance;
}

BufferLayoutHandler::BufferLayoutHandler(const LayoutClock& clock) : clock_(clock) {
  // Room for ten rects avoids early reallocations; it is not a limit.
  user_tracked_.reserve(10);
  user_untracked_.reserve(10);
}

BufferLayoutHandler::~BufferLayoutHandler() = default;

void BufferLayoutHandler::Images::reset() {
  default_logo.reset();
  lookup_texture.reset();
  voice_indicator.reset();
  display_pin.reset();
  edit_pin.reset();
  ignore.reset();
  anchor_point.reset();
  banner_drag.reset();
  banner_drag_mirrored.reset();
  for (auto& type : name_tag_backgrounds)
    for (auto& image : type) image.reset();
  display_text_canvas.reset();
  edit_text_canvas.reset();
}

// ---------------------------------------------------------------- geometry

void BufferLayoutHandler::Init(bool is_360, int src_w, int src_h, int out_w, int out_h, int edit_w, int edit_h,
                               bool) {
  // Both locks are needed, because InitParams writes geometry read by running frames and by
  // setters that hold only mutex_. The order matches DoBufferLayout, which prevents a deadlock.
  std::lock_guard frame_lock(frame_mutex_);
  std::lock_guard lock(mutex_);
  InitParams(is_360, src_w, src_h, out_w, out_h, edit_w, edit_h);
}

void BufferLayoutHandler::ReInit(bool is_360, int src_w, int src_h, int out_w, int out_h, int edit_w,
                                 int edit_h, bool) {
  std::lock_guard frame_lock(frame_mutex_);
  std::lock_guard lock(mutex_);
  // Unlike Init, this also releases the images, and does so before the sizes are checked.
  images_.reset();
  InitParams(is_360, src_w, src_h, out_w, out_h, edit_w, edit_h);
}

// Expects both locks to be held. All sizes are checked before the first one is stored, so a
// refused call leaves the earlier geometry and initialized_ as they were.
void BufferLayoutHandler::InitParams(bool is_360, int src_w, int src_h, int out_w, int out_h, int edit_w,
                                     int edit_h) {
  char buffer[kLogBufferSize];
  // Every scale divides by the panorama width, and the modes need room for their cells and
  // gaps; a frame with other sizes could not be laid out.
  const auto within = [](int v, int min, int max) { return v >= min && v <= max; };
  // The edit size may be 0, while the source and output sizes have a lower limit.
  if (!within(src_w, kMinLayoutWidth, kMaxLayoutWidth) || !within(src_h, kMinLayoutHeight, kMaxLayoutHeight) ||
      !within(out_w, kMinLayoutWidth, kMaxLayoutWidth) || !within(out_h, kMinLayoutHeight, kMaxLayoutHeight) ||
      !within(edit_w, 0, kMaxLayoutWidth) || !within(edit_h, 0, kMaxLayoutHeight)) {
    GenerateDebugLogString(buffer, kLogBufferSize,
                           "[BufferLayoutHandler] Invalid size: src (%d, %d), out (%d, %d), edit (%d, %d).\n", src_w,
                           src_h, out_w, out_h, edit_w, edit_h);
    KETREL_LOG(ERROR) << buffer;
    return;
  }
  PanoramaGeometry& g = frame_.geometry;
  g.is_360 = is_360;
  g.src_w = src_w;
  g.src_h = src_h;
  g.out_w = out_w;
  g.out_h = out_h;
  g.edit_w = edit_w;
  g.edit_h = edit_h;
  // For a source 3840 wide and an output of 1920 x 1080, the output scale is 0.5 and the vertical
  // factor 1.5.
  g.output_scale = static_cast<float>(out_w) / static_cast<float>(src_w);
  g.vertical_output_factor = static_cast<float>(out_h) / 720.0f;
  g.edit_scale = static_cast<float>(edit_w) / static_cast<float>(src_w);
  g.cell_gap = SaturatingInt(g.output_scale * 20.0f);
  // Keeps the gap even, as NV12 columns share chroma in pairs: a scale of 0.25 gives 5, raised to
  // 6.
  if (g.cell_gap % 2 != 0) g.cell_gap += 1;
  GenerateDebugLogString(buffer, kLogBufferSize, "Inital relayout buffer w = %d, h = %d.\n", out_w, out_h);
  KETREL_LOG(INFO) << buffer;
  UpdateScalarBuffer(src_h, out_w, out_h);
  // Needs the new source size, since the band is cut from it. A y offset stored earlier is fitted
  // to the new height here.
  UpdateSrcRange();
  // Set last and only for accepted sizes; until then DoBufferLayout returns early.
  initialized_ = true;
}

// Makes the scaler tables large enough for the given sizes. Each maximum grows on its own: 1920 x
// 1080 followed by 1280 x 1440 leads to tables for 1920 x 1440.
void BufferLayoutHandler::UpdateScalarBuffer(int src_h, int dst_w, int dst_h) {
  // Everything fits into the present tables, so the usual change to an equal or smaller size
  // allocates nothing.
  if (src_h <= scaler_max_src_rows_ && dst_w <= scaler_max_dst_w_ && dst_h <= scaler_max_dst_h_) return;
  // The tables only ever grow, so one allocation covers every size met so far.
  scaler_max_src_rows_ = std::max(scaler_max_src_rows_, src_h);
  scaler_max_dst_w_ = std::max(scaler_max_dst_w_, dst_w);
  scaler_max_dst_h_ = std::max(scaler_max_dst_h_, dst_h);
  scaler_.deallocate();
  if (scaler_max_src_rows_ > 0 && scaler_max_dst_w_ > 0 && scaler_max_dst_h_ > 0 &&
      !scaler_.allocate(scaler_max_src_rows_, scaler_max_dst_w_, scaler_max_dst_h_)) {
    KETREL_LOG(ERROR) << "[BufferLayoutHandler] Cannot allocate the scaler tables.\n";
  }
}

// Works out the part of the source shown as the banner; the caller holds mutex_. A 360-degree
// picture, or one lower than a sixth of its width, is used whole. Otherwise the band is src_w / 6
// high and starts at the y offset.
void BufferLayoutHandler::UpdateSrcRange() {
  LayoutSettings& s = user_;
  const PanoramaGeometry& g = frame_.geometry;
  const rect whole{0.0f, 0.0f, static_cast<float>(g.src_w), static_cast<float>(g.src_h), -1};
  if (g.is_360) {
    s.banner_band = whole;
    return;
  }
  const int band_h = g.src_w / 6;
  if (g.src_h < band_h) {
    s.banner_band = whole;
    return;
  }
  // For a 3840 x 1080 source the band is 640 high, so the offset is held to 0 to 440. The limited
  // value is written back, so the original request is not restored if the picture later becomes
  // taller.
  s.src_y_offset = std::clamp(s.src_y_offset, 0, g.src_h - band_h);
  s.banner_band = {0.0f, static_cast<float>(s.src_y_offset), static_cast<float>(g.src_w), static_cast<float>(band_h),
                   -1};
}

int BufferLayoutHandler::GetDiplayBannerHeight() {
  std::lock_guard lock(mutex_);
  // In source pixels; GetBannerDragIconRect applies the edit scale itself.
  return SaturatingInt(user_.banner_band.height);
}

// Places the icon inside a lower corner of the band, in edit view pixels: corner 2 is left and 4
// is right. Any other corner returns false and leaves the output untouched. It takes the frame
// lock, so it waits for a running frame to finish.
bool BufferLayoutHandler::GetBannerDragIconRect(rect* out, Ketrel_Corner corner) {
  std::lock_guard frame_lock(frame_mutex_);
  std::lock_guard lock(mutex_);
  if (!out) {
    KETREL_LOG(INFO) << "[Banner Drag Icon] Null pointer.\n";
    return false;
  }
  const float e = frame_.geometry.edit_scale;
  const rect& b = user_.banner_band;
  const float iw = static_cast<float>(images_.banner_drag.size.x);
  const float ih = static_cast<float>(images_.banner_drag.size.y);
  // Aligns the icon's lower edge with the band's. A band at y 100, 640 high, at scale 0.25 ends at
  // 185, so a 24 pixel icon starts at 161.
  const float y = b.y * e + b.height * e - ih;
  if (corner == 2) {
    *out = {b.x * e, y, iw, ih, -1};
    return true;
  }
  if (corner == 4) {
    *out = {b.x * e + b.width * e - iw, y, iw, ih, -1};
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- settings

LayoutSettings BufferLayoutHandler::UserSettings() {
  std::lock_guard lock(mutex_);
  // Returns a copy, which may include changes that no frame has picked up yet.
  return user_;
}

// Just records the request. The next frame compares it with its own mode and drops the old mode's
// state there.
void BufferLayoutHandler::SetDisplayMode(Ketrel_DisplayMode mode) {
  std::lock_guard lock(mutex_);
  user_.display_mode = mode;
}

Ketrel_DisplayMode BufferLayoutHandler::GetDisplayMode() {
  std::lock_guard lock(mutex_);
  // The requested mode, which can be ahead of the published one that GetDataInt tests.
  return user_.display_mode;
}

void BufferLayoutHandler::SetFocusModePattern(Ketrel_FocusMode_Pattern pattern) {
  std::lock_guard lock(mutex_);
  user_.focus_pattern = pattern;
}

void BufferLayoutHandler::EnableBeamforming(bool enable) {
  std::lock_guard lock(mutex_);
  user_.beamforming = enable;
}

void BufferLayoutHandler::EnableMirror(bool enable) {
  std::lock_guard lock(mutex_);
  // SetBasePositionSrcXOffset reads this flag when it is called. An offset stored before the flag
  // changed is not converted, so it has to be set again.
  mirror_ = enable;
}

void BufferLayoutHandler::AddVoiceAngle(bool is_voice, int angle) {
  std::lock_guard lock(mutex_);
  if (!is_voice || (!frame_.geometry.is_360 && (angle < -90 || angle > 90))) {
    // INT_MAX marks that there is no voice direction. A flat picture accepts only -90 to 90, and
    // an angle outside clears the direction instead of being clamped.
    user_.voice_angle = INT_MAX;
    return;
  }
  // Around a 360-degree panorama any angle is a direction, but the column arithmetic downstream
  // expects (-180, 180]: -200 (a direction offset added by the caller) is 160.
  if (frame_.geometry.is_360) {
    // -200 gives -20, then 340, and after subtracting 180 it is 160. Using <= 0 sends -180 to 180,
    // so that direction has a single value. The 64-bit sum cannot overflow for extreme angles.
    int64_t a = (static_cast<int64_t>(angle) + 180) % 360;
    if (a <= 0) a += 360;
    angle = static_cast<int>(a - 180);
  }
  user_.voice_angle = angle;
}

void BufferLayoutHandler::SetAngleTolerance(int degrees) {
  std::lock_guard lock(mutex_);
  // Out-of-range tolerances are limited, not refused: 90 is stored as 60, and a negative value as
  // 0.
  user_.angle_tolerance = std::clamp(degrees, 0, 60);
}

void BufferLayoutHandler::SetBeamformingHightlightLimitTime(int ms) {
  std::lock_guard lock(mutex_);
  user_.highlight_limit_ms = ms;
}

void BufferLayoutHandler::SetSpeakerClearTime(int ms) {
  std::lock_guard lock(mutex_);
  user_.speaker_clear_ms = ms;
}

void BufferLayoutHandler::SetROIGroupThreshold(int first, int second) {
  // Both thresholds change under one lock, so a frame does not combine a new one with an old one.
  std::lock_guard lock(mutex_);
  user_.group_threshold_first = first;
  user_.group_threshold_second = second;
}

void BufferLayoutHandler::SetStableROITolerance(int min, int max) {
  std::lock_guard lock(mutex_);
  user_.stable_tolerance_min = min;
  user_.stable_tolerance_max = max;
}

void BufferLayoutHandler::EnableStableROI(bool enable) {
  std::lock_guard lock(mutex_);
  user_.stable_roi = enable;
}

void BufferLayoutHandler::EnableGridModeAnimation(bool enable) {
  std::lock_guard lock(mutex_);
  user_.grid_animation = enable;
}

void BufferLayoutHandler::SetGridModeAnimationSpeed(int frames) {
  std::lock_guard lock(mutex_);
  // The animation divides by its length.
  user_.grid_animation_speed = std::max(1, frames);
}

void BufferLayoutHandler::SetEnlargeScaleLimit(float limit) {
  std::lock_guard lock(mutex_);
  // Every fitted scale is bounded by this limit and later divided by; keep the last usable one.
  if (IsPositiveFinite(limit)) user_.enlarge_scale_limit = limit;
}

void BufferLayoutHandler::AlwaysApplyTransitionAnimationForSpeakerMode(bool enable) {
  std::lock_guard lock(mutex_);
  user_.always_transition = enable;
}

void BufferLayoutHandler::SetMinSrcHeightScale(float scale) {
  std::lock_guard lock(mutex_);
  // A zero, negative, infinite or NaN scale is ignored without a message, and the earlier value
  // stays in force.
  if (IsPositiveFinite(scale)) user_.min_src_height_scale = scale;
}

void BufferLayoutHandler::SetAnimationUpdateWeight(float weight) {
  std::lock_guard lock(mutex_);
  // Has to precede the clamp, which would pass NaN through because every comparison with it is
  // false. Infinities need no such test, as they end at the limits.
  if (std::isnan(weight)) return;
  user_.update_weight = std::clamp(weight, 0.01f, 1.0f);
}

void BufferLayoutHandler::SetTransitionAnimationFrameNumber(int frames) {
  std::lock_guard lock(mutex_);
  // At least one frame, so the transition length cannot become zero or negative.
  user_.transition_frames = std::max(1, frames);
}

void BufferLayoutHandler::EnableNameTag(bool enable) {
  std::lock_guard lock(mutex_);
  user_.name_tag = enable;
}

void BufferLayoutHandler::SetGridModeGridMaximum(int count) {
  std::lock_guard lock(mutex_);
  // This is the upper bound for the cell count that UpdateGridModePattern derives from the number
  // of rects.
  user_.grid_maximum = std::clamp(count, 1, 9);
}

void BufferLayoutHandler::SetComposeModeGridMaximum(int count) {
  std::lock_guard lock(mutex_);
  user_.compose_maximum = std::clamp(count, 1, 8);
}

void BufferLayoutHandler::EnableGridModeMerge(bool enable) {
  std::lock_guard lock(mutex_);
  user_.grid_merge = enable;
}

void BufferLayoutHandler::SetPIPSmallWindowSize(Ketrel_Size size) {
  std::lock_guard lock(mutex_);
  // Stored unchecked; UpdatePIPSmallWindowFactor turns it into a factor and treats unknown sizes
  // as the smallest.
  user_.pip_size = size;
}

void BufferLayoutHandler::SetFocusModeROIExtendPixel(unsigned pixels) {
  std::lock_guard lock(mutex_);
  user_.focus_extend = pixels;
}

void BufferLayoutHandler::SetBasePositionSrcXOffset(int offset) {
  std::lock_guard lock(mutex_);
  // Kept inside the panorama once, here, so that no mode sees a negative or overflowing source x.
  const int W = frame_.geometry.src_w;
  // With W 3840, an offset of 100 stays 100, or becomes 3740 when mirrored. A mirrored 3900 gives
  // -60 and wraps to 3780. The subtraction is done in 64 bits because an extreme offset would
  // overflow an int.
  user_.base_x_offset = PositiveMod(mirror_ ? int64_t{W} - offset : int64_t{offset}, W);
}

void BufferLayoutHandler::SetSrcYOffset(int offset) {
  std::lock_guard lock(mutex_);
  user_.src_y_offset = offset;
  // Moves the band at once, so GetDiplayBannerHeight and the drag icon agree with the offset
  // before the next frame.
  UpdateSrcRange();
}

void BufferLayoutHandler::SetPinIds(int count, const int* ids) {
  std::lock_guard lock(mutex_);
  // A null pointer or a count of zero or less means that nothing is pinned. Otherwise the ids are
  // copied, so the caller's array need not outlive the call.
  if (count <= 0 || !ids) {
    user_.pin_ids.clear();
    return;
  }
  user_.pin_ids.assign(ids, ids + count);
}

// Tests each field by itself. Negative and zero sizes pass; zero sizes are removed later by
// ClearInvalidRect. The limit applies to both signs, hence the absolute value.
bool BufferLayoutHandler::IsUsableCallerRect(const rect& r) {
  const auto usable = [](float v) { return std::isfinite(v) && std::fabs(v) <= kMaxCallerCoordinate; };
  return usable(r.x) && usable(r.y) && usable(r.width) && usable(r.height);
}

void BufferLayoutHandler::SetRects(const std::vector<rect>& tracked, const std::vector<rect>& untracked) {
  // One lock spans both lists, so a frame cannot pair new tracked rects with old untracked ones.
  std::lock_guard lock(mutex_);
  AssignUsableRects(user_tracked_, tracked.data(), tracked.size(), __func__, "tracked rects");
  AssignUsableRects(user_untracked_, untracked.data(), untracked.size(), __func__, "untracked rects");
}

void BufferLayoutHandler::SetObstacleRects(const rect* rects, int count) {
  std::lock_guard lock(mutex_);
  if (count <= 0 || !rects) {
    user_.obstacle_rects.clear();
    return;
  }
  // The count is known to be positive here, so the cast to size_t cannot turn a negative number
  // into a huge one.
  AssignUsableRects(user_.obstacle_rects, rects, static_cast<size_t>(count), __func__, "obstacle rects");
}

void BufferLayoutHandler::SetFixedRect(Ketrel_DisplayMode mode, rect r) {
  std::lock_guard lock(mutex_);
  // A refused rect leaves the previous fixed rect in place.
  if (!IsUsableCallerRect(r)) {
    LogRefusedRects(__func__, "fixed rects", 1);
    return;
  }
  // Only modes 1 and 7 have a fixed rect; for any other mode the call changes nothing. The flag
  // distinguishes a rect that was set from the default one.
  if (mode == 1) {
    user_.focus_fixed_rect = r;
    user_.has_focus_fixed_rect = true;
  } else if (mode == 7) {
    user_.pip_fixed_rect = r;
    user_.has_pip_fixed_rect = true;
  }
}

void BufferLayoutHandler::SetDraggingRect(int id) {
  std::lock_guard lock(mutex_);
  // Valid for the next frame only, since UpdateRenderConfig clears it after copying, as it does
  // the manual and hover ids.
  user_.dragging_id = id;
}

void BufferLayoutHandler::SetManualRect(int id) {
  std::lock_guard lock(mutex_);
  user_.manual_id = id;
}

void BufferLayoutHandler::SetMouseHoverRect(int id) {
  std::lock_guard lock(mutex_);
  user_.hover_id = id;
}

void BufferLayoutHandler::EnableSubwindowRectDisplay(bool enable) {
  std::lock_guard lock(mutex_);
  user_.subwindow_rect_display = enable;
}

void BufferLayoutHandler::SetSubwindowRectVisible(unsigned mask) {
  std::lock_guard lock(mutex_);
  user_.rect_visible_mask = mask;
}

void BufferLayoutHandler::SetSubwindowIconVisible(unsigned mask) {
  std::lock_guard lock(mutex_);
  user_.icon_visible_mask = mask;
}

void BufferLayoutHandler::SetRectColor(Ketrel_RectType type, int3 color) {
  std::lock_guard lock(mutex_);
  const int slot = RectColorSlotOf(type);
  // A negative slot means the type has no colour of its own, and writing through it would land
  // before the array.
  if (slot >= 0) user_.colors[slot] = color;
}

void BufferLayoutHandler::EnableShowScaleFactor(bool enable) {
  std::lock_guard lock(mutex_);
  user_.show_scale = enable;
}

void BufferLayoutHandler::DisplayViewShowExtraTag(bool enable) {
  std::lock_guard lock(mutex_);
  user_.extra_tag = enable;
}

// Queues the tag instead of changing the maps, which belong to the frame. The next frame applies
// the entries in order. Text is cut here, so over-long strings do not reach the queue.
void BufferLayoutHandler::AddNameTag(int id, const std::string& name, const std::string& company,
                                     const std::string& title) {
  std::lock_guard lock(mutex_);
  user_name_tags_.emplace_back(id, std::vector<std::string>{BoundedTagText(name), BoundedTagText(company),
                                                            BoundedTagText(title)});
}

void BufferLayoutHandler::RemoveNameTag(int id) {
  std::lock_guard lock(mutex_);
  // An empty first string tells UpdateNameTagMap to erase the id. Going through the same queue
  // keeps the removal in order with earlier adds.
  user_name_tags_.emplace_back(id, std::vector<std::string>{"", "", ""});
}

void BufferLayoutHandler::SetManualPanWidthHeight(int width, int height) {
  std::lock_guard lock(mutex_);
  user_.manual_pan_width = width;
  user_.manual_pan_height = height;
}

int2 BufferLayoutHandler::GetManualPanWidthHeight() {
  std::lock_guard lock(mutex_);
  return {user_.manual_pan_width, user_.manual_pan_height};
}

void BufferLayoutHandler::SetManualPanCenter(int center_x) {
  std::lock_guard lock(mutex_);
  user_.manual_pan_center = center_x;
  // Corrects by a single turn: with a width of 3840, -100 becomes 3740 and 4000 becomes 160. The
  // centre is therefore expected to lie less than one width outside the panorama.
  int wrapped = center_x;
  if (wrapped < 0) wrapped += frame_.geometry.src_w;
  else if (wrapped >= frame_.geometry.src_w) wrapped -= frame_.geometry.src_w;
  user_.manual_pan_center_wrapped = wrapped;
}

int BufferLayoutHandler::GetManualPanCenter() {
  std::lock_guard lock(mutex_);
  // Returns the centre as the caller gave it, not the wrapped one.
  return user_.manual_pan_center;
}

bool BufferLayoutHandler::SetTarrowCameraFOV(int a, int b, int c, int d, int e) {
  std::lock_guard lock(mutex_);
  const int values[5] = {a, b, c, d, e};
  std::copy(values, values + 5, tarrow_fov_);
  return true;
}

bool BufferLayoutHandler::SetVerticalFOVShiftValue(int value) {
  std::lock_guard lock(mutex_);
  vertical_fov_shift_ = value;
  return true;
}

void BufferLayoutHandler::SetEffectInst(void* effect) {
  std::lock_guard lock(mutex_);
  // Stores the bare pointer without using it here.
  effect_inst_ = effect;
}

void BufferLayoutHandler::SetEffectType(int type) {
  std::lock_guard lock(mutex_);
  effect_type_ = type;
}

void BufferLayoutHandler::SetEffectDefaultFilter(FilterType type, float value) {
  std::lock_guard lock(mutex_);
  // Type and value belong together, so both change under the same lock.
  effect_filter_type_ = type;
  effect_filter_value_ = value;
}
