#pragma once

#include <memory>

#include "IRegionEditService.h"

class CameraManager;
class IVisionService;
class KetrelRegionEditService;

// Region editing over the camera manager's current vision service: the manager makes a new
// service on every connection, so the service is looked up at every call. Without an engine
// service the calls change nothing and the queries find nothing (zeros, false). Main thread; the
// manager outlives the adapter.
class CameraRegionEditService final : public IRegionEditService {
 public:
  explicit CameraRegionEditService(CameraManager& camera);
  ~CameraRegionEditService() override;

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
  // The engine's editing calls, or null while the manager holds no engine service.
  IRegionEditService* current();

  CameraManager& camera_;
  std::shared_ptr<IVisionService> bound_;  // kept while its calls are bound
  std::unique_ptr<KetrelRegionEditService> service_;
};
