/*
 * Decorates a composed picture in place: for each pair of a render set, the rect, colour and flags
 * go to the border, tag and icon renderers. A pair is finished before the next one starts, so
 * later pairs draw over earlier ones. Scales and the 360 mode reach the renderers through
 * SetSettings, while the hover and extra tag settings are read at draw time. All pairs share the
 * scratch members one_rect_ and lines_, so one object must not draw on two threads at once.
 */
#include "LayoutHandler/OverlayPass.h"
#include "SaturatingCast.h"

#include <exception>

#include "LogHelper/LogMessage.h"
#include "LogHelper/LogUtilities.h"
#include "LayoutHandler/PixelMath.h"


namespace {

// Spans six flag bits. Any of them makes the display pass draw its band, but the edit pass draws a
// tag only for the lowest three.
constexpr uint32_t kAnyTagBits = 0x3Fu << kIconNameTagOutsideShift;
constexpr uint32_t kBannerDragDrawn = 1u << 5;

void LogDrawingFailure(const char* pass, const std::exception& e) {
  char text[kLogBufferSize];
  GenerateDebugLogString(text, kLogBufferSize, "[Layout] %s failed: %s\n", pass, e.what());
  KETREL_LOG(WARNING) << text;
}

}  // namespace

OverlayPass::OverlayPass(const OverlayImages& images, const NameTagLines::LinesMap& name_lines,
                         const NameTagLines::LinesMap& company_title)
    : images_(images), tag_lines_(name_lines, company_title), icons_(images), tags_(images) {
  // The draw methods assign one_rect_[0] without a size check, so the element must exist from the
  // start.
  one_rect_.resize(1);
  SetSettings(settings_);
}

void OverlayPass::SetSettings(const LayoutDrawSettings& settings) {
  settings_ = settings;
  borders_.SetIs360(settings.is_360);
  icons_.SetIs360(settings.is_360);
  icons_.SetEditScale(settings.edit_scale);
  tags_.SetIs360(settings.is_360);
  tags_.SetEditScale(settings.edit_scale);
  tags_.SetOutputScale(settings.output_scale);
  tags_.SetVerticalOutputFactor(settings.vertical_output_factor);
}

// The limit applies to borders and edit tags; the icon calls do not receive it.
rect OverlayPass::ValidRange(const render_set& set, const roi_pair& pair, Ketrel_ROIPairType type) {
  if (type == 3) return pair.src_rect;
  return {0.0f, 0.0f, static_cast<float>(set.dst_width), static_cast<float>(set.dst_height), -1};
}

void OverlayPass::DrawRenderSetBordersEditView(render_set& set, Ketrel_ROIPairType type) {
  try {
    // The try block surrounds the whole loop, so a failure in one pair also skips the pairs after
    // it, while what was already drawn stays.
    for (const roi_pair& pair : set.rois) DrawEditPair(set, pair, ValidRange(set, pair, type));
  } catch (const std::exception& e) {
    LogDrawingFailure("Edit view overlay", e);
  }
}

void OverlayPass::DrawRenderSetBordersDisplayView(render_set& set, Ketrel_ROIPairType type) {
  try {
    for (const roi_pair& pair : set.rois) DrawDisplayPair(set, pair, ValidRange(set, pair, type));
  } catch (const std::exception& e) {
    LogDrawingFailure("Display view overlay", e);
  }
}

void OverlayPass::DrawEditPair(const render_set& set, const roi_pair& pair, const rect& valid) {
  uint8_t* const buf = set.dst;
  const int W = set.dst_width, H = set.dst_height;
  // This is a copy because the edit tag call takes the rect by non-const reference; the icons
  // below use whatever values it leaves.
  rect dst = pair.dst_rect;
  const int3 color{pair.color[0], pair.color[1], pair.color[2]};

  if (pair.edge_flags & kEdgeAll) {
    one_rect_[0] = dst;
    borders_.RenderRectBorderWithValidRange(buf, W, H, valid, one_rect_, color, settings_.edit_scale,
                                            pair.is_dashed_line ? 1 : 0, pair.edge_flags);
  }
  if (pair.icon_flags & kAnyTagBits) {
    tag_lines_.EditViewLines(pair.tag_id, settings_.hover_id, lines_);
    for (int kind = 0; kind < 3; ++kind)
      if (pair.icon_flags & (1u << (kIconNameTagOutsideShift + kind)))
        tags_.RenderNameTagEditView(buf, W, H, {SaturatingInt(dst.x), SaturatingInt(dst.y)}, lines_, kind, dst, valid);
  }
  if (pair.icon_flags & kIconAnchorPoint) icons_.RenderAnchorPointsEditView(buf, W, H, dst);
  if (pair.icon_flags & kBannerDragDrawn) {
    const int2 size = images_.banner_drag.size;
    // The position is the rect's bottom-right corner less the icon size: a 400x300 rect at (100,
    // 50) with a 64x32 icon gives (436, 318).
    icons_.RenderBannerDragIconEditView(
        buf, W, H,
        {SaturatingInt(dst.x + dst.width - static_cast<float>(size.x)), SaturatingInt(dst.y + dst.height - static_cast<float>(size.y))});
  }
  if (pair.icon_flags & kIconVoiceIndicator)
    icons_.RenderVoiceIndicatorIconEditView(buf, W, H, {SaturatingInt(dst.x), SaturatingInt(dst.y)});
  const int2 top_right{SaturatingInt(dst.x + dst.width), SaturatingInt(dst.y)};
  if (pair.icon_flags & kIconIgnore) icons_.RenderIgnoreIconEditView(buf, W, H, top_right);
  if (pair.icon_flags & kIconPin) icons_.RenderPinIconEditView(buf, W, H, top_right);
}

void OverlayPass::DrawDisplayPair(const render_set& set, const roi_pair& pair, const rect& valid) {
  uint8_t* const buf = set.dst;
  const int W = set.dst_width, H = set.dst_height;
  const rect& dst = pair.dst_rect;

  // The band goes first, so the border is drawn over it where the two meet.
  if (pair.icon_flags & kAnyTagBits) {
    tag_lines_.DisplayViewLines(pair.tag_id, settings_.extra_tag, lines_);
    tags_.RenderNameTagDisplayView(buf, W, H, lines_, dst, valid);
  }
  if (pair.edge_flags & kEdgeAll) {
    one_rect_[0] = dst;
    const int3 color{pair.color[0], pair.color[1], pair.color[2]};
    borders_.RenderRectBorderWithValidRange(buf, W, H, valid, one_rect_, color, settings_.output_scale, 0,
                                            pair.edge_flags);
  }
  if (pair.icon_flags & kIconPin)
    icons_.RenderPinIconDisplayView(buf, W, H, {SaturatingInt(dst.x + dst.width), SaturatingInt(dst.y)});
}
