#pragma once

#include "KetrelLayoutTypes.h"
#include "SaturatingCast.h"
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
  // Whether the voice window [range.x, range.y] (which may reach past either end of a 360
  // panorama) meets the columns of r.
  bool CheckVoiceAndRectIntersected(const int2& range, const rect& r) const;
  int AnglePosToX(int angle) const;
  int AngleRangeToX(int degrees) const;
  // Adds a copy of r with the ring rules on a 360-degree panorama.
  void AddToGroup(roi_group& g, const rect& r) const;
};

// Called for every rect of every voice lookup and every group member, so kept inline.

inline bool PanoramaGeometry::CheckVoiceAndRectIntersected(const int2& range, const rect& r) const {
  const int a = range.x, b = range.y;
  const int c0 = SaturatingInt(r.x);
  const int c1 = SaturatingInt(r.x + r.width - 1.0f);
  const int W = src_w;
  if (is_360) {
    if (a < 0) {
      const int p = W + a;
      if ((c0 < p && p - 1 <= c1) || (W > c1 && p - 1 <= c1) || (W > c0 && (W - 1 <= c1 || p - 1 <= c0))) return true;
    }
    if (b >= W) {
      const int q = b - W;
      if ((c0 <= 0 && c1 >= 0) || (q >= c0 && (c0 >= 0 || q <= c1)) || (c1 >= 0 && q >= c1)) return true;
    }
  }
  return (c0 <= a && a <= c1) || (b >= c0 && (a <= c0 || b <= c1)) || (a <= c1 && b >= c1);
}

inline void PanoramaGeometry::AddToGroup(roi_group& g, const rect& r) const {
  rect copy = r;
  if (is_360) g.add_rect_360(copy, src_w);
  else g.add_rect(copy);
}
