/*
 * Forwards region editing to a KetrelRegionEditService built on the engine behind the manager's
 * current vision service. Each call goes through current(), which rebuilds that editor when the
 * manager's service has changed, so callers can keep this one object across reconnections. When
 * there is no editor, commands are dropped and queries write neutral answers to their outputs.
 */
#include "Binding/CameraRegionEditService.h"

#include "KetrelRegionEditService.h"
#include "Manager/CameraManager.h"
#include "Manager/KetrelVisionService.h"

namespace {

// Any output pointer may be null and is then skipped, so a caller can ask for only some of the
// four numbers.
void Fill(int value, int* a, int* b, int* c, int* d) {
  for (int* out : {a, b, c, d}) {
    if (out) *out = value;
  }
}

}  // namespace

CameraRegionEditService::CameraRegionEditService(CameraManager& camera) : camera_(camera) {}
CameraRegionEditService::~CameraRegionEditService() = default;

// The pointer returned is owned here and lasts until a later call finds another service, so
// callers use it at once and don't store it.
IRegionEditService* CameraRegionEditService::current() {
  auto service = camera_.manager();
  // Holding bound_ as a shared pointer keeps the old service's address from being reused, so equal
  // pointers do mean the same service. At the start both are null if the manager has no service,
  // and the editor stays null.
  if (service != bound_) {
    bound_ = service;
    // The cast gives null for a missing service as well as for one of another type, and either way
    // the previous editor is discarded.
    auto* engine = dynamic_cast<KetrelVisionService*>(service.get());
    service_ = engine ? std::make_unique<KetrelRegionEditService>(engine->facade()) : nullptr;
  }
  return service_.get();
}

bool CameraRegionEditService::FindRect(int x, int y, bool* is_track, bool* is_detect, int* idx) {
  if (auto* s = current()) return s->FindRect(x, y, is_track, is_detect, idx);
  // Every output is still written on a miss, so the caller doesn't read leftover values; the index
  // 0 means nothing unless the result is true.
  if (is_track) *is_track = false;
  if (is_detect) *is_detect = false;
  if (idx) *idx = 0;
  return false;
}
void CameraRegionEditService::SetTempRect(int start_x, int start_y, int end_x, int end_y) {
  if (auto* s = current()) s->SetTempRect(start_x, start_y, end_x, end_y);
}
void CameraRegionEditService::AddNewRect(int start_x, int start_y, int end_x, int end_y) {
  if (auto* s = current()) s->AddNewRect(start_x, start_y, end_x, end_y);
}
void CameraRegionEditService::RemoveRect(bool flag, int idx) {
  if (auto* s = current()) s->RemoveRect(flag, idx);
}
void CameraRegionEditService::ChangeRectTracked(bool flag, int idx) {
  if (auto* s = current()) s->ChangeRectTracked(flag, idx);
}
void CameraRegionEditService::ClearAllRect() {
  if (auto* s = current()) s->ClearAllRect();
}
void CameraRegionEditService::TrackAllRects() {
  if (auto* s = current()) s->TrackAllRects();
}
void CameraRegionEditService::UntrackAllRects() {
  if (auto* s = current()) s->UntrackAllRects();
}
void CameraRegionEditService::PinRect(int idx) {
  if (auto* s = current()) s->PinRect(idx);
}
bool CameraRegionEditService::IsRectPinned(int idx) {
  auto* s = current();
  return s && s->IsRectPinned(idx);
}
bool CameraRegionEditService::StartTransformRect(int unused, int idx) {
  auto* s = current();
  // False without an editor tells the caller that no transform has begun.
  return s && s->StartTransformRect(unused, idx);
}
void CameraRegionEditService::EndTransformRect() {
  if (auto* s = current()) s->EndTransformRect();
}
void CameraRegionEditService::GetTransformingRect(int* x, int* y, int* width, int* height) {
  // The return leaves before Fill, which would otherwise overwrite the engine's answer with zeros.
  if (auto* s = current()) return s->GetTransformingRect(x, y, width, height);
  Fill(0, x, y, width, height);
}
void CameraRegionEditService::SetTransformingRect(int x, int y, int width, int height) {
  if (auto* s = current()) s->SetTransformingRect(x, y, width, height);
}
void CameraRegionEditService::SetFocusModeManualRect(int x, int y, int width, int height) {
  if (auto* s = current()) s->SetFocusModeManualRect(x, y, width, height);
}
void CameraRegionEditService::GetFocusModeManualRect(int* x, int* y, int* width, int* height) {
  if (auto* s = current()) return s->GetFocusModeManualRect(x, y, width, height);
  Fill(-1, x, y, width, height);  // the service's answer for "no focus rectangle"
}
void CameraRegionEditService::GetViewMoveIconRect(int* x, int* y, int* width, int* height) {
  if (auto* s = current()) return s->GetViewMoveIconRect(x, y, width, height);
  Fill(0, x, y, width, height);
}
void CameraRegionEditService::SetHeightOffsetFor180Video(int offset) {
  if (auto* s = current()) s->SetHeightOffsetFor180Video(offset);
}
void CameraRegionEditService::setContentOffset(int d) {
  if (auto* s = current()) s->setContentOffset(d);
}
