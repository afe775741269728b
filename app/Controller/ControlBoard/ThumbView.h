#pragma once

#include "Controller/ControlBoard/CustomView.h"

// The balance slider's round thumb: it draws itself as a disc (corner radius half its width) in
// its colour, which starts as the named colour "veryLightPinkColor". The slider recolours it
// while it is dragged.
class ThumbView : public CustomView {
 public:
  explicit ThumbView(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
