#pragma once

#include <vector>

#include "KetrelTypes.h"
#include "LayoutHandler/DisplayModeLayout.h"
#include "LayoutHandler/LayoutFrameContext.h"

// Display mode 7: the fixed picture-in-picture region filling the picture, and one person in a
// small window in its corner: the pinned one, else the speaker, else the manual choice, else
// the one the window showed last.
class GridPipMode : public DisplayModeLayout {
 public:
  explicit GridPipMode(LayoutFrameContext& frame) : frame_(frame) {}

  // A display-mode change empties the focus list and forgets the focus id and tolerance; a
  // beamforming switch forgets the focus id.
  void Reset(LayoutReset reason, const LayoutSettings& settings) override;
  void Layout() override { GridPIPLayout(); }
  void GridPIPLayout();

  // The rect the small window held last frame (first one focused), and the id it took from the
  // voice or the manual choice, kept while that person is present.
  const std::vector<rect>& pip_focus_rects() const { return pip_focus_rects_; }
  int pip_focus_id() const { return pip_focus_id_; }
  // The published focus: the id of the first focus rect, -1 without one.
  int FocusedRectId() const { return pip_focus_rects_.empty() ? -1 : pip_focus_rects_.front().id; }

 private:
  LayoutFrameContext& frame_;
  std::vector<rect> pip_focus_rects_;
  int pip_focus_tolerance_ = 0;
  int pip_focus_id_ = -1;
  // Working list, kept so that warm frames reuse its storage.
  std::vector<rect> rects_;
};
