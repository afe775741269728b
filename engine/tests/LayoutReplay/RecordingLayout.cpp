/*
 * Records the calls made to a layout and its settings object as text lines, and forwards them
 * unchanged to the wrapped object. A forwarding method builds a line from its arguments, hands it
 * to the log, and only then calls the inner object, returning that object's result directly. The
 * log stamps the line from its clock and appends it to the stream under a mutex, so threads cannot
 * mix their output within a line. Results never enter the recording; it holds what was asked, in
 * the order the lines were written. SetRects also keeps the latest rectangle ids, guarded by a
 * second mutex.
 */
#include "LayoutReplay/RecordingLayout.h"

#include "LayoutReplay/LayoutCallText.h"

// ---------------------------------------------------------------- log

LayoutCallLog::LayoutCallLog(std::ostream& out, const LayoutClock& clock, std::string resource_root)
    : out_(out), clock_(clock), resource_root_(std::move(resource_root)) {
  while (resource_root_.size() > 1 && resource_root_.back() == '/') resource_root_.pop_back();
  // Written at construction, so it precedes every call line, and it is not counted in lines_. By
  // this point the root has lost its trailing slashes: "/data/res//" is kept as "/data/res", while
  // a lone "/" survives because the loop stops at one character.
  out_ << layout_text::kHeader << '\n';
}

// Every value brings its own leading space, so Int(15) appends " 15" and no caller has to add
// separators. The 64-bit parameter lets signed and unsigned 32-bit arguments through without
// changing their value. Returning the line itself is what makes chaining possible.
LayoutCallLog::Line& LayoutCallLog::Line::Int(int64_t v) {
  text_ += ' ';
  text_ += std::to_string(v);
  return *this;
}

// Formatting is left to layout_text::Float, so every float in a recording has the same textual
// form.
LayoutCallLog::Line& LayoutCallLog::Line::Float(float v) {
  text_ += ' ';
  text_ += layout_text::Float(v);
  return *this;
}

// A rectangle takes five values in fixed order: x, y, width, height, id. The id comes last and is
// written as an integer. Changing the order or number changes the meaning of everything after it
// on the line.
LayoutCallLog::Line& LayoutCallLog::Line::Rect(const rect& r) {
  return Float(r.x).Float(r.y).Float(r.width).Float(r.height).Int(r.id);
}

// Writes the count, then whether the pointer is set, then the rectangles, so the two leading
// values tell how many follow. Two rectangles give 2 x 5 = 10 values after them; a null pointer
// with count 3 still records the 3 but no rectangles. A non-null pointer must refer to at least
// `count` elements. A count of zero or below is written as it is and runs no loop.
LayoutCallLog::Line& LayoutCallLog::Line::Rects(const rect* rects, int count) {
  Int(count).Present(rects);
  if (rects)
    for (int i = 0; i < count; ++i) Rect(rects[i]);
  return *this;
}

// Same layout as Rects, with one value per element: the caller's count is kept even when the
// pointer is null, so the unusual call remains visible in the recording.
LayoutCallLog::Line& LayoutCallLog::Line::Ints(const int* values, int count) {
  Int(count).Present(values);
  if (values)
    for (int i = 0; i < count; ++i) Int(values[i]);
  return *this;
}

// The string pointer is passed to EncodedString as received, null included. The root is a
// parameter because paths need it and plain text does not.
LayoutCallLog::Line& LayoutCallLog::Line::String(const char* s, const std::string& resource_root) {
  text_ += ' ';
  text_ += layout_text::EncodedString(s, resource_root);
  return *this;
}

// Takes a finished line, so the lock covers only the stamp, the output and the counter, not the
// formatting of arguments.
void LayoutCallLog::Write(const Line& line) {
  // Taken before the clock is read, so that stamp order follows line order: if the clock were read
  // outside, a thread could take an earlier stamp and still write after another one.
  std::lock_guard lock(mutex_);
  out_ << clock_.NowMs() << ' ' << line.text() << '\n';
  ++lines_;
}

// Locks as well, because another thread may be inside Write. The result counts call lines only,
// without the header.
int64_t LayoutCallLog::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

// ---------------------------------------------------------------- layout

std::vector<int> RecordingLayout::LastRectIds() const {
  // The ids are copied out while the lock is held, so the caller's vector is unaffected by a later
  // SetRects.
  std::lock_guard lock(ids_mutex_);
  return last_rect_ids_;
}

// The arguments are recorded in parameter order. The last flag is written and forwarded like the
// others, so the inner layout receives exactly what the caller gave.
void RecordingLayout::Initialize(bool is_360, int src_w, int src_h, int out_w, int out_h, int edit_w, int edit_h,
                                 bool unused) {
  log_.Write(log_.Begin("Initialize")
                 .Bool(is_360)
                 .Int(src_w)
                 .Int(src_h)
                 .Int(out_w)
                 .Int(out_h)
                 .Int(edit_w)
                 .Int(edit_h)
                 .Bool(unused));
  inner_.Initialize(is_360, src_w, src_h, out_w, out_h, edit_w, edit_h, unused);
}

void RecordingLayout::ReInitialize(bool is_360, int src_w, int src_h, int out_w, int out_h, int edit_w, int edit_h,
                                   bool unused) {
  log_.Write(log_.Begin("ReInitialize")
                 .Bool(is_360)
                 .Int(src_w)
                 .Int(src_h)
                 .Int(out_w)
                 .Int(out_h)
                 .Int(edit_w)
                 .Int(edit_h)
                 .Bool(unused));
  inner_.ReInitialize(is_360, src_w, src_h, out_w, out_h, edit_w, edit_h, unused);
}

// The line is written before the inner call, so it is present whether that call returns true or
// false; the answer itself is not recorded.
bool RecordingLayout::SetTarrowCameraFOV(int a, int b, int c, int d, int e) {
  log_.Write(log_.Begin("SetTarrowCameraFOV").Int(a).Int(b).Int(c).Int(d).Int(e));
  return inner_.SetTarrowCameraFOV(a, b, c, d, e);
}

bool RecordingLayout::SetVerticalFOVShiftValue(int value) {
  log_.Write(log_.Begin("SetVerticalFOVShiftValue").Int(value));
  return inner_.SetVerticalFOVShiftValue(value);
}

// Shared by the setters that take one path and return bool. `method` is the name that goes into
// the recording and `load` the member called on inner_, so each caller must pass a matching pair;
// a mismatch would compile but record a different call from the one made.
bool RecordingLayout::Path(const char* method, const char* path, bool (IKETREL_LAYOUT::*load)(const char*)) {
  log_.Write(log_.Begin(method).String(path, log_.resource_root()));
  // The member pointer is applied to inner_, not to this object, so the call reaches the wrapped
  // layout and does not come back through the recorder.
  return (inner_.*load)(path);
}

bool RecordingLayout::SetDefaultLogo(const char* path) {
  return Path("SetDefaultLogo", path, &IKETREL_LAYOUT::SetDefaultLogo);
}
bool RecordingLayout::SetVoiceIndicatorIcon(const char* path) {
  return Path("SetVoiceIndicatorIcon", path, &IKETREL_LAYOUT::SetVoiceIndicatorIcon);
}
bool RecordingLayout::SetPinIcon(const char* path) { return Path("SetPinIcon", path, &IKETREL_LAYOUT::SetPinIcon); }
bool RecordingLayout::SetAnchorPointSymbol(const char* path) {
  return Path("SetAnchorPointSymbol", path, &IKETREL_LAYOUT::SetAnchorPointSymbol);
}
bool RecordingLayout::SetIgnoreIcon(const char* path) {
  return Path("SetIgnoreIcon", path, &IKETREL_LAYOUT::SetIgnoreIcon);
}
bool RecordingLayout::SetLookupFilterTexture(const char* path) {
  return Path("SetLookupFilterTexture", path, &IKETREL_LAYOUT::SetLookupFilterTexture);
}

// Has three arguments after the path, so it does not fit the member pointer type Path takes and
// writes its line itself.
bool RecordingLayout::SetDisplayBannerDragIcon(const char* path, int width, int height, int value) {
  log_.Write(
      log_.Begin("SetDisplayBannerDragIcon").String(path, log_.resource_root()).Int(width).Int(height).Int(value));
  return inner_.SetDisplayBannerDragIcon(path, width, height, value);
}

bool RecordingLayout::SetNameTagBackground(const char* path, Ketrel_RectType type) {
  // Enum arguments are recorded as their numeric values, here and in the other methods.
  // Renumbering an enumerator would therefore change what existing recordings mean.
  log_.Write(log_.Begin("SetNameTagBackground").String(path, log_.resource_root()).Int(type));
  return inner_.SetNameTagBackground(path, type);
}

void RecordingLayout::EnableBeamforming(bool enable) {
  log_.Write(log_.Begin("EnableBeamforming").Bool(enable));
  inner_.EnableBeamforming(enable);
}

void RecordingLayout::EnableMirror(bool enable) {
  log_.Write(log_.Begin("EnableMirror").Bool(enable));
  inner_.EnableMirror(enable);
}

void RecordingLayout::SetRectColor(Ketrel_RectType type, int y, int u, int v) {
  log_.Write(log_.Begin("SetRectColor").Int(type).Int(y).Int(u).Int(v));
  inner_.SetRectColor(type, y, u, v);
}

void RecordingLayout::SetVADAndDOA(bool is_voice, int angle) {
  log_.Write(log_.Begin("SetVADAndDOA").Bool(is_voice).Int(angle));
  inner_.SetVADAndDOA(is_voice, angle);
}

// The line holds both lists, tracked first, each with its own count. The id list is then replaced
// before the inner layout sees the rectangles.
void RecordingLayout::SetRects(const rect* tracked, int tracked_count, const rect* untracked, int untracked_count) {
  log_.Write(log_.Begin("SetRects").Rects(tracked, tracked_count).Rects(untracked, untracked_count));
  {
    // The scope ends before the inner call, so LastRectIds can be called from another thread while
    // the layout is still working.
    std::lock_guard lock(ids_mutex_);
    last_rect_ids_.clear();
    // Ids keep their order and duplicates: tracked 3, 5 and untracked 9 give 3, 5, 9. A null list
    // adds nothing whatever its count, and two empty lists leave the result empty.
    for (int i = 0; tracked && i < tracked_count; ++i) last_rect_ids_.push_back(tracked[i].id);
    for (int i = 0; untracked && i < untracked_count; ++i) last_rect_ids_.push_back(untracked[i].id);
  }
  inner_.SetRects(tracked, tracked_count, untracked, untracked_count);
}

void RecordingLayout::SetSrcToSubwindow(uint8_t* src, int src_w, int src_h, uint8_t* dst, int dst_w, int dst_h) {
  // The buffers are noted through Present without their contents; only the sizes are written out
  // as numbers.
  log_.Write(log_.Begin("SetSrcToSubwindow").Present(src).Int(src_w).Int(src_h).Present(dst).Int(dst_w).Int(dst_h));
  inner_.SetSrcToSubwindow(src, src_w, src_h, dst, dst_w, dst_h);
}

void RecordingLayout::DoBufferLayout(uint8_t* in, uint8_t* out) {
  log_.Write(log_.Begin("DoBufferLayout").Present(in).Present(out));
  inner_.DoBufferLayout(in, out);
}

void RecordingLayout::SetPinIds(int count, const int* ids) {
  log_.Write(log_.Begin("SetPinIds").Ints(ids, count));
  inner_.SetPinIds(count, ids);
}

void RecordingLayout::DoBufferLayout_ROIPairs() {
  // A call without arguments still gets a line, since its stamp and its place among the other
  // calls matter to a replay.
  log_.Write(log_.Begin("DoBufferLayout_ROIPairs"));
  inner_.DoBufferLayout_ROIPairs();
}

void RecordingLayout::SetSrcToSubwindow_ROIPairs(int src_w, int src_h, int edit_w, int edit_h) {
  log_.Write(log_.Begin("SetSrcToSubwindow_ROIPairs").Int(src_w).Int(src_h).Int(edit_w).Int(edit_h));
  inner_.SetSrcToSubwindow_ROIPairs(src_w, src_h, edit_w, edit_h);
}

void RecordingLayout::SetDisplayMode(Ketrel_DisplayMode mode) {
  log_.Write(log_.Begin("SetDisplayMode").Int(mode));
  inner_.SetDisplayMode(mode);
}

// Queries are recorded like setters, which lets a replay make them at the same point in the
// sequence.
Ketrel_DisplayMode RecordingLayout::GetDisplayMode() {
  log_.Write(log_.Begin("GetDisplayMode"));
  return inner_.GetDisplayMode();
}

void RecordingLayout::SetFocusModePattern(Ketrel_FocusMode_Pattern pattern) {
  log_.Write(log_.Begin("SetFocusModePattern").Int(pattern));
  inner_.SetFocusModePattern(pattern);
}

int RecordingLayout::GetDiplayBannerHeight() {
  log_.Write(log_.Begin("GetDiplayBannerHeight"));
  return inner_.GetDiplayBannerHeight();
}

void RecordingLayout::SetDisplayBannerOffset(int offset) {
  log_.Write(log_.Begin("SetDisplayBannerOffset").Int(offset));
  inner_.SetDisplayBannerOffset(offset);
}

void RecordingLayout::SetFocusModeROIExtendPixel(unsigned int pixels) {
  // The unsigned value is widened to 64 bits, so 4294967295 is recorded as that number and not as
  // -1. The visibility masks below depend on the same widening.
  log_.Write(log_.Begin("SetFocusModeROIExtendPixel").Int(pixels));
  inner_.SetFocusModeROIExtendPixel(pixels);
}

bool RecordingLayout::GetDisplayBannerDragIconRect(rect* out, Ketrel_Corner corner) {
  log_.Write(log_.Begin("GetDisplayBannerDragIconRect").Present(out).Int(corner));
  return inner_.GetDisplayBannerDragIconRect(out, corner);
}

void RecordingLayout::EnableGridModeMerge(bool enable) {
  log_.Write(log_.Begin("EnableGridModeMerge").Bool(enable));
  inner_.EnableGridModeMerge(enable);
}

void RecordingLayout::SetGridModeGridMaximum(int count) {
  log_.Write(log_.Begin("SetGridModeGridMaximum").Int(count));
  inner_.SetGridModeGridMaximum(count);
}

void RecordingLayout::SetComposeModeGridMaximum(int count) {
  log_.Write(log_.Begin("SetComposeModeGridMaximum").Int(count));
  inner_.SetComposeModeGridMaximum(count);
}

void RecordingLayout::SetPIPSmallWindowSize(Ketrel_Size size) {
  log_.Write(log_.Begin("SetPIPSmallWindowSize").Int(size));
  inner_.SetPIPSmallWindowSize(size);
}

void RecordingLayout::SetBasePositionSrcXOffset(int offset) {
  log_.Write(log_.Begin("SetBasePositionSrcXOffset").Int(offset));
  inner_.SetBasePositionSrcXOffset(offset);
}

void RecordingLayout::SetAngleTolerance(int degrees) {
  log_.Write(log_.Begin("SetAngleTolerance").Int(degrees));
  inner_.SetAngleTolerance(degrees);
}

// The three texts are encoded without the log's resource root because they are labels, not file
// paths.
void RecordingLayout::SetNameTag(int id, const char* name, const char* company, const char* title) {
  log_.Write(log_.Begin("SetNameTag").Int(id).String(name, {}).String(company, {}).String(title, {}));
  inner_.SetNameTag(id, name, company, title);
}

void RecordingLayout::RemoveNameTag(int id) {
  log_.Write(log_.Begin("RemoveNameTag").Int(id));
  inner_.RemoveNameTag(id);
}

void RecordingLayout::SetFixedRect(Ketrel_DisplayMode mode, rect r) {
  // Since the rectangle arrives by value, the line and the inner layout work from the same copy.
  log_.Write(log_.Begin("SetFixedRect").Int(mode).Rect(r));
  inner_.SetFixedRect(mode, r);
}

void RecordingLayout::SetDraggingRect(int id) {
  log_.Write(log_.Begin("SetDraggingRect").Int(id));
  inner_.SetDraggingRect(id);
}

void RecordingLayout::SetManualRect(int id) {
  log_.Write(log_.Begin("SetManualRect").Int(id));
  inner_.SetManualRect(id);
}

void RecordingLayout::EnableSubwindowRectDisplay(bool enable) {
  log_.Write(log_.Begin("EnableSubwindowRectDisplay").Bool(enable));
  inner_.EnableSubwindowRectDisplay(enable);
}

void RecordingLayout::SetSubwindowRectVisible(unsigned int mask) {
  log_.Write(log_.Begin("SetSubwindowRectVisible").Int(mask));
  inner_.SetSubwindowRectVisible(mask);
}

void RecordingLayout::SetObstacleRects(const rect* rects, int count) {
  log_.Write(log_.Begin("SetObstacleRects").Rects(rects, count));
  inner_.SetObstacleRects(rects, count);
}

void RecordingLayout::SetSubwindowIconVisible(unsigned int mask) {
  log_.Write(log_.Begin("SetSubwindowIconVisible").Int(mask));
  inner_.SetSubwindowIconVisible(mask);
}

void RecordingLayout::SetMouseHoverRect(int id) {
  log_.Write(log_.Begin("SetMouseHoverRect").Int(id));
  inner_.SetMouseHoverRect(id);
}

void RecordingLayout::DisplayViewShowExtraTag(bool enable) {
  log_.Write(log_.Begin("DisplayViewShowExtraTag").Bool(enable));
  inner_.DisplayViewShowExtraTag(enable);
}

bool RecordingLayout::GetDataInt(Ketrel_QueryData_Int kind, int* out) {
  // Written before the inner layout can fill `out`, so the line tells only whether an output
  // pointer was supplied, not the value obtained.
  log_.Write(log_.Begin("GetDataInt").Int(kind).Present(out));
  return inner_.GetDataInt(kind, out);
}

bool RecordingLayout::GetROIPairCount(Ketrel_ROIPairType type, int* count) {
  log_.Write(log_.Begin("GetROIPairCount").Int(type).Present(count));
  return inner_.GetROIPairCount(type, count);
}

bool RecordingLayout::GetROIPairs(Ketrel_ROIPairType type, int capacity, roi_pair* out) {
  // The capacity is recorded because Present says nothing about the size of the output array.
  log_.Write(log_.Begin("GetROIPairs").Int(type).Int(capacity).Present(out));
  return inner_.GetROIPairs(type, capacity, out);
}

bool RecordingLayout::GetSubwindowROIPairCount(Ketrel_ROIPairType type, int* count) {
  log_.Write(log_.Begin("GetSubwindowROIPairCount").Int(type).Present(count));
  return inner_.GetSubwindowROIPairCount(type, count);
}

bool RecordingLayout::GetSubwindowROIPairs(Ketrel_ROIPairType type, int capacity, roi_pair* out) {
  log_.Write(log_.Begin("GetSubwindowROIPairs").Int(type).Int(capacity).Present(out));
  return inner_.GetSubwindowROIPairs(type, capacity, out);
}

// ---------------------------------------------------------------- layout setting

void RecordingLayoutSetting::EnableShowScaleFactor(bool enable) {
  // The settings methods keep the same order as the layout ones: write the line first, then
  // forward.
  log_.Write(log_.Begin("EnableShowScaleFactor").Bool(enable));
  inner_.EnableShowScaleFactor(enable);
}

void RecordingLayoutSetting::SetROIGroupThreshold(int first, int second) {
  log_.Write(log_.Begin("SetROIGroupThreshold").Int(first).Int(second));
  inner_.SetROIGroupThreshold(first, second);
}

void RecordingLayoutSetting::SetStableROITolerance(int min, int max) {
  log_.Write(log_.Begin("SetStableROITolerance").Int(min).Int(max));
  inner_.SetStableROITolerance(min, max);
}

void RecordingLayoutSetting::EnableGridModeAnimation(bool enable) {
  log_.Write(log_.Begin("EnableGridModeAnimation").Bool(enable));
  inner_.EnableGridModeAnimation(enable);
}

void RecordingLayoutSetting::SetGridModeAnimationSpeed(int frames) {
  log_.Write(log_.Begin("SetGridModeAnimationSpeed").Int(frames));
  inner_.SetGridModeAnimationSpeed(frames);
}

void RecordingLayoutSetting::SetBeamformingHightlightLimitTime(int ms) {
  log_.Write(log_.Begin("SetBeamformingHightlightLimitTime").Int(ms));
  inner_.SetBeamformingHightlightLimitTime(ms);
}

void RecordingLayoutSetting::SetSpeakerClearTime(int ms) {
  log_.Write(log_.Begin("SetSpeakerClearTime").Int(ms));
  inner_.SetSpeakerClearTime(ms);
}

void RecordingLayoutSetting::SetEnlargeScaleLimit(float limit) {
  // Recorded as a float, so fractional limits are not cut to whole numbers.
  log_.Write(log_.Begin("SetEnlargeScaleLimit").Float(limit));
  inner_.SetEnlargeScaleLimit(limit);
}

void RecordingLayoutSetting::AlwaysApplyTransitionAnimationForSpeakerMode(bool enable) {
  log_.Write(log_.Begin("AlwaysApplyTransitionAnimationForSpeakerMode").Bool(enable));
  inner_.AlwaysApplyTransitionAnimationForSpeakerMode(enable);
}

void RecordingLayoutSetting::SetMinSrcHeightScale(float scale) {
  log_.Write(log_.Begin("SetMinSrcHeightScale").Float(scale));
  inner_.SetMinSrcHeightScale(scale);
}

void RecordingLayoutSetting::SetAnimationUpdateWeight(float weight) {
  log_.Write(log_.Begin("SetAnimationUpdateWeight").Float(weight));
  inner_.SetAnimationUpdateWeight(weight);
}

void RecordingLayoutSetting::SetTransitionAnimationFrameNumber(int frames) {
  log_.Write(log_.Begin("SetTransitionAnimationFrameNumber").Int(frames));
  inner_.SetTransitionAnimationFrameNumber(frames);
}

void RecordingLayoutSetting::EnableNameTag(bool enable) {
  log_.Write(log_.Begin("EnableNameTag").Bool(enable));
  inner_.EnableNameTag(enable);
}

void RecordingLayoutSetting::SetEffectInst(void* effect) {
  // Only the presence of the pointer is noted, as its address would mean nothing in another
  // process.
  log_.Write(log_.Begin("SetEffectInst").Present(effect));
  inner_.SetEffectInst(effect);
}

void RecordingLayoutSetting::SetEffectType(int type) {
  log_.Write(log_.Begin("SetEffectType").Int(type));
  inner_.SetEffectType(type);
}

void RecordingLayoutSetting::SetEffectDefaultFilter(FilterType type, float value) {
  // The filter number precedes its value, matching the parameter order.
  log_.Write(log_.Begin("SetEffectDefaultFilter").Int(type).Float(value));
  inner_.SetEffectDefaultFilter(type, value);
}
