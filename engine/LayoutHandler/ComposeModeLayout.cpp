// Compose mode: the panorama banner across the top and, below it, up to eight cells of people:
// pinned people first, then the groups left to right from the base position. A cell's box is
// held while its group moves a little and glides when it moves more.

#include <algorithm>

#include "LayoutHandler/BufferLayoutHandler.h"
#include "SaturatingCast.h"
#include "LayoutHandler/InPlaceStableSort.h"
#include "LayoutHandler/LayoutGeometry.h"

namespace {

bool SharesId(const roi_group& a, const roi_group& b) {
  for (int id : a.ids)
    if (b.ids.count(id)) return true;
  return false;
}

}  // namespace

// With no previous groups, the next frame groups people afresh and holds no box against an old
// one.
void BufferLayoutHandler::ResetComposeModeHistory() { prev_compose_groups_.clear(); }

void BufferLayoutHandler::ComposeModeLayout() {
  UpdateSpeakers(true, all_rects_);
  LayoutSourceRange(0);
  // The same product sets the banner's height in LayoutSourceRange, so the two must change
  // together. With a band height of 200, scale 0.5, gap 10 and output height 1080, the cells start
  // at 110 and are 970 high.
  const float banner_h = config_.banner_band.height * output_scale_;
  const float gap = static_cast<float>(cell_gap_);
  ComposeModeLayout_Bottom_Default(rect{0.0f, banner_h + gap, static_cast<float>(out_w_),
                                        static_cast<float>(out_h_) - banner_h - gap, -1});
}

void BufferLayoutHandler::ComposeModeLayout_Top() { LayoutSourceRange(0); }

void BufferLayoutHandler::LayoutSourceRange(int y) {
  rect src = config_.banner_band;
  // On a ring the band starts at the base position, the same origin from which the groups below
  // are ordered.
  if (is_360_) src.x += static_cast<float>(config_.base_x);
  const float out_w = static_cast<float>(out_w_);
  const rect dst{0.0f, static_cast<float>(y), out_w, src.height * output_scale_, -1};
  const float scale = std::min({EnlargeLimit(), out_w / src.width, dst.height / src.height});
  LayoutRect(src, dst, 0, false, scale, 0, -1, -1);
}

void BufferLayoutHandler::LayoutRectUserDefault(const rect& area) {
  // Without a usable logo the area gets nothing from here. The size test also keeps zero out of
  // the divisions below.
  if (!logo_set_.src || logo_set_.src_width <= 0 || logo_set_.src_height <= 0) return;
  const float logo_w = static_cast<float>(logo_set_.src_width);
  const float logo_h = static_cast<float>(logo_set_.src_height);
  roi_pair pair;
  pair.src_rect = rect{0.0f, 0.0f, logo_w, logo_h, -1};
  pair.dst_rect = area;
  pair.scale = std::min({EnlargeLimit(), area.width / logo_w, area.height / logo_h});
  pair.tag_id = area.id;
  pair.type = -1;
  logo_set_.rois.push_back(pair);
  PushToLayoutBuffer(logo_set_, kFitEnlarge | kFitCenter, kOutputDefaultLogo);
}

void BufferLayoutHandler::GetDisplayRects_Full(std::vector<rect>& cells, int count, int g, rect area) {
  if (count < 1 || count > 8) return;
  cells.clear();
  const float x = area.x, y = area.y, w = area.width, h = area.height;
  const float gap = static_cast<float>(g);
  // Each width is what the gaps leave over, split evenly. With w 650 and gap 10, a half is 320, a
  // third 210 and a quarter 155, so each full row ends at the right edge.
  const float half = (w - gap) * 0.5f;
  const float third = (w - 2.0f * gap) / 3.0f;
  const float quarter = (w - 3.0f * gap) * 0.25f;
  const float half_h = (h - gap) * 0.5f;
  const float rows[2] = {y, y + half_h + gap};
  auto halves = [&](float top, float height) {
    for (int i = 0; i < 2; ++i) cells.push_back({x + static_cast<float>(i) * (half + gap), top, half, height, -1});
  };
  auto thirds = [&](float top, float height) {
    for (int i = 0; i < 3; ++i) cells.push_back({x + static_cast<float>(i) * (third + gap), top, third, height, -1});
  };
  auto quarters = [&](float top, float height) {
    for (int i = 0; i < 4; ++i)
      cells.push_back({x + static_cast<float>(i) * (quarter + gap), top, quarter, height, -1});
  };
  switch (count) {
    case 1: cells.push_back({x, y, w, h, -1}); break;
    case 2: halves(y, h); break;
    case 3: thirds(y, h); break;
    case 4: halves(rows[0], half_h); halves(rows[1], half_h); break;
    // Five and seven put the row with fewer, wider cells on top: 2 over 3, and 3 over 4.
    case 5: halves(rows[0], half_h); thirds(rows[1], half_h); break;
    case 6: thirds(rows[0], half_h); thirds(rows[1], half_h); break;
    case 7: thirds(rows[0], half_h); quarters(rows[1], half_h); break;
    case 8: quarters(rows[0], half_h); quarters(rows[1], half_h); break;
    default: break;
  }
}

void BufferLayoutHandler::ComposeModeLayout_Bottom_Default(const rect& area) {
  if (all_rects_.empty()) {
    LayoutRectUserDefault(area);
    return;
  }
  const int W = src_w_;
  std::vector<rect>& rects = compose_rects_;
  // A copy, because pinned people are erased from it below while all_rects_ stays whole.
  rects = all_rects_;

  compose_display_.clear();
  for (int pin : config_.pin_ids) {
    auto found = std::find_if(rects.begin(), rects.end(), [&](const rect& r) { return r.id == pin; });
    if (found == rects.end()) continue;
    roi_group pinned;
    AddToGroup(pinned, *found);
    if (!pinned.empty()) compose_display_.push_back(pinned);  // too small to show: no cell
    std::erase_if(rects, [&](const rect& r) { return r.id == pin; });
  }
  // Taken before the groups are appended, so cells with a lower index are the ones that get the
  // pin icon.
  const size_t pinned_count = compose_display_.size();

  compose_previous_.clear();
  for (const auto& [group, tolerance] : prev_compose_groups_) compose_previous_.push_back(group);
  compose_groups_.clear();
  GroupRects_TwoThreshold(compose_groups_, rects, compose_previous_);

  const int base = config_.base_x;
  auto ring_key = [&](const roi_group& g) {
    int key = SaturatingInt(g.bbox.x) - base;
    return key < 0 ? key + W : key;
  };
  InPlaceStableSort(compose_groups_.begin(), compose_groups_.end(),
                    [&](const roi_group& a, const roi_group& b) { return ring_key(a) < ring_key(b); });
  // A group that reaches past the end of the ring stays where it was shown last frame.
  if (is_360_ && compose_groups_.size() >= 2 && !compose_previous_.empty()) {
    const roi_group& last = compose_groups_.back();
    // The end is measured from the base: with W 1000 and base 100, a box at 950 that is 200 wide
    // ends at 1050, past the ring. It sorts last, but belongs in front if it overlaps last frame's
    // first box.
    if (SaturatingInt(last.bbox.x + last.bbox.width) - base > W &&
        RectIntersected1D(last.bbox, compose_previous_.front().bbox))
      std::rotate(compose_groups_.begin(), compose_groups_.end() - 1, compose_groups_.end());
  }
  for (roi_group& g : compose_groups_) compose_display_.push_back(std::move(g));

  // The cut falls on the end of the list, so pins win: with a maximum of 4, one pin and five
  // groups, the pin and the first three groups get cells.
  const int count = std::min(config_.compose_maximum, static_cast<int>(compose_display_.size()));
  GetDisplayRects_Full(compose_cells_, count, cell_gap_, area);

  const int tol_min = config_.stable_tolerance_min;
  const int tol_max = config_.stable_tolerance_max;
  std::vector<std::pair<roi_group, int>>& records = compose_records_;
  records.clear();
  for (int i = 0; i < count; ++i) {
    roi_group& group = compose_display_[static_cast<size_t>(i)];
    rect box = group.bbox;
    if (config_.stable_roi) {
      int tolerance = tol_min;
      // Cells beyond last frame's number skip HoldOrGlide. After a frame with two cells, the third
      // takes its group's box as measured and starts with the minimum tolerance.
      if (static_cast<size_t>(i) < prev_compose_groups_.size()) {
        rect reference = box;
        tolerance = tol_max;
        for (const auto& [previous, previous_tolerance] : prev_compose_groups_) {
          if (SharesId(previous, group)) {
            reference = previous.bbox;
            tolerance = previous_tolerance;
            break;
          }
        }
        HoldOrGlide(box, reference, tolerance);
      }
      group.bbox = box;
      records.emplace_back(group, tolerance);
    }

    bool speaking = false;
    for (const rect& m : group.rects)
      if (IsHighlightedSpeaker(m.id)) speaking = true;
    uint32_t icons = static_cast<size_t>(i) < pinned_count ? kIconPin : 0u;
    int tag = -1;
    int tag_id = -1;
    Ketrel_IconType tag_type = kIconTypeNormal;
    if (config_.name_tag && GetNameTagIdAndTypeOfGroup(group, tag_id, tag_type) && tag_id != -1) {
      // tag_type is a bit number, while kIconPin is already a mask: a type of 3 would add 8.
      icons |= 1u << tag_type;
      tag = tag_id;
    }
    const rect& cell = compose_cells_[static_cast<size_t>(i)];
    // The smallest factor wins, so the box fits both ways. A 400 x 100 box in a 600 x 300 cell
    // allows 1.5 and 3, giving 1.5 unless EnlargeLimit is lower.
    const float scale = std::min({EnlargeLimit(), cell.width / box.width, cell.height / box.height});
    LayoutRect(box, cell, kFitFill | kFitCenter | kFitEnlarge, speaking, scale, icons, tag, -1);
  }
  // The old list goes to compose_records_, where the next frame clears it and reuses its storage.
  prev_compose_groups_.swap(records);
}
