/*
 * Carries the calls of the public layout interface to one BufferLayoutHandler, which holds the
 * layout state and does the work. Calls that build strings, copy lists or lay out a frame run
 * inside Guarded, which turns a std::exception into a log line and a false result, while plain
 * setters and getters go straight through. Null texts are turned away here, before a std::string
 * is made from them. The only data kept on this side are the two rect lists that SetRects fills
 * under its mutex.
 */
#include "Layout_Impl.h"

#include <exception>
#include <string>

#include "LayoutHandler/BufferLayoutHandler.h"
#include "LogHelper/LogMessage.h"

namespace {

// No exception leaves the engine: the calls that allocate or decode report failure instead.
template <class Body>
bool Guarded(const char* function, Body&& body) {
  // Callers pass a lambda, not a finished result, so that their strings and list copies are made
  // inside this try.
  try {
    // Bodies without a result of their own return true. The void methods drop the value, so their
    // failures show only in the log.
    return body();
  } catch (const std::exception& e) {
    // The function name comes from the caller because __func__ here would name Guarded. __LINE__
    // is the same for every failure, so the name is what tells the calls apart.
    LogMessage(__FILE__, function, __LINE__, LS_ERROR).stream() << "layout call failed: " << e.what();
    return false;
  }
}

}  // namespace

// Objects made this way share the handler that Layout_Setting_Impl's default constructor also
// takes, so tuning done there acts on the layouts made here.
Layout_Impl::Layout_Impl() : Layout_Impl(LayoutHandlerInstance()) {}

// The handler is borrowed and must outlive this object.
Layout_Impl::Layout_Impl(BufferLayoutHandler& handler) : handler_(handler) {
  // Room for ten rects up front, which is no limit: an eleventh makes the vector grow inside
  // SetRects.
  tracked_.reserve(10);
  untracked_.reserve(10);
}

void Layout_Impl::Initialize(bool is_360, int src_w, int src_h, int out_w, int out_h, int edit_w, int edit_h,
                             bool unused) {
  handler_.Init(is_360, src_w, src_h, out_w, out_h, edit_w, edit_h, unused);
}

void Layout_Impl::ReInitialize(bool is_360, int src_w, int src_h, int out_w, int out_h, int edit_w, int edit_h,
                               bool unused) {
  handler_.ReInit(is_360, src_w, src_h, out_w, out_h, edit_w, edit_h, unused);
}

bool Layout_Impl::SetTarrowCameraFOV(int a, int b, int c, int d, int e) {
  return handler_.SetTarrowCameraFOV(a, b, c, d, e);
}
bool Layout_Impl::SetVerticalFOVShiftValue(int value) { return handler_.SetVerticalFOVShiftValue(value); }

// The order around && matters: a std::string must not be built from null, so a null path returns
// false first, without a log line. The string is built inside the lambda so that a failed
// allocation is caught too. The other path setters follow the same pattern.
bool Layout_Impl::SetDefaultLogo(const char* path) { return path && Guarded(__func__, [&] { return handler_.SetDefaultLogo(std::string(path)); }); }
bool Layout_Impl::SetVoiceIndicatorIcon(const char* path) {
  return path && Guarded(__func__, [&] { return handler_.SetVoiceIndicatorIcon(std::string(path)); });
}
bool Layout_Impl::SetPinIcon(const char* path) { return path && Guarded(__func__, [&] { return handler_.SetPinIcon(std::string(path)); }); }
bool Layout_Impl::SetDisplayBannerDragIcon(const char* path, int width, int height, int value) {
  return path && Guarded(__func__, [&] { return handler_.SetBannerDragIcon(std::string(path), width, height, value); });
}
bool Layout_Impl::SetNameTagBackground(const char* path, Ketrel_RectType type) {
  return path && Guarded(__func__, [&] { return handler_.SetNameTagBackground(std::string(path), type); });
}
bool Layout_Impl::SetAnchorPointSymbol(const char* path) {
  return path && Guarded(__func__, [&] { return handler_.SetAnchorPointSymbol(std::string(path)); });
}
bool Layout_Impl::SetIgnoreIcon(const char* path) { return path && Guarded(__func__, [&] { return handler_.SetIgnoreIcon(std::string(path)); }); }
bool Layout_Impl::SetLookupFilterTexture(const char* path) {
  return path && Guarded(__func__, [&] { return handler_.SetLookupFilterTexture(std::string(path)); });
}

void Layout_Impl::EnableBeamforming(bool enable) { handler_.EnableBeamforming(enable); }
void Layout_Impl::EnableMirror(bool enable) { handler_.EnableMirror(enable); }
void Layout_Impl::SetRectColor(Ketrel_RectType type, int y, int u, int v) { handler_.SetRectColor(type, {y, u, v}); }
void Layout_Impl::SetVADAndDOA(bool is_voice, int angle) { handler_.AddVoiceAngle(is_voice, angle); }

// Replaces both lists on each call. A null pointer or a count of zero or less leaves that list
// empty, so three tracked rects with a null untracked pointer hand over three and none.
void Layout_Impl::SetRects(const rect* tracked, int tracked_count, const rect* untracked, int untracked_count) {
  Guarded(__func__, [&] {
    std::lock_guard lock(rects_mutex_);
    // Clearing keeps the capacity, so later calls of similar size need no allocation, and a list
    // left out this time cannot carry over rects from the last call.
    tracked_.clear();
    untracked_.clear();
    if (tracked && tracked_count > 0) tracked_.assign(tracked, tracked + tracked_count);
    if (untracked && untracked_count > 0) untracked_.assign(untracked, untracked + untracked_count);
    // Still under the lock, because the handler is given the members themselves and a SetRects on
    // another thread would otherwise rewrite them during the call. If a copy above throws, this
    // line is not reached.
    handler_.SetRects(tracked_, untracked_);
    return true;
  });
}

void Layout_Impl::SetSrcToSubwindow(uint8_t* src, int src_w, int src_h, uint8_t* dst, int dst_w, int dst_h) {
  Guarded(__func__, [&] {
    handler_.SetSrcToSubwindow(src, src_w, src_h, dst, dst_w, dst_h, true);
    return true;
  });
}
void Layout_Impl::DoBufferLayout(uint8_t* in, uint8_t* out) {
  Guarded(__func__, [&] {
    handler_.DoBufferLayout(in, out, true);
    return true;
  });
}
void Layout_Impl::SetPinIds(int count, const int* ids) {
  Guarded(__func__, [&] {
    handler_.SetPinIds(count, ids);
    return true;
  });
}
void Layout_Impl::DoBufferLayout_ROIPairs() {
  Guarded(__func__, [&] {
    handler_.DoBufferLayout_ROIPairs();
    return true;
  });
}
void Layout_Impl::SetSrcToSubwindow_ROIPairs(int src_w, int src_h, int edit_w, int edit_h) {
  Guarded(__func__, [&] {
    handler_.SetSrcToSubwindow_ROIPairs(src_w, src_h, edit_w, edit_h);
    return true;
  });
}
void Layout_Impl::SetDisplayMode(Ketrel_DisplayMode mode) { handler_.SetDisplayMode(mode); }
Ketrel_DisplayMode Layout_Impl::GetDisplayMode() { return handler_.GetDisplayMode(); }
void Layout_Impl::SetFocusModePattern(Ketrel_FocusMode_Pattern pattern) { handler_.SetFocusModePattern(pattern); }
int Layout_Impl::GetDiplayBannerHeight() { return handler_.GetDiplayBannerHeight(); }
// The names differ across the boundary: the banner offset is the handler's vertical source offset.
void Layout_Impl::SetDisplayBannerOffset(int offset) { handler_.SetSrcYOffset(offset); }
void Layout_Impl::SetFocusModeROIExtendPixel(unsigned int pixels) { handler_.SetFocusModeROIExtendPixel(pixels); }
bool Layout_Impl::GetDisplayBannerDragIconRect(rect* out, Ketrel_Corner corner) {
  return handler_.GetBannerDragIconRect(out, corner);
}
void Layout_Impl::EnableGridModeMerge(bool enable) { handler_.EnableGridModeMerge(enable); }
void Layout_Impl::SetGridModeGridMaximum(int count) { handler_.SetGridModeGridMaximum(count); }
void Layout_Impl::SetComposeModeGridMaximum(int count) { handler_.SetComposeModeGridMaximum(count); }
void Layout_Impl::SetPIPSmallWindowSize(Ketrel_Size size) { handler_.SetPIPSmallWindowSize(size); }
void Layout_Impl::SetBasePositionSrcXOffset(int offset) { handler_.SetBasePositionSrcXOffset(offset); }
void Layout_Impl::SetAngleTolerance(int degrees) { handler_.SetAngleTolerance(degrees); }

// All three texts are required. A null in any of them drops the whole call without a log line,
// while empty strings are passed on.
void Layout_Impl::SetNameTag(int id, const char* name, const char* company, const char* title) {
  if (!name || !company || !title) return;
  Guarded(__func__, [&] {
    handler_.AddNameTag(id, std::string(name), std::string(company), std::string(title));
    return true;
  });
}

void Layout_Impl::RemoveNameTag(int id) {
  Guarded(__func__, [&] {
    handler_.RemoveNameTag(id);
    return true;
  });
}
void Layout_Impl::SetFixedRect(Ketrel_DisplayMode mode, rect r) { handler_.SetFixedRect(mode, r); }
void Layout_Impl::SetDraggingRect(int id) { handler_.SetDraggingRect(id); }
void Layout_Impl::SetManualRect(int id) { handler_.SetManualRect(id); }
void Layout_Impl::EnableSubwindowRectDisplay(bool enable) { handler_.EnableSubwindowRectDisplay(enable); }
void Layout_Impl::SetSubwindowRectVisible(unsigned int mask) { handler_.SetSubwindowRectVisible(mask); }
// Unlike SetRects, this makes no copy on this side: pointer and count go to the handler as given.
void Layout_Impl::SetObstacleRects(const rect* rects, int count) {
  Guarded(__func__, [&] {
    handler_.SetObstacleRects(rects, count);
    return true;
  });
}
void Layout_Impl::SetSubwindowIconVisible(unsigned int mask) { handler_.SetSubwindowIconVisible(mask); }
void Layout_Impl::SetMouseHoverRect(int id) { handler_.SetMouseHoverRect(id); }
void Layout_Impl::DisplayViewShowExtraTag(bool enable) { handler_.DisplayViewShowExtraTag(enable); }
bool Layout_Impl::GetDataInt(Ketrel_QueryData_Int kind, int* out) { return handler_.GetDataInt(kind, out); }
// Reads the display view's pairs. The subwindow getters below read the handler's edit view, so a
// count from one view says nothing about the other.
bool Layout_Impl::GetROIPairCount(Ketrel_ROIPairType type, int* count) {
  return handler_.GetDisplayViewROIPairCount(type, count);
}
bool Layout_Impl::GetROIPairs(Ketrel_ROIPairType type, int capacity, roi_pair* out) {
  return handler_.GetDisplayViewROIPairs(type, capacity, out);
}
bool Layout_Impl::GetSubwindowROIPairCount(Ketrel_ROIPairType type, int* count) {
  return handler_.GetEditViewROIPairCount(type, count);
}
bool Layout_Impl::GetSubwindowROIPairs(Ketrel_ROIPairType type, int capacity, roi_pair* out) {
  return handler_.GetEditViewROIPairs(type, capacity, out);
}
