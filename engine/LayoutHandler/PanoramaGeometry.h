#pragma once

#include "KetrelLayoutTypes.h"
#include "LayoutHandler/RoiGroup.h"

// The panorama and picture sizes of the last Init, and the rect arithmetic that depends on the
// panorama's width and on whether it wraps at its seam.
struct PanoramaGeometry {
  bool is_360 = false;
  int src_w = 3840;
  int src_h = 640;
  int out_w = 0;
  int out_h = 0;
  int edit_w = 0;
  int edit_h = 0;
  float output_scale = 0.5f;            // output width / panorama width
  float vertical_output_factor = 1.0f;  // output height / 720
  float edit_scale = 0.5f;              // edit width / panorama width
  int cell_gap = 20;                    // even gap in output pixels between cells and borders

  bool RectIntersected1D(rect a, rect b) const;
  bool RectIntersected2D(rect a, rect b) const;
  int RectDistance1D(rect a, rect b) const;
  bool CheckVoiceAndRectIntersected(const int2& range, const rect& r) const;
  int AnglePosToX(int angle) const;
  int AngleRangeToX(int degrees) const;
  // Adds a copy of r with the ring rules on a 360-degree panorama.
  void AddToGroup(roi_group& g, const rect& r) const {
    rect copy = r;
    if (is_360) g.add_rect_360(copy, src_w);
    else g.add_rect(copy);
  }
};
