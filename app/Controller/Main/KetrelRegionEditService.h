/*
 * Declares the adapter that lets region editing run against the IRegionEditService interface while
 * the work is done by the vision service facade. Code that edits regions needs to know the
 * interface alone, so another implementation can take this one's place. The object's whole state
 * is one reference to the facade.
 */
#pragma once

#include "IRegionEditService.h"

// A forward declaration is enough for a reference, and it keeps the facade's header out of files
// that include this one.
class IKetrelServiceManage;

// Region editing over the vision service facade; every call is passed on unchanged.
// The facade must outlive this object.
class KetrelRegionEditService final : public IRegionEditService {
 public:
  explicit KetrelRegionEditService(IKetrelServiceManage& manager) : manager_(manager) {}

  bool FindRect(int x, int y, bool* is_track, bool* is_detect, int* idx) override;
  void SetTempRect(int start_x, int start_y, int end_x, int end_y) override;
  void AddNewRect(int start_x, int start_y, int end_x, int end_y) override;
  void RemoveRect(bool flag, int idx) override;
  void ChangeRectTracked(bool flag, int idx) override;
  void ClearAllRect() override;
  void TrackAllRects() override;
  void UntrackAllRects() override;
  void PinRect(int idx) override;
  bool IsRectPinned(int idx) override;
  bool StartTransformRect(int unused, int idx) override;
  void EndTransformRect() override;
  void GetTransformingRect(int* x, int* y, int* width, int* height) override;
  void SetTransformingRect(int x, int y, int width, int height) override;
  void SetFocusModeManualRect(int x, int y, int width, int height) override;
  void GetFocusModeManualRect(int* x, int* y, int* width, int* height) override;
  void GetViewMoveIconRect(int* x, int* y, int* width, int* height) override;
  void SetHeightOffsetFor180Video(int offset) override;
  void setContentOffset(int d) override;

 private:
  // Bound once in the constructor and not owned; being a reference, it cannot be pointed at
  // another facade later.
  IKetrelServiceManage& manager_;
};
