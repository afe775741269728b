#pragma once

#include "BorderView.h"
#include "MainWindowPorts.h"

// The window's region overlay on the overlay view; the window's border copies become the view's
// own, field by field (the two have the same fields and raw values).
class BorderViewOverlay final : public main_window::BorderOverlay {
 public:
  explicit BorderViewOverlay(BorderView& view) : view_(view) {}

  QWidget* view() override { return &view_; }
  void setBorders(std::vector<main_window::BorderProperty> borders) override {
    std::vector<BorderProperty> converted;
    converted.reserve(borders.size());
    for (auto& b : borders) {
      converted.push_back(BorderProperty{std::move(b.points), b.width, b.height, b.lineWidth, b.lineAlpha,
                                         static_cast<BorderMode>(static_cast<int>(b.mode)), std::move(b.name),
                                         std::move(b.title), std::move(b.company), b.hasTag, b.hasPin, b.hasAnchor,
                                         b.hasIgnore, b.isDashed, b.id});
    }
    view_.setBorders(std::move(converted));
  }
  void setNeedsDisplay() override { view_.update(); }
  void setInEditMode(bool on) override { view_.setInEditMode(on); }
  void setSelectedRectId(std::int64_t id) override { view_.setSelectedRectId(id); }
  void setHoveringRectId(std::int64_t id) override { view_.setHoveringRectId(id); }
  void setMirror(bool mirror) override { view_.setMirror(mirror); }

 private:
  BorderView& view_;
};
