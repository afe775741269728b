/*
 * Builds source and destination rects for the banner, the default logo and the centred panorama,
 * and passes them to the frame's fitter. Each scale is the smallest of the enlarge limit and the
 * ratios that apply, so the limit holds even where the output has room for more.
 */
#include "LayoutHandler/SharedLayouts.h"

#include <algorithm>

#include "LayoutHandler/LayoutFrameContext.h"

void LayoutSourceRange(LayoutFrameContext& frame, int y) {
  const PanoramaGeometry& g = frame.geometry;
  rect src = frame.config.banner_band;
  if (g.is_360) src.x += static_cast<float>(frame.config.base_x);
  const float out_w = static_cast<float>(g.out_w);
  const rect dst{0.0f, static_cast<float>(y), out_w, src.height * g.output_scale, -1};
  // The height ratio equals output_scale by construction, so the banner shrinks below that only
  // for the output width or the enlarge limit.
  const float scale = std::min({frame.EnlargeLimit(), out_w / src.width, dst.height / src.height});
  frame.fit.LayoutRect(src, dst, 0, false, scale, 0, -1, -1);
}

// Matches LayoutSourceRange at row 0: both derive the banner height from the band height times
// output_scale, so the two must change together.
rect AreaBelowBanner(const LayoutFrameContext& frame) {
  const PanoramaGeometry& g = frame.geometry;
  const float banner_h = frame.config.banner_band.height * g.output_scale;
  const float gap = static_cast<float>(g.cell_gap);
  return rect{0.0f, banner_h + gap, static_cast<float>(g.out_w), static_cast<float>(g.out_h) - banner_h - gap, -1};
}

void LayoutRectUserDefault(LayoutFrameContext& frame, const rect& area) {
  render_set& logo = frame.logo_set;
  if (!logo.src || logo.src_width <= 0 || logo.src_height <= 0) return;
  const float logo_w = static_cast<float>(logo.src_width);
  const float logo_h = static_cast<float>(logo.src_height);
  roi_pair pair;
  pair.src_rect = rect{0.0f, 0.0f, logo_w, logo_h, -1};
  pair.dst_rect = area;
  pair.scale = std::min({frame.EnlargeLimit(), area.width / logo_w, area.height / logo_h});
  pair.tag_id = area.id;
  pair.type = -1;
  logo.rois.push_back(pair);
  frame.fit.PushToLayoutBuffer(logo, kFitEnlarge | kFitCenter, kOutputDefaultLogo);
}

void LayoutCenteredPanorama(LayoutFrameContext& frame) {
  // This layout does not use the returned speaker; the calls only keep the list up to date.
  frame.speakers.UpdateSpeakers(true, frame.all_rects);
  frame.speakers.RemoveIdleSpeaker(frame.config.speaker_clear_ms);

  const PanoramaGeometry& g = frame.geometry;
  const float W = static_cast<float>(g.out_w);
  const float H = static_cast<float>(g.out_h);
  const float pw = static_cast<float>(g.src_w);
  const float ph = static_cast<float>(g.src_h);
  const float s = g.output_scale;
  roi_pair pair;
  pair.src_rect = PanoramaSourceRect(frame);
  // The corner is chosen so that the panorama at scale s is centred: 3840x1080 at 0.5 on 1920x1080
  // starts at x 0, y 270. Width and height stay those of the whole output.
  pair.dst_rect = rect{W * 0.5f - s * pw * 0.5f, H * 0.5f - s * ph * 0.5f, W, H, -1};
  pair.scale = std::min(frame.EnlargeLimit(), s);
  frame.main_set.rois.push_back(pair);
  frame.fit.PushToLayoutBuffer(frame.main_set, 0, kOutputDisplayView);
}
