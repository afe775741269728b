#pragma once

#include <cstdint>
#include <vector>

#include "KetrelLayoutTypes.h"
#include "KetrelTypes.h"
#include "LayoutHandler/OverlayImages.h"

// Alpha-blends icons into an NV12 picture, clipped to the picture; on a 360-degree picture an
// icon that runs past either edge continues at the other one. The placement wrappers turn a
// rect corner into the icon centre for each kind of icon.
class IconRenderer {
 public:
  explicit IconRenderer(const OverlayImages& images) : images_(images) {}
  void SetIs360(bool is_360) { is_360_ = is_360; }
  void SetEditScale(float edit_scale) { edit_scale_ = edit_scale; }

  // Blends the icon (NV12 of size.x by size.y, optional alpha plane) centred on `centre`.
  void RenderIcon(uint8_t* buf, int width, int height, const uint8_t* icon_nv12, const uint8_t* icon_alpha,
                  int2 size, int2 centre) const;
  void RenderIcon(uint8_t* buf, int width, int height, const NV12Icon& icon, int2 centre) const;

  void RenderAnchorPointsEditView(uint8_t* buf, int width, int height, const rect& r) const;
  void RenderAnchorPointSymbolEditView(uint8_t* buf, int width, int height, int2 pos) const;
  void RenderBannerDragIconEditView(uint8_t* buf, int width, int height, int2 pos) const;
  void RenderVoiceIndicatorIconEditView(uint8_t* buf, int width, int height, int2 pos) const;
  void RenderIgnoreIconEditView(uint8_t* buf, int width, int height, int2 pos) const;
  void RenderPinIconEditView(uint8_t* buf, int width, int height, int2 pos) const;
  void RenderPinIconDisplayView(uint8_t* buf, int width, int height, int2 pos) const;
  void AddIgnoreIconToRects(uint8_t* buf, int width, int height, const std::vector<rect>& rects) const;

 private:
  // Centre for an icon whose top-right corner sits at `pos`.
  static int2 InsideTopRight(const NV12Icon& icon, int2 pos) {
    return {pos.x - icon.size.x / 2, pos.y + icon.size.y / 2};
  }

  const OverlayImages& images_;
  bool is_360_ = false;
  float edit_scale_ = 0.5f;
};
