#pragma once

#include <QPointer>
#include <QWidget>
#include <filesystem>

#include "RegionEditWindow.h"

// Cursor and tool tip on Qt widgets. The cursor images are "<name>.png" in the resource folder;
// an image that cannot be loaded gives the nearest standard cursor shape instead. Main thread.
class QtRegionPointerFeedback final : public IRegionPointerFeedback {
 public:
  // cursorView shows the cursor (the control view), toolTipView the tool tip (the content view).
  QtRegionPointerFeedback(QWidget& cursorView, QWidget& toolTipView, std::filesystem::path imageFolder);

  void cursorForMouseState(MouseState state) override;
  void setToolTip(const std::string& text) override;
  void removeToolTips() override;

 private:
  QPointer<QWidget> cursorView_;
  QPointer<QWidget> toolTipView_;
  std::filesystem::path imageFolder_;
};
