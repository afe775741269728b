#pragma once

#include "IKetrelServiceManage.h"
#include "MainWindowPorts.h"

// The window's vision-service calls on the real service object.
class MainWindowVisionService final : public main_window::VisionService {
 public:
  explicit MainWindowVisionService(IKetrelServiceManage& service) : s_(service) {}

  void enableSmallVideoWindow(bool enable) override { s_.enableSmallVideoWindow(enable); }
  void enableDrawRefLine(bool enable) override { s_.enableDrawRefLine(enable); }
  void enableDrawRect(bool enable) override { s_.enableDrawRect(enable); }
  void StartIgnoreAreaEditing() override { s_.StartIgnoreAreaEditing(); }
  void EndIgnoreAreaEditing(bool commit) override { s_.EndIgnoreAreaEditing(commit); }
  void setMirror(bool mirror) override { s_.setMirror(mirror); }
  void setDatumPoint() override { s_.setDatumPoint(); }
  void setContentOffset(std::int32_t offset) override { s_.setContentOffset(offset); }
  void ClearAllRect() override { s_.ClearAllRect(); }
  void GetViewMoveIconRect(std::int32_t* x, std::int32_t* y, std::int32_t* w, std::int32_t* h) override {
    s_.GetViewMoveIconRect(x, y, w, h);
  }
  void GetFocusModeManualRect(std::int32_t* x, std::int32_t* y, std::int32_t* w, std::int32_t* h) override {
    s_.GetFocusModeManualRect(x, y, w, h);
  }
  bool StartTransformRect(bool tracked, std::int32_t id) override { return s_.StartTransformRect(tracked, id); }
  void EndTransformRect() override { s_.EndTransformRect(); }
  void GetTransformingRect(std::int32_t* x, std::int32_t* y, std::int32_t* w, std::int32_t* h) override {
    s_.GetTransformingRect(x, y, w, h);
  }

 private:
  IKetrelServiceManage& s_;
};
