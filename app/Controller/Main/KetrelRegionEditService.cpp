/*
 * Forwards the region-editing calls to the vision service facade, each to the method of the same
 * name with the same arguments. Nothing is checked, converted or remembered here, so ranges, ids
 * and the order of calls matter exactly as they do to the facade. The facade's full declaration is
 * needed here, as the header just names the class.
 */
#include "KetrelRegionEditService.h"

#include "IKetrelServiceManage.h"

bool KetrelRegionEditService::FindRect(int x, int y, bool* is_track, bool* is_detect, int* idx) {
  // The out pointers are passed on without a null check, and the facade's return value goes
  // straight back to the caller.
  return manager_.FindRect(x, y, is_track, is_detect, idx);
}
void KetrelRegionEditService::SetTempRect(int start_x, int start_y, int end_x, int end_y) {
  manager_.SetTempRect(start_x, start_y, end_x, end_y);
}
void KetrelRegionEditService::AddNewRect(int start_x, int start_y, int end_x, int end_y) {
  manager_.AddNewRect(start_x, start_y, end_x, end_y);
}
void KetrelRegionEditService::RemoveRect(bool flag, int idx) { manager_.RemoveRect(flag, idx); }
void KetrelRegionEditService::ChangeRectTracked(bool flag, int idx) { manager_.ChangeRectTracked(flag, idx); }
void KetrelRegionEditService::ClearAllRect() { manager_.ClearAllRect(); }
void KetrelRegionEditService::TrackAllRects() { manager_.TrackAllRects(); }
void KetrelRegionEditService::UntrackAllRects() { manager_.UntrackAllRects(); }
void KetrelRegionEditService::PinRect(int idx) { manager_.PinRect(idx); }
bool KetrelRegionEditService::IsRectPinned(int idx) { return manager_.IsRectPinned(idx); }
// The result must reach the caller, who learns from it whether the region is held before moving or
// resizing it.
bool KetrelRegionEditService::StartTransformRect(int unused, int idx) { return manager_.StartTransformRect(unused, idx); }
void KetrelRegionEditService::EndTransformRect() { manager_.EndTransformRect(); }
void KetrelRegionEditService::GetTransformingRect(int* x, int* y, int* width, int* height) {
  // The facade writes into the caller's integers directly; no default is filled in here first.
  manager_.GetTransformingRect(x, y, width, height);
}
void KetrelRegionEditService::SetTransformingRect(int x, int y, int width, int height) {
  manager_.SetTransformingRect(x, y, width, height);
}
void KetrelRegionEditService::SetFocusModeManualRect(int x, int y, int width, int height) {
  manager_.SetFocusModeManualRect(x, y, width, height);
}
void KetrelRegionEditService::GetFocusModeManualRect(int* x, int* y, int* width, int* height) {
  manager_.GetFocusModeManualRect(x, y, width, height);
}
void KetrelRegionEditService::GetViewMoveIconRect(int* x, int* y, int* width, int* height) {
  manager_.GetViewMoveIconRect(x, y, width, height);
}
void KetrelRegionEditService::SetHeightOffsetFor180Video(int offset) { manager_.SetHeightOffsetFor180Video(offset); }
void KetrelRegionEditService::setContentOffset(int d) { manager_.setContentOffset(d); }
