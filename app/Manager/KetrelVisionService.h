#pragma once

#include <memory>

#include "IKetrelServiceManage.h"
#include "Manager/IVisionService.h"

// The vision service over the real facade: each call forwards unchanged; frames cross as views
// of the pixel buffer's planes, and the buffer is kept alive until its completion runs.
class KetrelVisionService final : public IVisionService {
 public:
  explicit KetrelVisionService(IKetrelServiceManage::Dependencies dependencies);

  IKetrelServiceManage& facade() { return *facade_; }

  void initManager() override { facade_->initManager(); }
  void setup(double src_w, double src_h, double dst_w, double dst_h, double control_w, double control_h,
             double process_w, double process_h, bool is_360, const char* db_path) override {
    facade_->setup(src_w, src_h, dst_w, dst_h, control_w, control_h, process_w, process_h, is_360, db_path);
  }
  void reset(double width, double height) override { facade_->reset(width, height); }
  void releaseKetrelInst() override { facade_->releaseKetrelInst(); }
  void imageProcessWithPixelBuffer(const std::shared_ptr<PixelBuffer>& frame, Callback complete) override;

  void addDetectObservable(Callback callback) override { facade_->addDetectObservable(std::move(callback)); }
  void addDetectOnceObservable(Callback callback) override { facade_->addDetectOnceObservable(std::move(callback)); }
  void addLayoutObservable(LayoutCallback callback) override { facade_->addLayoutObservable(std::move(callback)); }

  void setAngle(int angle, int enable) override { facade_->setAngle(angle, enable); }
  void EnableBeamforming(bool enable) override { facade_->EnableBeamforming(enable); }

  void SetVoiceAngleOffset(int degrees) override { facade_->SetVoiceAngleOffset(degrees); }
  void SetStableROITolerance(int minimum, int maximum) override { facade_->SetStableROITolerance(minimum, maximum); }
  void SetBeamformingHightlightTime(int ms) override { facade_->SetBeamformingHightlightTime(ms); }
  void SetSpeakerClearTime(int ms) override { facade_->SetSpeakerClearTime(ms); }
  void SetMinRectSideLength(int length) override { facade_->SetMinRectSideLength(length); }
  void SetFocusModeROIExtendPixel(std::uint32_t pixels) override;
  void SetAngleTolerance(int degrees) override { facade_->SetAngleTolerance(degrees); }
  void SetDetectResultOverlappingThreshold(float threshold) override {
    facade_->SetDetectResultOverlappingThreshold(threshold);
  }
  void SetDetectRectDirtyThreshold(int threshold) override { facade_->SetDetectRectDirtyThreshold(threshold); }
  void SetPIPEnlargeScaleLimit(float limit) override { facade_->SetPIPEnlargeScaleLimit(limit); }
  void SetMaxGridCount(int count) override { facade_->SetMaxGridCount(count); }
  void SetTrackerType(std::int64_t type) override { facade_->SetTrackerType(type); }
  void SetFaceEnlargeRatio(double ratio) override { facade_->SetFaceEnlargeRatio(ratio); }
  void SetDetectConfThreshold(float threshold) override { facade_->SetDetectConfThreshold(threshold); }
  void SetVideoPanWeight(float weight) override { facade_->SetVideoPanWeight(weight); }
  void SetTransitionFrameCount(int frames) override { facade_->SetTransitionFrameCount(frames); }
  void EnableROIAutoMerge(bool enable) override { facade_->EnableROIAutoMerge(enable); }
  void SetPIPSmallWindowSize(std::int64_t size) override { facade_->SetPIPSmallWindowSize(size); }
  void SetMinSrcHeightScale(float scale) override { facade_->SetMinSrcHeightScale(scale); }
  void SetManualFocusRectInitPlace(int x, int y, int width, int height) override {
    facade_->SetManualFocusRectInitPlace(x, y, width, height);
  }
  void SetPresentRectInitPlace(int x, int y, int width, int height) override {
    facade_->SetPresentRectInitPlace(x, y, width, height);
  }

  void EnableAutoDetectTracking() override { facade_->EnableAutoDetectTracking(); }
  void DisableAutoDetectTracking() override { facade_->DisableAutoDetectTracking(); }
  void EnableAccumulateDetection(bool enable) override { facade_->EnableAccumulateDetection(enable); }
  bool GetAccumulateDetectionStatus() const override { return facade_->GetAccumulateDetectionStatus(); }
  void enableAutoDetect(bool enable, int interval_ms) override { facade_->enableAutoDetect(enable, interval_ms); }
  void detectOnce() override { facade_->detectOnce(); }
  void setDisplayMode(std::int64_t display_id) override { facade_->setDisplayMode(display_id); }
  void setFitMode(std::int64_t mode) override { facade_->setFitMode(mode); }
  void enableSmallVideoWindow(bool enable) override { facade_->enableSmallVideoWindow(enable); }
  void DrawNormalRect(bool draw) override { facade_->DrawNormalRect(draw); }
  void DrawTrackingRect(bool draw) override { facade_->DrawTrackingRect(draw); }
  void DrawIgnoreRect(bool draw) override { facade_->DrawIgnoreRect(draw); }

  void enableDrawRefLine(bool enable) override { facade_->enableDrawRefLine(enable); }
  void enableDrawRect(bool enable) override { facade_->enableDrawRect(enable); }
  void StartIgnoreAreaEditing() override { facade_->StartIgnoreAreaEditing(); }
  void EndIgnoreAreaEditing(bool commit) override { facade_->EndIgnoreAreaEditing(commit); }
  void setMirror(bool mirror) override { facade_->setMirror(mirror); }
  void setDatumPoint() override { facade_->setDatumPoint(); }

  bool FindRect(int x, int y, bool* is_track, bool* is_detect, int* idx) override {
    return facade_->FindRect(x, y, is_track, is_detect, idx);
  }
  void SetTempRect(int start_x, int start_y, int end_x, int end_y) override {
    facade_->SetTempRect(start_x, start_y, end_x, end_y);
  }
  void AddNewRect(int start_x, int start_y, int end_x, int end_y) override {
    facade_->AddNewRect(start_x, start_y, end_x, end_y);
  }
  void RemoveRect(bool flag, int idx) override { facade_->RemoveRect(flag, idx); }
  void ChangeRectTracked(bool flag, int idx) override { facade_->ChangeRectTracked(flag, idx); }
  void ClearAllRect() override { facade_->ClearAllRect(); }
  void TrackAllRects() override { facade_->TrackAllRects(); }
  void UntrackAllRects() override { facade_->UntrackAllRects(); }
  void PinRect(int idx) override { facade_->PinRect(idx); }
  bool IsRectPinned(int idx) override { return facade_->IsRectPinned(idx); }
  bool StartTransformRect(int unused, int idx) override { return facade_->StartTransformRect(unused, idx); }
  void EndTransformRect() override { facade_->EndTransformRect(); }
  void GetTransformingRect(int* x, int* y, int* width, int* height) override {
    facade_->GetTransformingRect(x, y, width, height);
  }
  void SetTransformingRect(int x, int y, int width, int height) override {
    facade_->SetTransformingRect(x, y, width, height);
  }
  void SetFocusModeManualRect(int x, int y, int width, int height) override {
    facade_->SetFocusModeManualRect(x, y, width, height);
  }
  void GetFocusModeManualRect(int* x, int* y, int* width, int* height) override {
    facade_->GetFocusModeManualRect(x, y, width, height);
  }
  void GetViewMoveIconRect(int* x, int* y, int* width, int* height) override {
    facade_->GetViewMoveIconRect(x, y, width, height);
  }
  void SetHeightOffsetFor180Video(int offset) override { facade_->SetHeightOffsetFor180Video(offset); }
  void setContentOffset(int d) override { facade_->setContentOffset(d); }

 private:
  std::unique_ptr<IKetrelServiceManage> facade_;
};
