#include "LayoutHandler/IconRenderer.h"
#include "SaturatingCast.h"

#include <algorithm>

#include "LayoutHandler/PixelMath.h"

using pixel_math::Blend;
using pixel_math::ClearBit0;
using pixel_math::PlaneSize;

namespace {

// A run of columns copied from the icon to the picture.
struct ColumnRun {
  int out_col = 0;
  int icon_col = 0;
  int cols = 0;
};

// Keeps a run inside both the picture and the icon.
ColumnRun Clip(ColumnRun run, int picture_width, int icon_width) {
  const int skip = std::max({0, -run.out_col, -run.icon_col});
  run.out_col += skip;
  run.icon_col += skip;
  run.cols -= skip;
  run.cols = std::min({run.cols, picture_width - run.out_col, icon_width - run.icon_col});
  return run;
}

}  // namespace

void IconRenderer::RenderIcon(uint8_t* buf, int width, int height, const NV12Icon& icon, int2 centre) const {
  if (icon.empty()) return;
  RenderIcon(buf, width, height, icon.nv12, icon.alpha, icon.size, centre);
}

void IconRenderer::RenderIcon(uint8_t* buf, int width, int height, const uint8_t* icon_nv12,
                              const uint8_t* icon_alpha, int2 size, int2 centre) const {
  const int W = width, H = height, w = size.x, h = size.y;
  if (buf == nullptr || icon_nv12 == nullptr) return;
  // NV12 pictures and icons always have even sides; anything else has no well-defined chroma plane.
  if (w <= 0 || h <= 0 || (w | h | W | H) & 1 || W <= 0 || H <= 0) return;
  int left = centre.x - w / 2;
  const int top = centre.y - h / 2;
  if (!is_360_ && left > W) return;
  if (top > H || w > W || h > H) return;
  if (is_360_ && left > W) left %= W;

  const int t0 = ClearBit0(top);
  int out_row = 0, icon_row = 0, rows = 0;
  if (t0 >= 0) {
    out_row = t0;
    rows = std::min(h, H - t0);
  } else {
    icon_row = -t0;
    rows = h + t0;
  }
  rows = ClearBit0(rows);
  if (rows < 2) return;

  const int l0 = ClearBit0(left);
  ColumnRun main, wrapped;
  if (l0 < 0) {
    main = {0, -l0, w + l0};
    wrapped = {W + l0, 0, -l0};
  } else if (l0 + w > W) {
    const int excess = ClearBit0(l0 + w - W + 1);
    main = {l0, 0, w - excess};
    wrapped = {0, W - l0, excess};
  } else {
    main = {l0, 0, w};
  }
  main.cols = ClearBit0(main.cols);
  if (!is_360_) wrapped.cols = 0;
  main = Clip(main, W, w);
  wrapped = Clip(wrapped, W, w);

  uint8_t* const y_plane = buf;
  uint8_t* const uv_plane = buf + PlaneSize(W, H);
  const uint8_t* const icon_uv = icon_nv12 + PlaneSize(w, h);
  for (int r = 0; r < rows; ++r) {
    const int orow = out_row + r, irow = icon_row + r;
    uint8_t* const out_y = y_plane + static_cast<ptrdiff_t>(orow) * W;
    uint8_t* const out_uv = uv_plane + static_cast<ptrdiff_t>(orow / 2) * W;
    const uint8_t* const in_y = icon_nv12 + static_cast<ptrdiff_t>(irow) * w;
    const uint8_t* const in_uv = icon_uv + static_cast<ptrdiff_t>(irow / 2) * w;
    const uint8_t* const in_a = icon_alpha ? icon_alpha + static_cast<ptrdiff_t>(irow) * w : nullptr;
    for (const ColumnRun& run : {main, wrapped}) {
      for (int c = 0; c < run.cols; ++c) {
        const int ocol = run.out_col + c, icol = run.icon_col + c;
        const float a = in_a ? static_cast<float>(in_a[icol]) / 255.0f : 1.0f;
        out_y[ocol] = Blend(in_y[icol], out_y[ocol], a);
        uint8_t* const o = out_uv + ClearBit0(ocol);
        const uint8_t* const i = in_uv + ClearBit0(icol);
        o[0] = Blend(i[0], o[0], a);
        o[1] = Blend(i[1], o[1], a);
      }
    }
  }
}

void IconRenderer::RenderAnchorPointsEditView(uint8_t* buf, int width, int height, const rect& r) const {
  const float c = 10.0f * edit_scale_ * 0.5f;
  const float right = r.x + r.width - c, left = r.x + c;
  const float top = r.y + c, bottom = r.y + r.height - c;
  const float mid_x = r.x + 0.5f * r.width, mid_y = r.y + 0.5f * r.height;
  const float points[8][2] = {{right, top},    {left, top},     {right, bottom}, {left, bottom},
                              {mid_x, top},    {mid_x, bottom}, {right, mid_y},  {left, mid_y}};
  for (const auto& p : points) RenderAnchorPointSymbolEditView(buf, width, height, {SaturatingInt(p[0]), SaturatingInt(p[1])});
}

void IconRenderer::RenderAnchorPointSymbolEditView(uint8_t* buf, int width, int height, int2 pos) const {
  RenderIcon(buf, width, height, images_.anchor_point, pos);
}

void IconRenderer::RenderBannerDragIconEditView(uint8_t* buf, int width, int height, int2 pos) const {
  const NV12Icon& plain = images_.banner_drag;
  const int2 centre{pos.x + plain.size.x / 2, pos.y + plain.size.y / 2};
  RenderIcon(buf, width, height, centre.x < width / 2 ? images_.banner_drag_mirrored : plain, centre);
}

void IconRenderer::RenderVoiceIndicatorIconEditView(uint8_t* buf, int width, int height, int2 pos) const {
  RenderIcon(buf, width, height, images_.voice_indicator, pos);
}

void IconRenderer::RenderIgnoreIconEditView(uint8_t* buf, int width, int height, int2 pos) const {
  RenderIcon(buf, width, height, images_.ignore, InsideTopRight(images_.ignore, pos));
}

void IconRenderer::RenderPinIconEditView(uint8_t* buf, int width, int height, int2 pos) const {
  RenderIcon(buf, width, height, images_.edit_pin, InsideTopRight(images_.edit_pin, pos));
}

void IconRenderer::RenderPinIconDisplayView(uint8_t* buf, int width, int height, int2 pos) const {
  RenderIcon(buf, width, height, images_.display_pin, InsideTopRight(images_.display_pin, pos));
}

void IconRenderer::AddIgnoreIconToRects(uint8_t* buf, int width, int height, const std::vector<rect>& rects) const {
  for (const rect& r : rects) RenderIgnoreIconEditView(buf, width, height, {SaturatingInt(r.x + r.width), SaturatingInt(r.y)});
}
