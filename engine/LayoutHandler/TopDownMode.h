#pragma once

#include "LayoutHandler/DisplayModeLayout.h"
#include "LayoutHandler/LayoutFrameContext.h"

// Display mode 2: the panorama in two halves, one above the other, from the base position.
// Keeps no state.
class TopDownMode : public DisplayModeLayout {
 public:
  explicit TopDownMode(LayoutFrameContext& frame) : frame_(frame) {}

  void Reset(LayoutReset, const LayoutSettings&) override {}
  void Layout() override { TopDownModeLayout(); }
  void TopDownModeLayout();

 private:
  LayoutFrameContext& frame_;
};
