/*
 * Hands the window's overlay calls on to a BorderView held by reference, which must outlive this
 * adapter.
 */
#pragma once

#include "BorderView.h"
#include "MainWindowPorts.h"

// The window's region overlay on the overlay view.
class BorderViewOverlay final : public main_window::BorderOverlay {
 public:
  explicit BorderViewOverlay(BorderView& view) : view_(view) {}

  QWidget* view() override { return &view_; }
  void setBorders(std::vector<BorderProperty> borders) override { view_.setBorders(std::move(borders)); }
  // In Qt, update() schedules a repaint for the event loop, so several requests in a row can end
  // in one paint.
  void setNeedsDisplay() override { view_.update(); }
  void setInEditMode(bool on) override { view_.setInEditMode(on); }
  void setSelectedRectId(std::int64_t id) override { view_.setSelectedRectId(id); }
  void setHoveringRectId(std::int64_t id) override { view_.setHoveringRectId(id); }
  void setMirror(bool mirror) override { view_.setMirror(mirror); }

 private:
  BorderView& view_;
};
