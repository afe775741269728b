/*
 * Draws name tags straight into NV12 pictures. Edit-view tags go through RenderIconWithText, which
 * has DrawTextCanvas rasterise the text into a one-byte mask, then blends a background image and
 * paints the mask over it. Display-view tags need no background image: they darken a band at the
 * bottom of the rect and write one shortened line there. The canvases are shared buffers
 * overwritten by each tag, so a mask is only good until the next one is drawn.
 */
#include "LayoutHandler/NameTagRenderer.h"
#include "SaturatingCast.h"

#include <algorithm>
#include <cstring>

#include <opencv2/imgproc.hpp>

#include "LayoutHandler/PixelMath.h"

using pixel_math::Blend;
using pixel_math::ClearBit0;
using pixel_math::PlaneSize;

namespace {

constexpr int kFont = cv::FONT_HERSHEY_SIMPLEX;

// Forces an even value of at least 2: 5 becomes 4, and 1 becomes 2 rather than 0.
int TextBase(int base) {
  base = ClearBit0(base);
  return base <= 2 ? 2 : base;
}

struct TextStyle {
  int thickness;
  int margin;
  double font_scale;
};

cv::Size TextSize(const std::string& text, const TextStyle& style) {
  int baseline = 0;
  return cv::getTextSize(text, kFont, style.font_scale, style.thickness, &baseline);
}

void PutText(cv::Mat& canvas, const std::string& text, cv::Point origin, const TextStyle& style) {
  cv::putText(canvas, text, origin, kFont, style.font_scale, cv::Scalar(255), style.thickness, cv::LINE_8);
}

}  // namespace

// pos is the lower left corner of the tag before any clamping. A 200 x 40 background at (100, 300)
// gets centre (200, 280). The kind check guards the three-entry image arrays.
void NameTagRenderer::RenderNameTagEditView(uint8_t* buf, int width, int height, int2 pos,
                                            const std::vector<std::string>& lines, Ketrel_RectType kind, rect& dst,
                                            const rect& valid) {
  if (lines.empty() || kind < 0 || kind > 2) return;
  const NV12Icon& background = lines.size() == 1 ? images_.edit_tag[kind] : images_.edit_tag_tall[kind];
  const int2 centre{pos.x + background.size.x / 2, pos.y - background.size.y / 2};
  RenderIconWithText(buf, width, height, background.nv12, background.alpha, background.size, centre, lines,
                     kEditView, dst, valid);
}

// Returns the mask width in columns, or 0 when there is nothing to draw. The mask is packed, so
// its stride is that returned width and not the canvas width. Lines must hold at least one entry,
// which RenderIconWithText checks beforehand.
int NameTagRenderer::DrawTextCanvas(const std::vector<std::string>& lines, int rows, LayoutViewType view) {
  const bool edit = view == kEditView;
  const float scale = edit ? edit_scale_ : output_scale_;
  const TextStyle style{
      SaturatingInt(static_cast<float>(TextBase(edit ? kEditThicknessBase : kDisplayThicknessBase)) * scale),
      SaturatingInt(static_cast<float>(TextBase(edit ? kEditMarginBase : kDisplayMarginBase)) * scale),
      static_cast<double>((edit ? kEditFontScaleBase : kDisplayFontScaleBase) * scale)};
  const TextCanvas& canvas = edit ? images_.edit_canvas : images_.display_canvas;
  if (canvas.empty() || lines.size() > 2 || rows <= 0 || style.thickness < 0) return 0;
  const int limit = canvas.size.x;

  int cols = 0;
  const cv::Size first = TextSize(lines[0], style);
  cv::Size second;
  if (lines.size() == 1) {
    cols = std::min(2 * style.margin + first.width, limit);
  } else {
    second = TextSize(lines[1], style);
    cols = std::min(2 * style.margin + std::max(first.width, second.width), limit);
  }
  if (cols <= 0) return 0;

  // Text is laid out at the full tag height in a scratch buffer that only grows, because the
  // canvas may have fewer rows than the tag.
  const size_t bytes = PlaneSize(cols, rows);
  if (text_scratch_.size() < bytes) text_scratch_.resize(bytes);
  std::memset(text_scratch_.data(), 0, bytes);
  cv::Mat text(rows, cols, CV_8UC1, text_scratch_.data());
  if (lines.size() == 1) {
    // putText takes the baseline, so half the text height is added to centre the line: 40 rows and
    // a height of 20 put the baseline at 30.
    PutText(text, lines[0], {style.margin, rows / 2 + first.height / 2}, style);
  } else {
    // The two lines sit one margin apart around the middle. With 80 rows, margin 10 and height 20,
    // the baselines are 35 and 65, and the second line starts at 45.
    PutText(text, lines[0], {style.margin, rows / 2 - style.margin / 2}, style);
    PutText(text, lines[1], {style.margin, rows / 2 + style.margin / 2 + second.height}, style);
  }
  // The canvas keeps the size it was allocated at; rows beyond it carry no text.
  const int kept_rows = std::min(rows, canvas.size.y);
  std::memcpy(canvas.data, text_scratch_.data(), PlaneSize(cols, kept_rows));
  return cols;
}

void NameTagRenderer::RenderIconWithText(uint8_t* buf, int width, int height, const uint8_t* bg_nv12,
                                         const uint8_t* bg_alpha, int2 size, int2 centre,
                                         const std::vector<std::string>& lines, LayoutViewType view,
                                         const rect& dst, const rect& valid) {
  const int W = width, H = height, w = size.x, h = size.y;
  if (buf == nullptr || bg_nv12 == nullptr || lines.empty()) return;
  // NV12 shares one chroma pair among 2 x 2 pixels, so odd picture sizes are refused.
  if (w < 2 || h < 2 || W <= 0 || H <= 0 || (W | H) & 1) return;

  const int text_cols = DrawTextCanvas(lines, h, view);
  const TextCanvas& canvas = view == kEditView ? images_.edit_canvas : images_.display_canvas;
  const int text_rows = text_cols > 0 ? std::min(h, canvas.size.y) : 0;

  // Extra columns needed when the text is wider than the background; narrower text leaves the
  // background at its own width.
  const int stretch = std::max(text_cols - w, 0);
  int left = centre.x - w / 2;
  int top = centre.y - h / 2;
  if (!is_360_ && left > W) return;
  if (top > H || h > H || stretch + w > W) return;
  if (is_360_ && left > W) left %= W;

  top = ClearBit0(top);
  // A tag that would rise above the valid area moves below dst, or to the top edge of dst if it
  // does not fit there either. With dst from 10 to 210, a tag 40 high at -30 moves to 210.
  if (top < SaturatingInt(valid.y)) {
    top = SaturatingInt(dst.y + dst.height);
    if (top + h > SaturatingInt(valid.y + valid.height)) top = SaturatingInt(dst.y);
  }
  left = ClearBit0(left);
  const int valid_right = SaturatingInt(valid.x + valid.width);
  if (left < SaturatingInt(valid.x))
    left = 0;
  else if (left + stretch + w > valid_right)
    left = std::max(valid_right - w - stretch, 0);

  const int we = ClearBit0(w), he = ClearBit0(h);
  const int cols = we + stretch;
  // Only the part inside the picture is drawn.
  const int row_begin = std::max(0, -top), row_end = std::min(he, H - top);
  const int col_begin = std::max(0, -left), col_end = std::min(cols, W - left);

  uint8_t* const y_plane = buf;
  uint8_t* const uv_plane = buf + PlaneSize(W, H);
  const uint8_t* const bg_uv = bg_nv12 + PlaneSize(w, h);
  for (int r = row_begin; r < row_end; ++r) {
    const int orow = top + r;
    uint8_t* const out_y = y_plane + static_cast<ptrdiff_t>(orow) * W;
    uint8_t* const out_uv = uv_plane + static_cast<ptrdiff_t>(orow / 2) * W;
    const uint8_t* const in_y = bg_nv12 + static_cast<ptrdiff_t>(r) * w;
    const uint8_t* const in_uv = bg_uv + static_cast<ptrdiff_t>(r / 2) * w;
    const uint8_t* const in_a = bg_alpha ? bg_alpha + static_cast<ptrdiff_t>(r) * w : nullptr;
    for (int j = col_begin; j < col_end; ++j) {
      // Stretching repeats the middle column and keeps both halves unscaled. With we 100 and
      // stretch 40, columns 0 to 49 map to themselves, 50 to 89 all read column 50, and 90 to 139
      // read 50 to 99.
      const int bcol = j < we / 2 ? j : (j < we / 2 + stretch ? we / 2 : j - stretch);
      const int ocol = left + j;
      const float a = in_a ? static_cast<float>(in_a[bcol]) / 255.0f : 1.0f;
      out_y[ocol] = Blend(in_y[bcol], out_y[ocol], a);
      // The U,V pair starts at an even column and is blended again for each drawn pixel of its 2 x
      // 2 block, up to four times.
      uint8_t* const o = out_uv + ClearBit0(ocol);
      const uint8_t* const i = in_uv + ClearBit0(bcol);
      o[0] = Blend(i[0], o[0], a);
      o[1] = Blend(i[1], o[1], a);
    }
  }

  // An odd background width makes cols one less than the mask: w 101 and 120 text columns give
  // stretch 19 and cols 119. Taking the smallest bound keeps the text inside the mask, the
  // background and the picture.
  const int text_row_end = std::min({text_rows, he, row_end});
  const int text_col_end = std::min({cols, text_cols, col_end});
  for (int r = row_begin; r < text_row_end; ++r) {
    const int orow = top + r;
    const uint8_t* const text = canvas.data + static_cast<ptrdiff_t>(r) * text_cols;
    for (int j = col_begin; j < text_col_end; ++j) {
      // Zero mask bytes leave the background visible; others become full luma with neutral chroma.
      if (text[j] == 0) continue;
      const int ocol = left + j;
      y_plane[static_cast<ptrdiff_t>(orow) * W + ocol] = 255;
      uint8_t* const o = uv_plane + static_cast<ptrdiff_t>(orow / 2) * W + ClearBit0(ocol);
      o[0] = 128;
      o[1] = 128;
    }
  }
}

// Only the first line is used. Sizes follow vertical_output_factor_, not the output_scale_ used by
// DrawTextCanvas, and the band is clipped at the picture edge rather than wrapped.
void NameTagRenderer::RenderNameTagDisplayView(uint8_t* buf, int width, int height,
                                               const std::vector<std::string>& lines, const rect& dst,
                                               const rect&) {
  const int W = width, H = height;
  const TextCanvas& canvas = images_.display_canvas;
  if (buf == nullptr || lines.empty() || canvas.empty() || dst.width <= 0 || dst.height <= 0) return;
  if (W <= 0 || H <= 0 || (W | H) & 1) return;
  const float s = vertical_output_factor_;
  const TextStyle style{SaturatingInt(static_cast<float>(kDisplayThicknessBase) * s),
                        SaturatingInt(static_cast<float>(kDisplayMarginBase) * s),
                        static_cast<double>(kDisplayFontScaleBase * s)};
  if (style.thickness < 0) return;
  const int dst_w = SaturatingInt(dst.width);

  shortened_ = lines[0];
  cv::Size text_size = TextSize(shortened_, style);
  if (2 * style.margin + text_size.width > dst_w) {
    // Drops one byte at a time and measures with the dots included. If even the dots do not fit,
    // the loop ends on an empty string and the band width cap below cuts them off.
    while (!shortened_.empty()) {
      shortened_.pop_back();
      text_size = TextSize(shortened_ + "...", style);
      if (2 * style.margin + text_size.width <= dst_w) break;
    }
    shortened_ += "...";
  }

  const int bw = std::min({2 * style.margin + text_size.width, dst_w, canvas.size.x});
  const int bh = std::min(2 * style.margin + text_size.height, canvas.size.y);
  if (bw <= 0 || bh <= 0) return;
  // The canvas still holds the previous tag, and putText only sets glyph pixels, so the area has
  // to be cleared. Its stride here is bw.
  std::memset(canvas.data, 0, PlaneSize(bw, bh));
  cv::Mat band(bh, bw, CV_8UC1, canvas.data);
  PutText(band, shortened_, {style.margin, bh / 2 + text_size.height / 2}, style);

  const int dst_bottom = SaturatingInt(dst.y + dst.height);
  // The band sits on the bottom edge of dst but does not start above its top. For dst y 100,
  // height 30 and a band of 40 rows, top is 100 and the row count is cut to 30.
  const int top = std::max(SaturatingInt(dst.y + dst.height - static_cast<float>(bh)), SaturatingInt(dst.y));
  const int rows = std::min(bh, dst_bottom - top);
  const int left = SaturatingInt(dst.x);
  const int cols = std::min(bw, SaturatingInt(dst.x + dst.width) - left);
  const int row_begin = std::max(0, -top), row_end = std::min(rows, H - top);
  const int col_begin = std::max(0, -left), col_end = std::min(cols, W - left);

  uint8_t* const y_plane = buf;
  uint8_t* const uv_plane = buf + PlaneSize(W, H);
  for (int r = row_begin; r < row_end; ++r) {
    const int orow = top + r;
    const uint8_t* const text = canvas.data + static_cast<ptrdiff_t>(r) * bw;
    uint8_t* const out_y = y_plane + static_cast<ptrdiff_t>(orow) * W;
    uint8_t* const out_uv = uv_plane + static_cast<ptrdiff_t>(orow / 2) * W;
    for (int c = col_begin; c < col_end; ++c) {
      const int ocol = left + c;
      uint8_t* const o = out_uv + ClearBit0(ocol);
      if (text[c] != 0) {
        out_y[ocol] = 255;
        o[0] = 128;
        o[1] = 128;
      } else {
        // Halves the luma and pulls chroma halfway to the neutral 128, so 200 becomes 164. A pair
        // shared by four band pixels fades four times, to 132, while one already set to 128 by
        // text stays there.
        out_y[ocol] = static_cast<uint8_t>(out_y[ocol] >> 1);
        o[0] = static_cast<uint8_t>((o[0] >> 1) + 64);
        o[1] = static_cast<uint8_t>((o[1] >> 1) + 64);
      }
    }
  }
}
