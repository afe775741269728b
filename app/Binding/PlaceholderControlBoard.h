#pragma once

#include <QPointer>
#include <QWidget>

#include "LayoutView.h"
#include "LayoutViewWidget.h"
#include "MainWindowPorts.h"

// A board's place in the window while the board itself is not bound: an empty panel that takes
// the window's calls. The side board's place is given the output view, shown at the panel's top,
// so the window still composes (and relays) the output picture there.
class PlaceholderControlBoard final : public main_window::ControlBoard {
 public:
  static constexpr int kWidth = 285;
  static constexpr int kOutputHeight = kWidth * 9 / 16;

  explicit PlaceholderControlBoard(LayoutView* output = nullptr) : output_(output), panel_(new QWidget) {
    panel_->setObjectName("controlBoardPlaceholder");
    panel_->resize(kWidth, kOutputHeight);
    if (output_) {
      outputWidget_ = new LayoutViewWidget(*output_, panel_);
      outputWidget_->setGeometry(0, 0, kWidth, kOutputHeight);
    }
  }
  // The window adopts the panel; until then it is this object's.
  ~PlaceholderControlBoard() override {
    if (panel_ && !panel_->parent()) delete panel_.data();
  }

  QWidget* view() override { return panel_; }
  void setShouldAudioFit(bool) override {}
  void initlayout() override {}
  void setupDefaultMode() override {}
  void scheduleFrameUpdate() override {
    if (outputWidget_) outputWidget_->update();
  }
  LayoutView* metalView() override { return output_; }
  int contentHeight() const override { return output_ ? kOutputHeight : 0; }

 private:
  LayoutView* output_;
  QPointer<QWidget> panel_;  // cleared when the window that adopted it goes
  QPointer<LayoutViewWidget> outputWidget_;
};
