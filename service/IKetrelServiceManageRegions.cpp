// Region editing, handed to the region manager, and the fixed focus and presenter rectangles.
#include "IKetrelServiceManage.h"

#include <algorithm>

#include "IKetrelServiceManageInternal.h"
#include "RoiPairConversion.h"
#include "SaturatingCast.h"

void IKetrelServiceManage::SetTempRect(int start_x, int start_y, int end_x, int end_y) {
  if (auto manager = Manager()) manager->SetTempRect(roi_conversion::CornersToRect(start_x, start_y, end_x, end_y, 0));
}
void IKetrelServiceManage::AddNewRect(int start_x, int start_y, int end_x, int end_y) {
  if (auto manager = Manager()) manager->AddManualRect(roi_conversion::CornersToRect(start_x, start_y, end_x, end_y, 0));
}
void IKetrelServiceManage::CancelTempRect() {
  if (auto manager = Manager()) manager->CancelTempRect();
}
bool IKetrelServiceManage::FindRect(int x, int y, bool* is_track, bool* is_detect, int* idx) {
  auto manager = Manager();
  if (!manager || !is_track || !is_detect || !idx) return false;
  return manager->FindRect(x, y, *is_track, *is_detect, *idx);
}
void IKetrelServiceManage::RemoveRect(bool flag, int idx) {
  if (auto manager = Manager()) manager->RemoveRect(flag, idx);
}
void IKetrelServiceManage::ChangeRectTracked(bool flag, int idx) {
  if (auto manager = Manager()) manager->ChangeRectTracked(flag, idx);
}
void IKetrelServiceManage::ClearAllRect() {
  if (auto manager = Manager()) manager->ClearAllRects();
}
void IKetrelServiceManage::TrackAllRects() {
  if (auto manager = Manager()) manager->TrackAllRects();
}
void IKetrelServiceManage::UntrackAllRects() {
  if (auto manager = Manager()) manager->UntrackAllRects();
}
void IKetrelServiceManage::PinRect(int idx) {
  if (auto manager = Manager()) manager->PinRect(idx);
}
bool IKetrelServiceManage::IsRectPinned(int idx) {
  auto manager = Manager();
  return manager && manager->IsRectPinned(idx);
}
bool IKetrelServiceManage::StartTransformRect(int /*unused*/, int idx) {
  auto manager = Manager();
  return manager && manager->StartTransformRect(idx);
}
void IKetrelServiceManage::EndTransformRect() {
  if (auto manager = Manager()) manager->EndTransformRect();
}
void IKetrelServiceManage::GetTransformingRect(int* x, int* y, int* width, int* height) {
  auto manager = Manager();
  if (manager && x && y && width && height) manager->GetTransformingRect(*x, *y, *width, *height);
}
void IKetrelServiceManage::SetTransformingRect(int x, int y, int width, int height) {
  if (auto manager = Manager()) manager->SetTransformingRect(x, y, width, height);
}
void IKetrelServiceManage::EnableAutoDetectTracking() {
  if (auto manager = Manager()) manager->EnableAutoDetectTracking();
}
void IKetrelServiceManage::DisableAutoDetectTracking() {
  if (auto manager = Manager()) manager->DisableAutoDetectTracking();
}
void IKetrelServiceManage::ClearPrevDetectResults() {
  if (auto manager = Manager()) manager->ClearPrevDetectResults();
}

void IKetrelServiceManage::SetFocusModeManualRect(int x, int y, int width, int height) {
  std::lock_guard lock(rect_lock_);
  if (!layout_wrapper_inst) return;
  const int mode = layout_wrapper_inst->GetDisplayMode();
  if (mode != 1 && mode != 7) return;
  rect& target = mode == 1 ? m_focus_manual_rect : m_pip_manual_rect;
  const int64_t vw = m_video_width;
  const int64_t vh = m_video_height;
  int64_t w = width;
  int64_t h = height;
  int64_t rx = m_enable_mirror.load() ? vw - (static_cast<int64_t>(x) + w) : x;
  if (rx >= vw) {
    rx = vw - w;
  } else {
    rx = std::max<int64_t>(rx, 0);
  }
  int64_t ry = y;
  int64_t min_side = std::max<int64_t>(height, 0);
  if (min_side >= vw) min_side = 320;
  if (min_side % 2 != 0) ++min_side;
  const int64_t min_w = min_side;
  const int64_t min_h = min_side;
  if (min_h > h) {
    ry = (h / 2 + ry) - min_h / 2;
    h = min_h;
  }
  if (ry < 0) ry = 0;
  if (ry + h > vh) ry -= (ry + h) - vh;
  if (min_w > w) {
    rx = (w / 2 + rx) - min_w / 2;
    w = min_w;
  }
  if (w > vw) w = vw;
  if (rx < 0) rx = 0;
  if (rx + w > vw) rx -= (rx + w) - vw;
  target.x = static_cast<float>(rx);
  target.y = static_cast<float>(ry);
  target.width = static_cast<float>(w);
  target.height = static_cast<float>(h);
}

void IKetrelServiceManage::GetFocusModeManualRect(int* x, int* y, int* width, int* height) {
  std::lock_guard lock(rect_lock_);
  if (!layout_wrapper_inst || !x || !y || !width || !height) return;
  const int mode = layout_wrapper_inst->GetDisplayMode();
  if (mode != 1 && mode != 7) return;
  const rect& source = mode == 1 ? m_focus_manual_rect : m_pip_manual_rect;
  *width = SaturatingInt(source.width);
  *height = SaturatingInt(source.height);
  *y = SaturatingInt(source.y);
  int64_t rx = SaturatingInt(source.x);
  if (m_enable_mirror.load()) rx = static_cast<int64_t>(m_video_width) - rx - *width;
  if (rx >= m_video_width) rx = static_cast<int64_t>(m_video_width) - *width;
  if (rx < 0) rx = 0;
  *x = static_cast<int>(rx);
}

void IKetrelServiceManage::SetManualFocusRectInitPlace(int x, int y, int width, int height) {
  std::lock_guard lock(rect_lock_);
  m_focus_manual_rect.x = static_cast<float>(x), m_focus_manual_rect.y = static_cast<float>(y);
  m_focus_manual_rect.width = static_cast<float>(width), m_focus_manual_rect.height = static_cast<float>(height);
}

void IKetrelServiceManage::SetPresentRectInitPlace(int x, int y, int width, int height) {
  std::lock_guard lock(rect_lock_);
  m_pip_manual_rect.x = static_cast<float>(x), m_pip_manual_rect.y = static_cast<float>(y);
  m_pip_manual_rect.width = static_cast<float>(width), m_pip_manual_rect.height = static_cast<float>(height);
}

void IKetrelServiceManage::GetViewMoveIconRect(int* x, int* y, int* width, int* height) {
  if (!x || !y || !width || !height) return;
  std::lock_guard lock(rect_lock_);
  *x = SaturatingInt(m_180_move_icon_rect.x);
  *y = SaturatingInt(m_180_move_icon_rect.y);
  *width = SaturatingInt(m_180_move_icon_rect.width);
  *height = SaturatingInt(m_180_move_icon_rect.height);
}

void IKetrelServiceManage::SetHeightOffsetFor180Video(int offset) {
  std::lock_guard lock(rect_lock_);
  if (m_is_360_fov != 0 || !layout_wrapper_inst) return;
  layout_wrapper_inst->SetDisplayBannerOffset(offset);
  rect icon;
  const float scale = m_editview_scale_panorama.load();
  if (!layout_wrapper_inst->GetDisplayBannerDragIconRect(&icon, 4) || scale == 0.0f) return;
  m_180_move_icon_rect = {icon.x / scale, icon.y / scale, icon.width / scale, icon.height / scale, icon.id};
}
