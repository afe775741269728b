#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "KetrelLayoutTypes.h"
#include "KetrelTypes.h"
#include "LayoutHandler/LayoutViewType.h"
#include "LayoutHandler/OverlayImages.h"

// Draws name tags into an NV12 picture with OpenCV's Hershey simplex font:
// - edit view: one or two white lines on the rect type's tag background, placed above the rect
//   (or below it, or inside its top), the background stretched sideways to fit the text;
// - display view: a darkened band with one line of white text in the rect's bottom-left corner,
//   shortened with "..." when it does not fit.
// Everything is clipped to the picture. The text canvases of `images` are scratch space.
class NameTagRenderer {
 public:
  static constexpr float kEditFontScaleBase = 1.7f;
  static constexpr int kEditThicknessBase = 6;
  static constexpr int kEditMarginBase = 32;
  static constexpr float kDisplayFontScaleBase = 1.225f;
  static constexpr int kDisplayThicknessBase = 3;
  static constexpr int kDisplayMarginBase = 12;

  explicit NameTagRenderer(const OverlayImages& images) : images_(images) {}
  void SetIs360(bool is_360) { is_360_ = is_360; }
  void SetEditScale(float scale) { edit_scale_ = scale; }
  void SetOutputScale(float scale) { output_scale_ = scale; }
  void SetVerticalOutputFactor(float factor) { vertical_output_factor_ = factor; }

  // The edit-view tag of rect type `kind` (0 normal, 1 tracked, 2 speaking) with its lower edge
  // at `pos`, kept inside the rows and columns of `valid`.
  void RenderNameTagEditView(uint8_t* buf, int width, int height, int2 pos, const std::vector<std::string>& lines,
                             Ketrel_RectType kind, rect& dst, const rect& valid);
  void RenderIconWithText(uint8_t* buf, int width, int height, const uint8_t* bg_nv12, const uint8_t* bg_alpha,
                          int2 size, int2 centre, const std::vector<std::string>& lines, LayoutViewType view,
                          const rect& dst, const rect& valid);
  // The second rect is not used.
  void RenderNameTagDisplayView(uint8_t* buf, int width, int height, const std::vector<std::string>& lines,
                                const rect& dst, const rect&);

 private:
  // Draws the text lines into the view's canvas; returns the canvas columns used (0: no text).
  int DrawTextCanvas(const std::vector<std::string>& lines, int rows, LayoutViewType view);

  const OverlayImages& images_;
  bool is_360_ = false;
  float edit_scale_ = 0.5f;
  float output_scale_ = 0.5f;
  float vertical_output_factor_ = 1.0f;
  std::vector<uint8_t> text_scratch_;  // grows to the largest tag seen, then is reused
  std::string shortened_;
};
