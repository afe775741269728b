/*
 * Lets the main window reach the vision service through its own narrow interface, by passing each
 * call and its argument straight on to the service object.
 */
#pragma once

#include "IKetrelServiceManage.h"
#include "MainWindowPorts.h"

// The window's vision-service calls on the real service object.
class MainWindowVisionService final : public main_window::VisionService {
 public:
  // Only a reference is kept: the service is not owned and must outlive this adapter. No state is
  // held here, so the service alone knows the current settings.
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

 private:
  IKetrelServiceManage& s_;
};
