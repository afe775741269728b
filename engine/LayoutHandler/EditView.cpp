// Edit view: the whole panorama from the base position scaled into the small window, with one
// border-and-icon pair per visible rect so that the user can pick, drag and pin rects and draw
// ignore areas.

#include <algorithm>

#include "LayoutHandler/BufferLayoutHandler.h"
#include "SaturatingCast.h"
#include "LogHelper/LogMessage.h"

namespace {

// Rect visibility mask bits.
constexpr unsigned kShowUntracked = 1u << 0;
// The bits from here to kShowIgnoreAreas are tested against rect_visible_mask, while
// kShowIgnoreIcon belongs to icon_visible_mask; equal bit positions in the two masks are
// unrelated.
constexpr unsigned kShowTracked = 1u << 1;
constexpr unsigned kShowSpeakers = 1u << 2;
constexpr unsigned kShowFocusRect = 1u << 11;
constexpr unsigned kShowPipRect = 1u << 12;
constexpr unsigned kShowIgnoreAreas = 1u << 13;
// Icon visibility mask bit.
constexpr unsigned kShowIgnoreIcon = 1u << 0;

constexpr Ketrel_RectType kTypeNormal = 0;
constexpr Ketrel_RectType kTypeTracked = 1;
constexpr Ketrel_RectType kTypeSpeaking = 2;
constexpr Ketrel_RectType kTypeBanner = 10;
constexpr Ketrel_RectType kTypeFocus = 11;
constexpr Ketrel_RectType kTypePip = 12;
constexpr Ketrel_RectType kTypeIgnore = 13;

// Works on a copy and keeps the id, which later becomes the pair's tag_id.
rect Scaled(rect r, float e) {
  r.x *= e;
  r.y *= e;
  r.width *= e;
  r.height *= e;
  return r;
}

}  // namespace

// Refreshes the edit view's pairs without touching pixels: both buffers are null and draw is
// false. The lock spans both calls so that the query data matches the pairs just built.
// SetSrcToSubwindow takes frame_mutex_ again on the same thread, so that mutex has to be
// recursive.
void BufferLayoutHandler::SetSrcToSubwindow_ROIPairs(int src_w, int src_h, int edit_w, int edit_h) {
  std::lock_guard frame_lock(frame_mutex_);
  SetSrcToSubwindow(nullptr, src_w, src_h, nullptr, edit_w, edit_h, false);
  UpdateUserQueryData();
}

void BufferLayoutHandler::SetSrcToSubwindow(const uint8_t* src, int src_w, int src_h, uint8_t* dst, int dst_w,
                                            int dst_h, bool draw) {
  std::lock_guard frame_lock(frame_mutex_);
  // Border pairs are scaled with the geometry's edit_scale, so another window size is refused.
  // This return and the next come before edit_set_ is changed, which leaves the previous call's
  // set in place.
  if (dst_w != frame_.geometry.edit_w || dst_h != frame_.geometry.edit_h) {
    KETREL_LOG(INFO) << "[Layout] Editview resolution is different from init value.\n";
    return;
  }
  // The source sizes are divisors in image.scale below.
  if (src_w <= 0 || src_h <= 0 || dst_w <= 0 || dst_h <= 0) {
    KETREL_LOG(INFO) << "[Layout] Editview source size is invalid.\n";
    return;
  }
  // A null dst means that the caller wants the pairs and no picture.
  if (dst) ClearLayout(dst, dst_w, dst_h);
  UpdateScalarBuffer(src_h, dst_w, dst_h);

  edit_set_.src = src;
  edit_set_.src_width = src_w;
  edit_set_.src_height = src_h;
  edit_set_.dst = dst;
  edit_set_.dst_width = dst_w;
  edit_set_.dst_height = dst_h;
  // The set is reused between calls; without the clear, the image pair of each earlier call would
  // remain in it.
  edit_set_.rois.clear();

  roi_pair image;
  // On a 360 source the image starts at base_x and is still src_w wide. With base_x 1000 and src_w
  // 3840 it spans 1000 to 4840, and the part past 3840 is the wrapped start of the panorama.
  // ConvertSrcRectToSubwindowRect subtracts the same base_x, which keeps borders over their
  // people.
  image.src_rect = rect{frame_.geometry.is_360 ? static_cast<float>(frame_.config.base_x) : 0.0f, 0.0f,
                        static_cast<float>(src_w), static_cast<float>(src_h), -1};
  image.dst_rect = rect{0.0f, 0.0f, static_cast<float>(dst_w), static_cast<float>(dst_h), -1};
  // The smaller ratio fits the whole image: 3840x1080 into 960x540 gives 0.5 by height and 0.25 by
  // width, so 0.25.
  image.scale = std::min(static_cast<float>(dst_h) / static_cast<float>(src_h),
                         static_cast<float>(dst_w) / static_cast<float>(src_w));
  edit_set_.rois.push_back(image);
  frame_.fit.PushToLayoutBuffer(edit_set_, 0, kOutputEditView);

  if (frame_.config.subwindow_rect_display) SetBorderAndIconInSubwindow(src_w, src_h, nullptr, dst_w, dst_h);
  // Drawing comes last, once the image pair and the border pairs are in place.
  if (draw) {
    DrawLayout(kEditView, 1);
    DrawLayout(kEditView, 3);
  }
}

void BufferLayoutHandler::SetBorderAndIconInSubwindow(int src_w, int, uint8_t*, int edit_w, int edit_h) {
  const PanoramaGeometry& g = frame_.geometry;
  const RenderConfig& config = frame_.config;
  // Copies into lists kept between frames, so a warm frame reuses their memory.
  std::vector<rect>& tracked = edit_tracked_;
  std::vector<rect>& untracked = edit_untracked_;
  Ketrel_DisplayMode mode;
  {
    // mutex_ is held just for the copies, so mirroring and scaling below run without it.
    // SetSrcToSubwindow already holds frame_mutex_ here; code that needs both must take them in
    // this order or risk a deadlock.
    std::lock_guard lock(mutex_);
    tracked.assign(user_tracked_.begin(), user_tracked_.end());
    untracked.assign(user_untracked_.begin(), user_untracked_.end());
    mode = user_.display_mode;
  }
  std::vector<rect>& ignore = edit_ignore_;
  // A copy, because the loop below mirrors and scales the list in place and the configured areas
  // must stay in source coordinates.
  ignore.assign(config.obstacle_rects.begin(), config.obstacle_rects.end());
  // Read once, so that a switch during this call cannot mirror some rects and leave others.
  const bool mirror = mirror_.load();
  const float e = g.edit_scale;
  const unsigned M = config.rect_visible_mask;
  const unsigned I = config.icon_visible_mask;
  const bool show_tags = config.name_tag && !(config.display_mode == 1 && config.focus_pattern == 1);

  // The order matters: mirroring works in source pixels across src_w, so it has to come before the
  // conversion to window coordinates.
  for (std::vector<rect>* list : {&tracked, &untracked, &ignore}) {
    if (mirror) frame_.fit.MirrorRects(*list, src_w);
    // A rect without width or height would give a border pair around nothing.
    std::erase_if(*list, [](const rect& r) { return r.width == 0.0f || r.height == 0.0f; });
    ConvertSrcRectToSubwindowRect(*list, src_w);
  }
  auto color_of = [&](RectColorSlot slot) { return config.Color(slot); };

  const rect& band = config.banner_band;
  // A band equal to the full source is treated as no band chosen, and no banner border is drawn
  // for it.
  const bool whole_band = band.x == 0.0f && band.y == 0.0f && band.width == static_cast<float>(g.src_w) &&
                          band.height == static_cast<float>(g.src_h);
  if (!g.is_360 && !whole_band && (mode == 0 || mode == 5 || mode == 6)) {
    rect dst = Scaled(band, e);
    dst.id = -1;
    PushToBorderLayoutBuffer_EditView(nullptr, edit_w, edit_h, dst, color_of(RectColorSlot::kBanner), true, kEdgeAll,
                                      kIconBannerDrag, kTypeBanner);
  }
  // Takes the rect by value, so the configured one stays as it is. It scales without the base_x
  // shift that people get, because the fixed focus rect is already relative to the base position.
  auto fixed_pair = [&](rect r, RectColorSlot slot, Ketrel_RectType type) {
    if (mirror) frame_.fit.MirrorRect(r, src_w);
    rect dst = Scaled(r, e);
    PushToBorderLayoutBuffer_EditView(nullptr, edit_w, edit_h, dst, color_of(slot), false, kEdgeAll,
                                      kIconAnchorPoint, type);
  };
  if (mode == 1 && (M & kShowFocusRect) && config.focus_pattern == 1 && config.has_focus_fixed_rect)
    fixed_pair(config.focus_fixed_rect, RectColorSlot::kFocus, kTypeFocus);
  if ((M & kShowPipRect) && mode == 7 && config.has_pip_fixed_rect)
    fixed_pair(config.pip_fixed_rect, RectColorSlot::kPip, kTypePip);

  const int dragging = config.dragging_id;
  // The test for -1 keeps rects without an id from counting as dragged when nothing is being
  // dragged; pinned guards against -1 in the same way.
  auto dragged = [&](int id) { return dragging != -1 && id == dragging; };
  auto pinned = [&](int id) {
    return id != -1 && std::find(config.pin_ids.begin(), config.pin_ids.end(), id) != config.pin_ids.end();
  };
  // Adds one pair per rect in the list's own colour and type, except for highlighted speakers
  // while beamforming is on. Those take the speaking style from either list. Since the calls below
  // depend on the list's own mask bit, a tracked speaker needs both kShowTracked and kShowSpeakers
  // to appear.
  auto person_pairs = [&](std::vector<rect>& rects, RectColorSlot slot, Ketrel_RectType type, uint32_t tag_bit) {
    for (rect& r : rects) {
      const bool has_tag = show_tags && frame_.name_lines.count(r.id) > 0;
      uint32_t icons;
      if (config.beamforming && frame_.speakers.IsHighlightedSpeaker(r.id)) {
        // A speaker hidden by the mask is skipped altogether and does not fall back to the normal
        // or tracked style.
        if (!(M & kShowSpeakers)) continue;
        // While dragged, the anchor point replaces the voice indicator. The name-tag bit depends
        // on the style: shift + 0 for untracked, + 1 for tracked and + 2 for speaking.
        icons = (dragged(r.id) ? kIconAnchorPoint : kIconVoiceIndicator) |
                (has_tag ? 1u << (kIconNameTagOutsideShift + 2) : 0u) | (pinned(r.id) ? kIconPin : 0u);
        PushToBorderLayoutBuffer_EditView(nullptr, edit_w, edit_h, r, color_of(RectColorSlot::kSpeaking), false,
                                          kEdgeAll, icons, kTypeSpeaking);
        continue;
      }
      icons = (dragged(r.id) ? kIconAnchorPoint : 0u) | (has_tag ? tag_bit : 0u) | (pinned(r.id) ? kIconPin : 0u);
      PushToBorderLayoutBuffer_EditView(nullptr, edit_w, edit_h, r, color_of(slot), false, kEdgeAll, icons, type);
    }
  };
  if (M & kShowUntracked)
    person_pairs(untracked, RectColorSlot::kNormal, kTypeNormal, 1u << kIconNameTagOutsideShift);
  if (M & kShowTracked)
    person_pairs(tracked, RectColorSlot::kTracked, kTypeTracked, 1u << (kIconNameTagOutsideShift + 1));
  if (M & kShowIgnoreAreas) {
    for (rect& r : ignore) {
      // The border follows the rect mask and the icon the icon mask, so an ignore area can show a
      // border without its icon.
      const uint32_t icons = ((I & kShowIgnoreIcon) ? kIconIgnore : 0u) | (dragged(r.id) ? kIconAnchorPoint : 0u);
      PushToBorderLayoutBuffer_EditView(nullptr, edit_w, edit_h, r, color_of(RectColorSlot::kIgnore), false,
                                        kEdgeAll, icons, kTypeIgnore);
    }
  }
}

namespace {

// Shared by the edit view and the display view, which differ in the source rect and in how they
// choose tag_id.
roi_pair BorderPair(const rect& src, const rect& dst, const int3& color, bool dashed, uint32_t edge_flags,
                    uint32_t icon_flags, int tag_id, Ketrel_RectType type) {
  roi_pair pair;
  pair.src_rect = src;
  pair.dst_rect = dst;
  pair.scale = 0.0f;
  pair.is_dashed_line = dashed;
  pair.edge_flags = edge_flags;
  pair.icon_flags = icon_flags;
  pair.color[0] = color.x;
  pair.color[1] = color.y;
  pair.color[2] = color.z;
  pair.tag_id = tag_id;
  pair.type = type;
  return pair;
}

}  // namespace

// The source is the whole edit window, and dst must already be in window coordinates. Pairs are
// appended in call order; nothing here clears the list.
void BufferLayoutHandler::PushToBorderLayoutBuffer_EditView(uint8_t*, int edit_w, int edit_h, rect& dst,
                                                            const int3& color, bool dashed, uint32_t edge_flags,
                                                            uint32_t icon_flags, Ketrel_RectType type) {
  const rect whole{0.0f, 0.0f, static_cast<float>(edit_w), static_cast<float>(edit_h), -1};
  frame_.working.edit_border.push_back(BorderPair(whole, dst, color, dashed, edge_flags, icon_flags, dst.id, type));
}

void BufferLayoutHandler::PushToBorderLayoutBuffer_DisplayView(uint8_t*, int, int, rect src, rect& dst,
                                                               const int3& color, bool dashed, uint32_t edge_flags,
                                                               uint32_t icon_flags, Ketrel_RectType type) {
  // The source rect's id wins, and dst.id stands in when the source has none: ids 7 and 2 give 7,
  // ids -1 and 2 give 2.
  const int tag = src.id != -1 ? src.id : dst.id;
  frame_.working.display_border.push_back(BorderPair(src, dst, color, dashed, edge_flags, icon_flags, tag, type));
}

// Maps source pixels to the edit window in place, so calling it twice on one rect shifts and
// scales it twice. With width 3840, base_x 1000 and scale 0.25, x 500 becomes -500, wraps to 3340
// and ends at 835.
void BufferLayoutHandler::ConvertSrcRectToSubwindowRect(rect& r, int width) const {
  if (frame_.geometry.is_360) {
    r.x -= static_cast<float>(frame_.config.base_x);
    if (SaturatingInt(r.x) < 0) r.x += static_cast<float>(width);
  }
  r = Scaled(r, frame_.geometry.edit_scale);
}

void BufferLayoutHandler::ConvertSrcRectToSubwindowRect(std::vector<rect>& rects, int width) const {
  for (rect& r : rects) ConvertSrcRectToSubwindowRect(r, width);
}

// Fixed rects are relative to the base position already, so they are scaled without a shift.
void BufferLayoutHandler::ConvertFixedRectToSubwindowRect(rect& r) const { r = Scaled(r, frame_.geometry.edit_scale); }

// Undoes the horizontal shift of ConvertSrcRectToSubwindowRect but not its scaling: with width
// 3840 and base_x 1000, x 3340 becomes 4340 and wraps back to 500. Without a 360 source the rect
// is left unchanged.
void BufferLayoutHandler::ConvertFixedRectToDrawLayout(rect& r, int width) const {
  if (!frame_.geometry.is_360) return;
  r.x += static_cast<float>(frame_.config.base_x);
  if (SaturatingInt(r.x) >= width) r.x -= static_cast<float>(width);
}
