// Region grouping: people standing close together share one region. The ring of a 360-degree
// panorama is handled by the box arithmetic of roi_group.

#include "LayoutHandler/RegionGrouping.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "SaturatingCast.h"
#include "LayoutHandler/InPlaceStableSort.h"
#include "LayoutHandler/InlineVector.h"
#include "LayoutHandler/SpeakerTracking.h"

namespace {

float Right(const rect& r) { return r.x + r.width; }

// Orders by id and then by value, so searching for an id with INT_MIN finds the start of its run
// and with INT_MAX the end.
struct IdValue {
  int id;
  int value;
  friend bool operator<(const IdValue& a, const IdValue& b) { return a.id != b.id ? a.id < b.id : a.value < b.value; }
};

void SortByBoxX(std::vector<roi_group>& groups) {
  InPlaceStableSort(groups.begin(), groups.end(),
                    [](const roi_group& a, const roi_group& b) { return a.bbox.x < b.bbox.x; });
}

// Invalid rects never join a group; dropping them first keeps empty groups out of the results.
FrameList<rect> ValidSortedByX(const std::vector<rect>& rects) {
  FrameList<rect> sorted;
  for (const rect& r : rects)
    if (roi_group::IsValid(r)) sorted.push_back(r);
  InPlaceStableSort(sorted.begin(), sorted.end(), [](const rect& a, const rect& b) { return a.x < b.x; });
  return sorted;
}

// Gaps between neighbours of groups sorted by x, widest first (equal widths: lowest index).
FrameList<group_distance> GapsWidestFirst(const std::vector<roi_group>& g, bool is_360, int W) {
  FrameList<group_distance> gaps;
  const size_t n = g.size();
  for (size_t i = 0; i + 1 < n; ++i)
    gaps.push_back({static_cast<int>(i), SaturatingInt(g[i + 1].bbox.x - Right(g[i].bbox))});
  // The ring has one more gap, from the last group across the seam to the first. With W 1000, a
  // last group ending at 950 and a first one starting at 30 are 80 apart.
  if (is_360 && n > 0)
    gaps.push_back({static_cast<int>(n - 1), SaturatingInt(static_cast<float>(W) - Right(g[n - 1].bbox) + g[0].bbox.x)});
  InPlaceStableSort(gaps.begin(), gaps.end(),
                    [](const group_distance& a, const group_distance& b) { return a.distance > b.distance; });
  return gaps;
}

}  // namespace

void RegionGrouping::ResetGroupMergeSeamCut() {
  // A right end below the left end is an empty range, which MergeIntoOneGroup360 reads as no
  // remembered cut.
  seam_cut_left_ = 0;
  seam_cut_right_ = -1;
}

void RegionGrouping::AddRectIntoGroup(roi_group& g, rect r) const { geometry_.AddToGroup(g, r); }

rect RegionGrouping::EstimateGroupBBAddRect(roi_group& g, rect r) const {
  const PanoramaGeometry& geometry = geometry_;
  return geometry.is_360 ? g.estimated_bb_add_rect_360(r, geometry.src_w) : g.estimated_bb_add_rect(r);
}

// Walks the rects from left to right and starts a new group where the gap reaches the threshold.
// The threshold depends on whether the rect shared a group with a current member last frame: with
// thresholds 40 and 80, a gap of 60 splits newcomers but keeps former neighbours together. out
// must be empty on entry, because groups are appended and its front is taken as the leftmost one.
// Without valid rects, out is left alone.
void RegionGrouping::GroupRects_TwoThreshold(std::vector<roi_group>& out, const std::vector<rect>& rects,
                                             const std::vector<roi_group>& previous) const {
  const PanoramaGeometry& geometry = geometry_;
  const RenderConfig& config = config_;
  const FrameList<rect> sorted = ValidSortedByX(rects);
  if (sorted.empty()) return;
  const int W = geometry.src_w;
  const int thr1 = config.group_threshold_first;
  const int thr2 = config.group_threshold_second;

  // Which of last frame's groups each rect was in (the first one holding its id, -1: none), and
  // the same for a member of a new group, which answers for the last copy of a repeated id.
  // Lookups go through sorted id tables so that grouping stays n log n however many rects come.
  FrameList<IdValue> previous_of_id;  // (id, group index); sorted, the lowest index leads per id
  for (size_t k = 0; k < previous.size(); ++k)
    for (const rect& m : previous[k].rects) previous_of_id.push_back({m.id, static_cast<int>(k)});
  std::sort(previous_of_id.begin(), previous_of_id.end());
  auto first_previous = [&](int id) {
    // INT_MIN sorts before every group index, so this lands on the lowest index stored for the id.
    const auto it = std::lower_bound(previous_of_id.begin(), previous_of_id.end(), IdValue{id, INT_MIN});
    return it != previous_of_id.end() && it->id == id ? it->value : -1;
  };
  FrameList<int> prev(sorted.size(), -1);
  FrameList<IdValue> member_previous;  // (id, sorted index), then (id, prev of that copy)
  for (size_t i = 0; i < sorted.size(); ++i) {
    prev[i] = first_previous(sorted[i].id);
    member_previous.push_back({sorted[i].id, static_cast<int>(i)});
  }
  // Sorted, the last entry of an id's run is its last copy in sorted.
  std::sort(member_previous.begin(), member_previous.end());
  // Has to follow the sort, since the value is still an index into sorted up to here. Afterwards
  // values may be out of order within an id, which does not disturb prev_of: its search with
  // INT_MAX depends on the ids alone.
  for (IdValue& entry : member_previous) entry.value = prev[static_cast<size_t>(entry.value)];
  auto prev_of = [&](const rect& m) {
    const auto it = std::upper_bound(member_previous.begin(), member_previous.end(), IdValue{m.id, INT_MAX});
    return it != member_previous.begin() && (it - 1)->id == m.id ? (it - 1)->value : -1;
  };
  // The previous groups the current group's members came from, stamped with the group number.
  FrameList<int> stamp(previous.size(), -1);
  // Raising this number makes all earlier stamps stale at once, so nothing has to be cleared when
  // a new group starts.
  int group_number = 0;
  auto add_member = [&](roi_group& group, const rect& r) {
    geometry.AddToGroup(group, r);
    const int k = prev_of(r);
    if (k >= 0) stamp[static_cast<size_t>(k)] = group_number;
  };

  roi_group g;
  add_member(g, sorted[0]);
  for (size_t i = 1; i < sorted.size(); ++i) {
    const rect& s = sorted[i];
    const bool was_together = prev[i] >= 0 && stamp[static_cast<size_t>(prev[i])] == group_number;
    const int threshold = was_together ? thr2 : thr1;
    // Measured from the right edge of the whole group, not of the previous rect, because an
    // earlier wide rect may reach further. Overlap gives a negative gap.
    const int gap = SaturatingInt(s.x - Right(g.bbox));
    if (gap < threshold) {
      add_member(g, s);
    } else {
      out.push_back(std::move(g));
      // A moved-from group has no dependable content, so a fresh one is assigned before it is
      // filled again.
      g = roi_group();
      ++group_number;
      add_member(g, s);
    }
  }

  // The last group may touch the first across the seam. If out is empty there is just one group,
  // and it must not be merged with itself.
  if (geometry.is_360 && !out.empty()) {
    // Here two newcomers (both -1) count as having been together.
    FrameList<int> front_previous;
    for (const rect& a : out.front().rects) front_previous.push_back(prev_of(a));
    std::sort(front_previous.begin(), front_previous.end());
    bool was_together = false;
    for (const rect& b : g.rects)
      if (std::binary_search(front_previous.begin(), front_previous.end(), prev_of(b))) was_together = true;
    const int threshold = was_together ? thr2 : thr1;
    // With W 1000, a first group at x 20 and a last one ending at 970 are 50 apart.
    const int wrap = SaturatingInt(out.front().bbox.x) + W - SaturatingInt(Right(g.bbox));
    if (wrap < threshold) out.front().merge(g, W, true);
    else out.push_back(std::move(g));
  } else {
    out.push_back(std::move(g));
  }
  SortByBoxX(out);
}

// The same walk with a single threshold and no memory of the last frame. Here too out must be
// empty on entry.
void RegionGrouping::GroupRects(std::vector<roi_group>& out, const std::vector<rect>& rects) const {
  const PanoramaGeometry& geometry = geometry_;
  const FrameList<rect> sorted = ValidSortedByX(rects);
  if (sorted.empty()) return;
  const int W = geometry.src_w;
  const int thr1 = config_.group_threshold_first;
  roi_group g;
  geometry.AddToGroup(g, sorted[0]);
  for (size_t i = 1; i < sorted.size(); ++i) {
    if (SaturatingInt(sorted[i].x - Right(g.bbox)) < thr1) {
      geometry.AddToGroup(g, sorted[i]);
    } else {
      out.push_back(std::move(g));
      g = roi_group();
      geometry.AddToGroup(g, sorted[i]);
    }
  }
  if (geometry.is_360 && !out.empty() && SaturatingInt(out.front().bbox.x) + W - SaturatingInt(Right(g.bbox)) < thr1)
    out.front().merge(g, W, true);
  else
    out.push_back(std::move(g));
  SortByBoxX(out);
}

// Starts two groups and lets them swallow the others one by one, each time choosing the merge that
// gives the narrower result; on a tie B grows. Fewer than three groups are left as they are,
// unsorted.
void RegionGrouping::GreedyMergeIntoTwoGroup(std::vector<roi_group>& groups) const {
  const PanoramaGeometry& geometry = geometry_;
  if (groups.size() < 3) return;
  SortByBoxX(groups);
  const std::vector<roi_group>& g = groups;
  const int n = static_cast<int>(g.size());
  const int W = geometry.src_w;
  roi_group A, B;
  if (geometry.is_360) {
    // On the ring both groups start at the widest gap and grow away from it, A to the left from h
    // and B to the right from o. Take W 1000 and groups 100-150, 200-260, 600-650 and 700-760: the
    // gap after index 1 is 340 and wins its tie with the seam, so A starts at 200-260 and B at
    // 600-650. B takes 700-760 on a tie of 160, then A takes 100-150, since 160 is less than 550.
    const int h = GapsWidestFirst(g, true, W).front().index;
    const int o = h + 1 == n ? 0 : h + 1;
    A = g[h];
    B = g[o];
    int i = (o + 1) % n;
    int t = h == 0 ? n - 1 : h - 1;
    // A and B already hold two groups, so n - 2 steps use up the rest; t and i approach each other
    // and never take the same group twice.
    for (int step = 0; step < n - 2; ++step) {
      // t >= h and i <= o mean that the index has wrapped round the array, so the candidate lies
      // beyond the seam and one turn is added.
      const int wA = SaturatingInt(Right(A.bbox) + (t >= h ? static_cast<float>(W) : 0.0f) - g[t].bbox.x);
      const int wB = i > o ? SaturatingInt(Right(g[i].bbox)) - SaturatingInt(B.bbox.x)
                           : SaturatingInt(Right(g[i].bbox)) + SaturatingInt(static_cast<float>(W) - B.bbox.x);
      if (wA < wB) {
        A.merge(g[t], W, t >= h);
        t = t == 0 ? n - 1 : t - 1;
      } else {
        B.merge(g[i], W, i <= o);
        i = (i + 1) % n;
      }
    }
  } else {
    // A flat panorama has no seam, so the groups start at both ends and grow inwards until i and j
    // have passed each other.
    A = g[0];
    B = g[n - 1];
    int i = 1, j = n - 2;
    while (i <= j) {
      if (SaturatingInt(Right(g[i].bbox) - A.bbox.x) < SaturatingInt(Right(B.bbox) - g[j].bbox.x)) {
        A.merge(g[i], W, false);
        ++i;
      } else {
        B.merge(g[j], W, false);
        --j;
      }
    }
  }
  // g refers to groups, so it is finished with here; A and B hold copies.
  groups.clear();
  groups.push_back(std::move(A));
  groups.push_back(std::move(B));
}

// Cuts the row of groups at its widest gaps and merges whatever lies between two cuts, leaving at
// most count groups for a positive count. The merging goes strictly by gap width, with no regard
// to how wide a result becomes.
void RegionGrouping::MergeGroupByDistance(std::vector<roi_group>& groups, int count) const {
  const PanoramaGeometry& geometry = geometry_;
  if (groups.size() < 2) return;
  SortByBoxX(groups);
  const int W = geometry.src_w;
  const FrameList<group_distance> gaps = GapsWidestFirst(groups, geometry.is_360, W);
  // On a line one cut makes two groups, on a ring it takes two. For count 2 that is one cut on a
  // flat panorama and two on a ring. The clamp covers a count that is negative or larger than the
  // number of gaps.
  const int keep = std::max(0, std::min(geometry.is_360 ? count : count - 1, static_cast<int>(gaps.size())));
  FrameList<unsigned char> cut_after(groups.size(), 0);
  for (int k = 0; k < keep; ++k) cut_after[static_cast<size_t>(gaps[static_cast<size_t>(k)].index)] = true;

  size_t run_start = 0;
  for (size_t i = 1; i < groups.size(); ++i) {
    if (cut_after[i - 1]) {
      run_start = i;
      continue;
    }
    groups[run_start].merge(groups[i], W, false);
    // Merged groups are only emptied here, because erasing them at once would shift the indices
    // cut_after refers to.
    groups[i] = roi_group();
  }
  // The seam was not cut, so the last run goes on into the first. If run_start is 0 there is just
  // one run and nothing to join.
  if (geometry.is_360 && !cut_after.back() && run_start != 0) {
    auto first = std::find_if(groups.begin(), groups.end(), [](const roi_group& g) { return !g.empty(); });
    if (first != groups.end() && static_cast<size_t>(first - groups.begin()) != run_start) {
      groups[run_start].merge(*first, W, true);
      *first = roi_group();
    }
  }
  std::erase_if(groups, [](const roi_group& g) { return g.empty(); });
}

// Puts all rects into one group that leaves out a single gap of the ring. The gap is normally the
// widest, but the one used last time is preferred while it is nearly as wide, so the box does not
// jump between similar gaps. The chosen cut is stored for the next call. The caller's rects end up
// sorted by x, and with fewer than two valid rects the stored cut does not change.
roi_group RegionGrouping::MergeIntoOneGroup360(std::vector<rect>& rects) {
  InPlaceStableSort(rects.begin(), rects.end(), [](const rect& a, const rect& b) { return a.x < b.x; });
  const FrameList<rect> sorted = ValidSortedByX(rects);
  roi_group g;
  if (sorted.size() <= 1) {
    if (!sorted.empty()) g.add_rect(sorted[0]);
    return g;
  }
  const int W = geometry_.src_w;
  // The middle of the last cut, whose ends are both included: 300 to 399 gives 350.
  const int centre = W > 0 ? (seam_cut_left_ + (seam_cut_right_ - seam_cut_left_ + 1) / 2) % W : 0;
  const bool has_cut = seam_cut_right_ >= seam_cut_left_;

  int max_gap = INT_MIN, max_index = -1;
  int best_gap = 0, best_index = -1, best_distance = INT_MAX;
  // Offers the gap after run k, reaching from gap_left to gap_last. It is recorded if it is the
  // widest so far, and separately if it overlaps the last cut with its middle nearest to the old
  // one.
  auto consider = [&](int gap, int gap_left, int gap_last, int k) {
    if (gap > max_gap) {
      max_gap = gap;
      max_index = k;
    }
    if (has_cut && gap_left <= seam_cut_right_ && seam_cut_left_ <= gap_last) {
      const int d = std::abs(centre - (gap_left + gap / 2));
      if (d < best_distance) {
        best_gap = gap;
        best_index = k;
        best_distance = d;
      }
    }
  };

  std::vector<roi_group>& runs = merge_runs_;
  runs.clear();
  g.add_rect(sorted[0]);
  for (size_t i = 1; i < sorted.size(); ++i) {
    const rect& s = sorted[i];
    const int gap = SaturatingInt(s.x - Right(g.bbox));
    if (gap <= 0) {
      g.add_rect(s);
      continue;
    }
    // Must come before the push, while runs.size() is still the index of the run to the left of
    // the gap.
    consider(gap, SaturatingInt(Right(g.bbox)), SaturatingInt(s.x) - 1, static_cast<int>(runs.size()));
    runs.push_back(std::move(g));
    g = roi_group();
    g.add_rect(s);
  }
  if (runs.empty()) return g;

  const int wrap = SaturatingInt(static_cast<float>(W) + runs.front().bbox.x - Right(g.bbox));
  if (wrap <= 0) {
    // The last run reaches the first across the seam, so there is no gap to offer there.
    runs.front().merge(g, W, true);
  } else {
    consider(wrap, SaturatingInt(Right(g.bbox)), SaturatingInt(static_cast<float>(W) + runs.front().bbox.x - 1.0f),
             static_cast<int>(runs.size()));
    runs.push_back(std::move(g));
  }
  if (runs.size() == 1) return runs.front();

  // The old gap stays unless the widest beats it by a fifth or by seam_join_distance, whichever is
  // more. With a distance of 30, an old gap of 200 is kept up to a widest gap of 239, and one of
  // 100 up to 129.
  const bool keep = best_index != -1 &&
                    max_gap < best_gap + std::max(static_cast<int>(0.2f * static_cast<float>(best_gap)),
                                                  config_.seam_join_distance);
  const int cut = keep ? best_index : max_index;
  const int cut_width = keep ? best_gap : max_gap;
  const float edge = Right(runs[static_cast<size_t>(cut)].bbox);
  seam_cut_left_ = SaturatingInt(edge);
  seam_cut_right_ = SaturatingInt(edge + static_cast<float>(cut_width) - 1.0f);
  // A run merged across the seam can end beyond W; the stored cut is moved back by one turn to
  // compare with the gaps of the next call.
  if (seam_cut_left_ > W) {
    seam_cut_left_ -= W;
    seam_cut_right_ -= W;
  }

  roi_group left, right;
  // The group begins behind the cut and runs over the seam up to the cut. With W 1000, runs
  // 100-200, 400-500 and 800-900 have their widest gap after 500, so it covers 800 round to 500.
  // If the seam gap itself is cut, all runs go to left and right starts out empty.
  for (size_t k = 0; k < runs.size(); ++k) (static_cast<int>(k) <= cut ? left : right).merge(runs[k], W, false);
  right.merge(left, W, true);
  return right;
}

// A highlighted speaker with a name line wins at once, in member order. Otherwise members are
// considered by area, largest first. On false, tag_id and type keep the caller's values.
bool RegionGrouping::GetNameTagIdAndTypeOfGroup(const roi_group& g, int& tag_id, Ketrel_IconType& type) const {
  if (name_lines_.empty()) return false;
  const size_t n = g.rects.size();
  struct MemberArea {
    size_t index;
    int area;
  };
  FrameList<MemberArea> areas;
  FrameList<int> dist(n, 0);
  const float centre = g.bbox.x + g.bbox.width * 0.5f;
  for (size_t e = 0; e < n; ++e) {
    const rect& m = g.rects[e];
    areas.push_back({e, SaturatingInt(m.width * m.height)});
    dist[e] = SaturatingInt(std::abs(centre - (m.x + m.width * 0.5f)));
    if (speakers_.IsHighlightedSpeaker(m.id) && name_lines_.count(m.id)) {
      tag_id = m.id;
      type = kIconTypeSpeaking;
      return true;
    }
  }
  InPlaceStableSort(areas.begin(), areas.end(), [](const MemberArea& a, const MemberArea& b) { return a.area > b.area; });
  int taken = -1;
  for (size_t k = 0; k < areas.size(); ++k) {
    const size_t e = areas[k].index;
    // A member without a name line cannot supply the tag, however large it is.
    if (!name_lines_.count(g.rects[e].id)) continue;
    if (taken < 0) {
      taken = static_cast<int>(e);
      continue;
    }
    if (areas[k].area != areas[k - 1].area) break;
    if (dist[e] < dist[static_cast<size_t>(taken)]) taken = static_cast<int>(e);
  }
  if (taken < 0) return false;
  tag_id = g.rects[static_cast<size_t>(taken)].id;
  const bool tracked =
      std::any_of(tracked_rects_.begin(), tracked_rects_.end(), [&](const rect& r) { return r.id == tag_id; });
  type = tracked ? kIconTypeTracked : kIconTypeNormal;
  return true;
}
