// Region fitting: turns a (source, destination) decision into finished pairs that keep the
// source's aspect, stay inside the picture and have even destination values.

#include "LayoutHandler/RegionFitter.h"

#include <algorithm>
#include <climits>
#include <limits>

#include "LayoutHandler/LayoutFrameContext.h"
#include "SaturatingCast.h"
#include "LogHelper/LogMessage.h"
#include "LogHelper/LogUtilities.h"

namespace {

// Clearing the lowest bit rounds an integer down to even: 7 becomes 6 and -3 becomes -4. A
// negative integer therefore stays negative and still fails the range test in
// CropAndResizeRenderSet.
int EvenDown(float v) { return SaturatingInt(v) & ~1; }

// x of a rect mirrored about the panorama's vertical axis, wrapped into [0, width).
float MirroredX(float x, float w, int width) {
  const float period = static_cast<float>(width);
  float v = period - x - w;
  // The % operator keeps the sign of its left operand, so a period is added first. In a panorama
  // 1000 wide, x 980 with width 50 crosses the seam and gives -30, then 970; x 100 with width 50
  // gives 850, then 1850, and 850 again after the modulo.
  if (v < period) v = v + period;
  return static_cast<float>(SaturatingInt(v) % width);
}

// The fit chain on a set, in place.
void FitInPlace(const RegionFitter& h, render_set& set, int fit_flags) {
  // The order matters. The destination is cut to the picture first, because the later steps
  // measure the source against it; filling and enlarging change the source or scale; centring then
  // shrinks the destination to what the source can cover; cropping comes last, since it rounds to
  // even values and sets the final scale. kFitReduceHeight has an effect only together with
  // kFitFill.
  h.ReduceToDstRect(set);
  if (fit_flags & kFitFill) h.FillUpDstRect(set, (fit_flags & kFitReduceHeight) != 0);
  if (fit_flags & kFitEnlarge) h.EnlargeToRemoveEmptyArea(set);
  if (fit_flags & kFitCenter) h.CenterizeInDstRect(set);
  h.CropAndResizeRenderSet(set);
}

}  // namespace

// An unknown config yields nullptr, and PushToLayoutBuffer then appends nothing but still empties
// the set.
std::vector<roi_pair>* RegionFitter::WorkingList(OutputConfig config) {
  switch (config) {
    case kOutputEditView: return &working_.edit_image;
    case kOutputDisplayView: return &working_.display_image;
    case kOutputDefaultLogo: return &working_.display_logo;
    default: return nullptr;
  }
}

// Builds one pair in main_set_ and sends it through the fit chain at once. The picture sizes of
// main_set_ are not set here, yet the chain reads them, so they must be filled in beforehand.
void RegionFitter::LayoutRect(const rect& src, const rect& dst, int fit_flags, bool border, float scale,
                              uint32_t icon_flags, int tag_id, Ketrel_RectType type) {
  const PanoramaGeometry& geometry = geometry_;
  roi_pair pair;
  pair.src_rect = src;
  // Only the source position is mirrored; the destination stays put. The width check keeps
  // MirroredX from taking a modulo by zero.
  if (live_.Mirror() && geometry.src_w > 0) pair.src_rect.x = MirroredX(src.x, src.width, geometry.src_w);
  pair.dst_rect = dst;
  pair.scale = scale;
  pair.is_dashed_line = false;
  pair.edge_flags = border ? kEdgeAll : 0;
  pair.icon_flags = icon_flags;
  const int3 color = live_.SpeakingColor();
  pair.color[0] = color.x;
  pair.color[1] = color.y;
  pair.color[2] = color.z;
  // An explicit tag wins, then the id of the source, then that of the destination; -1 means no id
  // at each stage.
  pair.tag_id = tag_id != -1 ? tag_id : src.id != -1 ? src.id : dst.id;
  pair.type = type;
  main_set_.rois.push_back(pair);
  PushToLayoutBuffer(main_set_, fit_flags, kOutputDisplayView);
}

void RegionFitter::PushToLayoutBuffer(render_set& set, int fit_flags, OutputConfig config) {
  // The staging vector is emptied afterwards, so fitting it in place saves a copy per frame.
  FitInPlace(*this, set, fit_flags);
  if (std::vector<roi_pair>* list = WorkingList(config)) list->insert(list->end(), set.rois.begin(), set.rois.end());
  set.rois.clear();
}

render_set RegionFitter::PreviewLayout(const render_set& set, int fit_flags) const {
  // The chain edits its set in place, so it works on a copy; neither the caller's set nor the
  // working lists change.
  render_set copy = set;
  FitInPlace(*this, copy, fit_flags);
  return copy;
}

// Cuts the destination at the right and bottom picture edges, then the source to what the
// destination can show at the pair's scale. Both keep their top left corner. In a picture 1920
// wide, a destination at x 1800 with width 200 becomes 120 wide, and at scale 2 the source keeps
// at most 60.
void RegionFitter::ReduceToDstRect(render_set& set) const {
  const float pw = static_cast<float>(set.dst_width);
  const float ph = static_cast<float>(set.dst_height);
  for (roi_pair& p : set.rois) {
    const float s = p.scale;
    rect& d = p.dst_rect;
    if (d.x + d.width > pw) d.width = pw - d.x;
    if (d.y + d.height > ph) d.height = ph - d.y;
    p.src_rect.width = std::min(p.src_rect.width, d.width / s);
    p.src_rect.height = std::min(p.src_rect.height, d.height / s);
  }
}

// Grows each source around its middle until it fills its destination at the unchanged scale; a
// source that is already large enough is not shrunk. What one side lacks at the picture edge is
// taken from the other. On a 360-degree panorama the sides have no edge, but top and bottom do.
void RegionFitter::FillUpDstRect(render_set& set, bool reduce_height) const {
  const PanoramaGeometry& geometry = geometry_;
  const float W = static_cast<float>(set.src_width);
  const float H = static_cast<float>(set.src_height);
  bool fell_short = false;
  float smallest = std::numeric_limits<float>::max();
  for (roi_pair& p : set.rois) {
    const float s = p.scale;
    rect& r = p.src_rect;
    const float x = r.x, y = r.y, w = r.width, h = r.height;
    const float need_w = p.dst_rect.width / s;
    const float need_h = p.dst_rect.height / s;
    const float dw = need_w - w;
    const float dh = need_h - h;
    float left = std::max(0.0f, dw / 2.0f);
    float top = std::max(0.0f, dh / 2.0f);
    if (!geometry.is_360) left = std::min(left, x);
    top = std::min(top, y);
    float right = std::max(0.0f, dw - left);
    float bottom = std::max(0.0f, dh - top);
    if (!geometry.is_360) right = std::min(right, W - (x + w));
    bottom = std::min(bottom, H - (y + h));
    // The right side met the picture edge, so the left takes the rest. In a flat panorama 1000
    // wide, x 880 and width 100 with 200 needed starts as 50 left and 20 right; left then becomes
    // 80.
    if (need_w > w + left + right) {
      left = std::max(0.0f, dw - right);
      if (!geometry.is_360) left = std::min(left, x);
    }
    float new_h = h + top + bottom;
    if (need_h > new_h) {
      top = std::min(y, std::max(0.0f, dh - bottom));
      new_h = h + top + bottom;
    }
    float new_x = x - left;
    // Growing leftwards past the seam continues at the right end of the ring.
    if (geometry.is_360 && SaturatingInt(x - left) < 0) new_x = new_x + W;
    r.x = new_x;
    r.y = y - top;
    r.width = w + left + right;
    r.height = new_h;
    if (need_h > new_h) {
      fell_short = true;
      // The destination height this source can really cover. The smallest one is then applied to
      // the whole set, so that all pairs end up equally high.
      smallest = std::min(smallest, s * new_h);
    }
  }
  if (fell_short && reduce_height) ReduceDstHeight(set, smallest);
}

// Keeps the scale and the top of the destination, and takes the middle rows of the source. For
// height 300 at scale 1.5, a source at y 100 with 260 rows becomes 200 rows from y 130.
void RegionFitter::ReduceDstHeight(render_set& set, const float& height) const {
  for (roi_pair& p : set.rois) {
    const float s = p.scale;
    p.dst_rect.height = height;
    p.src_rect.y = std::max(0.0f, p.src_rect.y + (p.src_rect.height - height / s) / 2.0f);
    p.src_rect.height = height / s;
  }
}

void RegionFitter::EnlargeToRemoveEmptyArea(render_set& set) const {
  for (roi_pair& p : set.rois) {
    rect& r = p.src_rect;
    const rect& d = p.dst_rect;
    // The larger ratio makes the source cover the destination on both axes, with the surplus of
    // the other axis cropped. A 400 by 300 source in a 600 by 900 destination has ratios 1.5 and
    // 3; at scale 3 only 200 columns show, so x moves by 100. The width itself is cut later, in
    // CropAndResizeRenderSet.
    const float s = std::min(EnlargeLimit(), std::max(d.width / r.width, d.height / r.height));
    p.scale = s;
    // Centre the part the destination shows inside the source. A source smaller than that part
    // (the limit stopped the scale) keeps its place: its size is not grown here, so moving it
    // out by half the missing size would show the wrong part of the panorama.
    const float shift_x = std::max(0.0f, (r.width - d.width / s) / 2.0f);
    const float shift_y = std::max(0.0f, (r.height - d.height / s) / 2.0f);
    const int x = SaturatingInt(std::max(0.0f, r.x + shift_x));
    // On the ring the shift can carry x past the panorama width, so it is wrapped; a zero width
    // would make the modulo undefined.
    r.x = static_cast<float>(set.src_width > 0 ? x % set.src_width : x);
    r.y = std::max(0.0f, r.y + shift_y);
  }
}

// Shrinks the destination around its own middle to the size the source covers, each axis
// separately. At scale 2, a destination at x 100 with width 800 could show 400 columns; a source
// of 300 leaves 50 per side, giving x 200 and width 600. The steps before this one must have
// settled source and scale.
void RegionFitter::CenterizeInDstRect(render_set& set) const {
  for (roi_pair& p : set.rois) {
    const float s = p.scale;
    rect& d = p.dst_rect;
    const rect& r = p.src_rect;
    if (r.width < d.width / s) {
      const float b = (d.width / s - r.width) / 2.0f;
      d.x = (d.x / s + b) * s;
      d.width = (d.width / s - 2.0f * b) * s;
    }
    if (d.height / s > r.height) {
      const float f = (d.height / s - r.height) / 2.0f;
      d.y = (d.y / s + f) * s;
      d.height = (d.height / s - 2.0f * f) * s;
    }
  }
}

// Final step of the chain. A pair that fails a check is logged and stays in the set as the earlier
// steps left it, so the number of pairs never changes and PreviewRectLayout can rely on front().
void RegionFitter::CropAndResizeRenderSet(render_set& set) const {
  const int PW = set.dst_width, PH = set.dst_height;
  const int W = set.src_width, H = set.src_height;
  char buffer[kLogBufferSize];
  for (roi_pair& p : set.rois) {
    const rect& r = p.src_rect;
    const rect& d = p.dst_rect;
    const float s = p.scale;
    const int sx0 = EvenDown(r.x), sy0 = EvenDown(r.y);
    const int dx0 = EvenDown(d.x), dy0 = EvenDown(d.y);
    if (dx0 < 0 || dx0 >= PW || dy0 < 0 || dy0 >= PH || sx0 < 0 || sx0 >= W || sy0 < 0 || sy0 >= H) {
      KETREL_LOG(INFO) << "Skip roi due to invalid src/dst rect.\n";
      GenerateDebugLogString(buffer, kLogBufferSize, "id = %d\tsrc_rect(%f, %f, %f, %f)\tdst_rect(%f, %f, %f, %f)\n",
                             r.id, static_cast<double>(sx0), static_cast<double>(sy0), r.width, r.height,
                             static_cast<double>(dx0), static_cast<double>(dy0), d.width, d.height);
      KETREL_LOG(INFO) << buffer;
      continue;
    }
    float cw = std::min(d.width / s, r.width);
    float ch = std::min(d.height / s, r.height);
    // On a 360-degree panorama a crop may run past the right edge, because it goes on at the left
    // one; a flat panorama ends there.
    if (!geometry_.is_360 && static_cast<float>(sx0) + cw > static_cast<float>(W)) cw = static_cast<float>(W - sx0);
    if (static_cast<float>(sy0) + ch > static_cast<float>(H)) ch = static_cast<float>(H - sy0);
    const float dh =
        static_cast<float>(dy0) + d.height > static_cast<float>(PH) ? static_cast<float>(PH - dy0) : d.height;
    // Also keeps cw and ch from being zero in the divisions below.
    if (SaturatingInt(cw) < 1 || SaturatingInt(ch) < 1) {
      KETREL_LOG(INFO) << "Skip roi due to invalid src rect.\n";
      GenerateDebugLogString(buffer, kLogBufferSize,
                             "src crop range(%f, %f)\tid = %d\tsrc_rect(%f, %f, %f, %f)\tdst_rect(%f, %f, %f, %f)\n",
                             cw, ch, r.id, static_cast<double>(sx0), static_cast<double>(sy0), r.width, r.height,
                             static_cast<double>(dx0), static_cast<double>(dy0), d.width, dh);
      KETREL_LOG(INFO) << buffer;
      continue;
    }
    // Rounding and clipping may have made the two scales differ. The smaller one is used for both
    // axes to keep the aspect: a 100 by 100 crop in 400 by 300 has scales 4 and 3 and comes out
    // 300 by 300.
    const float scale_x = d.width / cw;
    const float scale_y = dh / ch;
    float width_f, height_f;
    if (scale_x < scale_y) {
      width_f = d.width;
      height_f = ch * scale_x + 0.5f;
    } else {
      width_f = cw * scale_y + 0.5f;
      height_f = dh;
    }
    int height = SaturatingInt(height_f);
    // The sum is taken in 64 bits because a saturated height plus dy0 could overflow an int. The
    // even rounding follows the clamp, since the remaining space may itself be odd.
    if (static_cast<int64_t>(height) + dy0 > PH) height = PH - dy0;
    height &= ~1;
    int width = SaturatingInt(width_f);
    if (static_cast<int64_t>(width) + dx0 > PW) width = PW - dx0;
    width &= ~1;
    p.scale = std::min(scale_x, scale_y);
    // r and d refer to the rects overwritten here, so nothing may read the old values after these
    // assignments.
    p.src_rect = {static_cast<float>(sx0), static_cast<float>(sy0), cw, ch, r.id};
    p.dst_rect = {static_cast<float>(dx0), static_cast<float>(dy0), static_cast<float>(width),
                  static_cast<float>(height), -1};
  }
}

// Runs the chain on a single pair and returns it by value, without mirroring and without touching
// the working lists. Although const, it overwrites preview_set_, so two calls on the same fitter
// must not overlap.
roi_pair RegionFitter::PreviewRectLayout(rect src, rect dst, int fit_flags, bool border, float scale) const {
  const PanoramaGeometry& geometry = geometry_;
  // Reused so that previews in a frame allocate nothing once warm.
  render_set& set = preview_set_;
  set.rois.clear();
  set.src_width = geometry.src_w;
  set.src_height = geometry.src_h;
  set.dst_width = geometry.out_w;
  set.dst_height = geometry.out_h;
  roi_pair pair;
  pair.src_rect = src;
  pair.dst_rect = dst;
  pair.scale = scale;
  pair.is_dashed_line = false;
  pair.edge_flags = border ? kEdgeAll : 0;
  pair.icon_flags = 0;
  pair.color[0] = 0;
  pair.color[1] = 128;
  pair.color[2] = 128;
  pair.tag_id = src.id != -1 ? src.id : dst.id;
  pair.type = -1;
  set.rois.push_back(pair);
  FitInPlace(*this, set, fit_flags);
  return set.rois.front();
}

roi_pair RegionFitter::PreviewRectLayout(rect src, rect dst, int fit_flags, bool border) const {
  // The smaller ratio lets the whole source fit into the destination, as long as the limit allows.
  const float scale = std::min({EnlargeLimit(), dst.width / src.width, dst.height / src.height});
  return PreviewRectLayout(src, dst, fit_flags, border, scale);
}

// Fits as usual, and fits again with a taller source if fewer than m source rows would show. The
// later fits start from the destination the first one returned, not from dst. The border argument
// is ignored.
roi_pair RegionFitter::PreviewRectLayout_MinHeight(rect src, rect dst, int fit_flags, bool, float scale) const {
  const PanoramaGeometry& geometry = geometry_;
  const float min_scale = config_.min_src_height_scale;
  const float H = static_cast<float>(geometry.src_h);
  const int m = SaturatingInt(min_scale * H);
  roi_pair p = PreviewRectLayout(src, dst, fit_flags, false, scale);
  if (SaturatingInt(p.src_rect.height) >= m) return p;
  const float limit = EnlargeLimit();
  // Reached when min_src_height_scale is above 1: no crop can have m rows, so the full height is
  // taken and the scale is divided by that factor instead.
  if (geometry.src_h < m) {
    const rect full_height{p.src_rect.x, p.src_rect.y, p.src_rect.width, H, p.src_rect.id};
    const float s1 = std::min({limit, p.dst_rect.width / p.src_rect.width, p.dst_rect.height / H});
    p = PreviewRectLayout(full_height, p.dst_rect, fit_flags, false, s1);
    const float s2 = std::min(limit, p.scale / min_scale);
    return PreviewRectLayout(full_height, p.dst_rect, fit_flags, false, s2);
  }
  const float mf = static_cast<float>(m);
  // Adds the missing rows half above and half below: 200 rows with m 270 move y up by 35.
  const float y = p.src_rect.y - (mf - p.src_rect.height) / 2.0f;
  const float s = std::min({limit, p.dst_rect.width / p.src_rect.width, p.dst_rect.height / mf});
  return PreviewRectLayout({p.src_rect.x, y, p.src_rect.width, mf, p.src_rect.id}, p.dst_rect, fit_flags, false, s);
}

roi_pair RegionFitter::PreviewRectLayout_MinHeight(rect src, rect dst, int fit_flags, bool border) const {
  const float scale = std::min({EnlargeLimit(), dst.width / src.width, dst.height / src.height});
  return PreviewRectLayout_MinHeight(src, dst, fit_flags, border, scale);
}

void RegionFitter::EnlargeRectWidth(rect& r, int extend) const {
  const PanoramaGeometry& geometry = geometry_;
  const int64_t W = geometry.src_w;
  // 64-bit so that absurd rects cannot overflow.
  const int64_t x = SaturatingInt(r.x);
  const int64_t w = SaturatingInt(r.width);
  const int64_t e = extend;
  int64_t nx, nw;
  if (geometry.is_360) {
    if (w + 2 * e > W) {
      // Wider than the ring is not possible, so the rect becomes one full turn around the same
      // middle. With W 1000, x 100 and width 900 extended by 100 give x 50 and width 1000; the
      // middle stays at 550.
      nx = x - W / 2 + w / 2;
      nw = W;
    } else {
      nx = x - e;
      nw = w + 2 * e;
    }
    if (nx < 0) nx += W;
  } else {
    nx = x - e;
    nw = w + 2 * e;
    if (nx < 0) {
      // The part beyond the left edge is cut from the width so that the right edge stays where it
      // was: x 30, width 100 and extend 50 give -20 and 200, then 0 and 180.
      nw += nx;
      nx = 0;
    }
    if (nx + nw > W) nw = W - nx;
  }
  r.x = static_cast<float>(nx);
  r.width = static_cast<float>(nw);
}

void RegionFitter::EnlargeRectWidth(std::vector<rect>& rects, int extend) const {
  for (rect& r : rects) EnlargeRectWidth(r, extend);
}

// Scales each width around the middle of its rect. Scaling x 20 and width 100 by 2 gives x -30 and
// width 200; a flat panorama cuts that to x 0 and width 170, while a ring moves x to the other end
// and keeps the width.
void RegionFitter::ScaleRectWidth(std::vector<rect>& rects, float factor) const {
  const PanoramaGeometry& geometry = geometry_;
  const float W = static_cast<float>(geometry.src_w);
  for (rect& r : rects) {
    const float w = std::min(W, r.width * factor);
    float x = r.x - (w - r.width) / 2.0f;
    if (geometry.is_360) {
      if (SaturatingInt(x) < 0) x = x + W;
      r.x = x;
      r.width = w;
    } else {
      const float nx = std::max(0.0f, x);
      float nw = x < 0.0f ? w + x : w;
      if (nx + nw > W) nw = W - nx;
      r.x = nx;
      r.width = nw;
    }
  }
}

void RegionFitter::MirrorRect(rect& r, int width) const {
  // A width of zero would be a modulo by zero, so the rect is then left as it is.
  if (width > 0) r.x = MirroredX(r.x, r.width, width);
}

void RegionFitter::MirrorRects(std::vector<rect>& rects, int width) const {
  for (rect& r : rects) MirrorRect(r, width);
}
