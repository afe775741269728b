/*
 * Keeps the list of detected and manual regions and merges new detections, tracker results and
 * user input into it. User requests are mostly just posted; ValidateTrackedRectLocked carries them
 * out, called from ValidateTrackedRect and the tracked-region queries. Regions and pins are
 * guarded by m_rects_mutex, ignore areas by m_ignore_mutex and the dragged rectangle by
 * m_transform_mutex. Where several are held they are taken in that order, and a change in the
 * order could deadlock. Methods ending in Locked expect the caller to hold the region lock
 * already.
 */
#include "RectManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "RectGeometry.h"

using rect_geometry::validateRectSize;

namespace {

// C remainder (keeps the sign of a); a is unchanged while no source size is known. Sums of
// display positions are formed in 64 bits so that no input overflows.
int ClampToInt(int64_t a) { return static_cast<int>(std::clamp<int64_t>(a, INT32_MIN, INT32_MAX)); }
int Mod(int64_t a, int b) { return b > 0 ? static_cast<int>(a % b) : ClampToInt(a); }

float Centre(float origin, float side) { return origin + side * 0.5f; }

}  // namespace

RectManager::RectManager(RegionIdCounter& ids) : m_ids(ids) {}

RectManager::~RectManager() = default;

bool RectManager::SetVideoInfo(int width, int height, bool is_360) {
  // A bad size is refused and the former one stays. Regions already in the list are not refitted
  // to a new size.
  if (width <= 0 || height <= 0) return false;
  std::lock_guard lock(m_rects_mutex);
  m_video_width = width;
  m_video_height = height;
  m_is_360 = is_360;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Detection merge

rect RectManager::Enlarged(const rect& detection) const {
  // The copy keeps the detection's id. Filtering, matching and display all go through this method,
  // so they judge a detection by the same geometry.
  rect e = detection;
  validateRectSize(e, m_video_width, m_video_height, m_min_side_length.load(), m_face_enlarge_ratio.load(), m_is_360);
  return e;
}

void RectManager::FilterDetections(const std::vector<rect>& detections) {
  int max_side = m_max_detect_side_length.load();
  // An odd limit moves up to the next even number, 301 to 302, and a side equal to the limit is
  // already refused.
  if (max_side % 2 != 0 && max_side < INT32_MAX) ++max_side;
  std::lock_guard ignore_lock(m_ignore_mutex);
  m_accepted.clear();
  for (const rect& d : detections) {
    const rect e = Enlarged(d);
    if (e.height >= static_cast<float>(max_side) || e.width >= static_cast<float>(max_side)) continue;
    const bool ignored = std::any_of(m_ignore_areas.begin(), m_ignore_areas.end(),
                                     [&](const rect& area) { return rect_geometry::CentreLiesIn(e, area); });
    if (ignored) continue;
    // The raw detection is kept, not e: the later steps enlarge it themselves, and storing e would
    // enlarge it twice.
    m_accepted.push_back(d);
  }
}

RectManager::Match RectManager::BestMatch(const rect& detection) {
  const rect e = Enlarged(detection);
  const bool crosses_seam = m_is_360 && e.x + e.width > static_cast<float>(m_video_width);
  float best = 0.0f;
  int best_id = -1;
  for (const Extended_Rect& region : m_rects) {
    // A region that already took a detection in this merge is passed over, so two detections never
    // refresh the same region.
    if (std::find(m_matched.begin(), m_matched.end(), region.id()) != m_matched.end()) continue;
    float q = rect_geometry::GetRectOverlapRatio(region.display_rect, e);
    // Strictly greater, so an overlap of 0 never names a region and the earlier region wins a tie.
    if (q > best) {
      best = q;
      best_id = region.id();
    }
    // A detection across the seam also covers the left end of the picture. With a width of 3840, a
    // region at x 10 is tried again at 3850, where it can overlap a detection from 3800 to 3900.
    if (crosses_seam) {
      rect moved = region.display_rect;
      moved.x += static_cast<float>(m_video_width);
      q = rect_geometry::GetRectOverlapRatio(moved, e);
      if (q > best) {
        best = q;
        best_id = region.id();
      }
    }
  }
  Match match;
  match.matched = best >= m_overlap_threshold.load();
  // The pointer leads into m_rects and is valid only until a region is added or removed. With a
  // threshold of 0, a detection that overlaps nothing is still matched, with best_id -1.
  if (match.matched) match.region = RegionById(best_id);
  return match;
}

void RectManager::AddDetectedRegion(const rect& detection) {
  Extended_Rect region;
  region.display_rect = Enlarged(detection);
  // The new region takes over the detection's id, so the map entry below leads from that id to
  // itself.
  region.display_rect.id = detection.id;
  region.track_rect = detection;
  region.age = 0;
  region.source = Extended_Rect::kDetected;
  region.is_tracked = m_auto_detect_tracking.load();
  m_rects.push_back(region);
  MapDetection(detection.id, detection.id);
}

void RectManager::MapDetection(int detect_id, int region_id) {
  // Each detection id has one entry at most; a repeated id overwrites its old target instead of
  // adding a second one.
  for (auto& [from, to] : m_detect_to_rect_id) {
    if (from == detect_id) {
      to = region_id;
      return;
    }
  }
  m_detect_to_rect_id.emplace_back(detect_id, region_id);
}

void RectManager::RefreshDetectedRegion(Extended_Rect& region, const rect& detection) const {
  // Read before the rectangles are overwritten: the detection brings its own id, and the region
  // must keep the one that pins and callers know.
  const int id = region.id();
  region.track_rect = detection;
  region.track_rect.id = id;
  region.display_rect = Enlarged(detection);
  region.display_rect.id = id;
  region.age = 0;
}

void RectManager::RemoveAgedDetectedRegions(int limit) {
  std::erase_if(m_rects, [&](const Extended_Rect& region) {
    // Manual regions never age out. With a limit of 3, a detected region goes at the third merge
    // in a row that misses it, together with its pins.
    if (!region.is_detected() || region.age < limit) return false;
    m_pins.Erase(region.id());
    return true;
  });
}

void RectManager::RemoveRegionsWithId(int id) {
  std::erase_if(m_rects, [id](const Extended_Rect& region) { return region.id() == id; });
  // Runs even when no region had the id, so a leftover pin is cleared as well.
  m_pins.Erase(id);
}

// Returns the first region with this id, or null. The pointer must not be kept across a change to
// the size of m_rects.
Extended_Rect* RectManager::RegionById(int id) {
  for (Extended_Rect& region : m_rects)
    if (region.id() == id) return &region;
  return nullptr;
}

void RectManager::SetDetectedRects(std::vector<rect> detections) {
  std::lock_guard lock(m_rects_mutex);
  // The map describes the latest merge only; GetAdjustIdWithOrigDetectId finds nothing for ids of
  // earlier ones.
  m_detect_to_rect_id.clear();
  FilterDetections(detections);
  // Read and reset in one step, so one request clears the old detections exactly once.
  const bool clear_prev = m_clear_prev_detect.exchange(false);

  if (m_rects.empty() || clear_prev) {
    // Manual regions survive the clearing. The new detections are then added without being matched
    // against them.
    if (clear_prev) std::erase_if(m_rects, [](const Extended_Rect& region) { return region.is_detected(); });
    for (const rect& d : m_accepted) AddDetectedRegion(d);
    return;
  }

  // All detected regions age first, and a match sets the age back to 0; what remains above 0 was
  // not seen this time.
  for (Extended_Rect& region : m_rects)
    if (region.is_detected()) ++region.age;

  m_matched.clear();
  m_set_aside.clear();
  for (const rect& d : m_accepted) {
    const Match match = BestMatch(d);
    if (!match.matched) {
      // Adding it now could move m_rects under match.region and would let later detections of this
      // merge match the new region.
      m_set_aside.push_back(d);
      continue;
    }
    if (match.region == nullptr) continue;  // the best "match" named no region: dropped
    if (match.region->is_detected()) RefreshDetectedRegion(*match.region, d);
    // Recorded for manual regions too: they absorb a detection without moving, so no second region
    // appears on top of them.
    m_matched.push_back(match.region->id());
    MapDetection(d.id, match.region->id());
  }

  // Aged regions go before the new ones are added.
  RemoveAgedDetectedRegions(m_dirty_threshold.load());
  for (const rect& d : m_set_aside) AddDetectedRegion(d);
}

// Refreshes existing regions but never adds one: detections without a match are dropped. Only
// tracked detected regions age and move here.
void RectManager::SetDetectedRects_replace_tracking(std::vector<rect> detections) {
  std::lock_guard lock(m_rects_mutex);
  m_detect_to_rect_id.clear();
  FilterDetections(detections);
  if (m_rects.empty()) return;

  for (Extended_Rect& region : m_rects)
    if (region.is_detected() && region.is_tracked) ++region.age;

  m_matched.clear();
  for (const rect& d : m_accepted) {
    const Match match = BestMatch(d);
    if (!match.matched || match.region == nullptr) continue;
    if (match.region->is_detected() && match.region->is_tracked) RefreshDetectedRegion(*match.region, d);
    m_matched.push_back(match.region->id());
    MapDetection(d.id, match.region->id());
  }

  // The age is tested on all detected regions, so an untracked one that aged in SetDetectedRects
  // can be removed here as well.
  RemoveAgedDetectedRegions(kReplaceTrackingDirtyAge);
}

void RectManager::SetTrackedRects(std::vector<rect> tracked) {
  std::lock_guard lock(m_rects_mutex);
  for (const rect& t : tracked) {
    Extended_Rect* region = RegionById(t.id);
    // The region may have been removed while the tracker was working; its result is then ignored.
    if (region == nullptr) continue;
    const rect& shown = region->display_rect;
    const double dx = SaturatingInt(std::fabs(Centre(t.x, t.width) - Centre(shown.x, shown.width)));
    const double dy = SaturatingInt(std::fabs(Centre(t.y, t.height) - Centre(shown.y, shown.height)));
    // Distance between the two centres: offsets of 3 and 4 pixels give 5. Small movements update
    // only track_rect, so the displayed region does not jitter with the tracker.
    const double dist = std::sqrt(dx * dx + dy * dy);
    region->track_rect = t;
    if (dist > kTrackDeadBand || region->display_rect.id < 0) {
      region->display_rect = t;
      // Ratio 0 for manual regions applies the minimum side alone, so a region the user drew is
      // not enlarged like a face.
      validateRectSize(region->display_rect, m_video_width, m_video_height, m_min_side_length.load(),
                       region->is_detected() ? m_face_enlarge_ratio.load() : 0.0f, m_is_360);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Queries

bool RectManager::HasRectTracked() {
  std::lock_guard lock(m_rects_mutex);
  return std::any_of(m_rects.begin(), m_rects.end(), [](const Extended_Rect& r) { return r.is_tracked; });
}

bool RectManager::HasDetectRectTracked() {
  std::lock_guard lock(m_rects_mutex);
  return std::any_of(m_rects.begin(), m_rects.end(),
                     [](const Extended_Rect& r) { return r.is_tracked && r.is_detected(); });
}

std::vector<rect> RectManager::GetUntrackedRects() {
  std::vector<rect> out;
  GetUntrackedRects(out);
  return out;
}

void RectManager::GetUntrackedRects(std::vector<rect>& out) {
  out.clear();
  // Pending requests are not carried out here, unlike in the tracked queries below.
  std::lock_guard lock(m_rects_mutex);
  for (const Extended_Rect& r : m_rects)
    if (!r.is_tracked) out.push_back(r.display_rect);
}

std::vector<rect> RectManager::GetTrackedDisplayRects() {
  std::vector<rect> out;
  GetTrackedDisplayRects(out);
  return out;
}

void RectManager::GetTrackedDisplayRects(std::vector<rect>& out) {
  out.clear();
  std::lock_guard lock(m_rects_mutex);
  // Applies waiting requests and the current drag first, so the answer reflects them. The Locked
  // form is needed because the region lock is already held.
  ValidateTrackedRectLocked();
  for (const Extended_Rect& r : m_rects)
    if (r.is_tracked) out.push_back(r.display_rect);
}

std::vector<rect> RectManager::GetTrackedDetectRects() {
  std::lock_guard lock(m_rects_mutex);
  ValidateTrackedRectLocked();
  std::vector<rect> out;
  for (const Extended_Rect& r : m_rects)
    if (r.is_tracked && r.is_detected()) out.push_back(r.track_rect);
  return out;
}

std::vector<rect> RectManager::GetTrackedManualRects() {
  std::lock_guard lock(m_rects_mutex);
  ValidateTrackedRectLocked();
  std::vector<rect> out;
  for (const Extended_Rect& r : m_rects)
    if (r.is_tracked && !r.is_detected()) out.push_back(r.track_rect);
  return out;
}

std::vector<rect> RectManager::GetAdjustDetectedRects() {
  std::lock_guard lock(m_rects_mutex);
  ValidateTrackedRectLocked();
  std::vector<rect> out;
  // Age 0 means refreshed or added by the latest merge, or dragged since. The rectangles carry
  // region ids, which can differ from the detection ids.
  for (const Extended_Rect& r : m_rects)
    if (r.is_detected() && r.age == 0) out.push_back(r.track_rect);
  return out;
}

int RectManager::GetAdjustIdWithOrigDetectId(int detect_id, int& person_id) {
  std::lock_guard lock(m_rects_mutex);
  auto found = std::find_if(m_detect_to_rect_id.begin(), m_detect_to_rect_id.end(),
                            [detect_id](const std::pair<int, int>& entry) { return entry.first == detect_id; });
  // Returns 0 for an unknown detection and leaves person_id as the caller set it. If the region
  // has gone since the merge, its id is still returned but person_id stays untouched.
  if (found == m_detect_to_rect_id.end()) return 0;
  if (const Extended_Rect* region = RegionById(found->second)) person_id = region->person_info.person_id;
  return found->second;
}

std::vector<Extended_Rect> RectManager::GetRegions() {
  std::lock_guard lock(m_rects_mutex);
  return m_rects;
}

// ---------------------------------------------------------------------------------------------
// Requests

void RectManager::RemoveRect(bool /*flag*/, int id) { m_remove.Post(id); }

// Only noted here. The switch happens when ValidateTrackedRectLocked next runs outside ignore-area
// editing.
void RectManager::ChangeRectTracked(bool /*flag*/, int id) { m_change_tracked.Post(id); }

void RectManager::EnableAutoDetectTracking() {
  // Two parts: the request switches the regions that exist already, and the lasting flag decides
  // for those AddDetectedRegion creates later.
  m_req_track_all_detect.store(true);
  m_auto_detect_tracking.store(true);
}

void RectManager::DisableAutoDetectTracking() {
  m_req_untrack_all_detect.store(true);
  m_auto_detect_tracking.store(false);
}

bool RectManager::ValidateTrackedRect() {
  std::lock_guard lock(m_rects_mutex);
  return ValidateTrackedRectLocked();
}

bool RectManager::ValidateTrackedRectLocked() {
  // Requests marked "waits" stay pending while ignore areas are edited.
  const bool editing = m_ignore_area_editing.load();
  // Reports tracking changes and a clearing of the lists. Removals, pins and drags do not set it.
  bool changed = false;

  // Not held back by editing; the id then names an ignore area instead of a region. The inner lock
  // ends with its block, before ApplyTransformLocked takes the same mutex.
  if (std::optional<int> id = m_remove.Take()) {
    if (editing) {
      std::lock_guard ignore_lock(m_ignore_mutex);
      auto same = [&](const rect& area) { return area.id == *id; };
      std::erase_if(m_ignore_areas, same);
      std::erase_if(m_editing_ignore_areas, same);
    } else {
      RemoveRegionsWithId(*id);
    }
  }

  if (!editing) {
    if (std::optional<int> id = m_change_tracked.Take()) {
      if (Extended_Rect* region = RegionById(*id)) {
        region->is_tracked = !region->is_tracked;
        changed = true;
      } else {
        // The region can vanish between the request and this point, for example through the
        // removal just above; the request is then used up with a message.
        std::printf("_change_rect_actually id %d not found.\n", *id);
        std::fflush(stdout);
      }
    }
  }

  // During editing this empties only the ignore areas, and regions and pins stay.
  if (m_req_clear_all.exchange(false)) {
    if (editing) {
      std::lock_guard ignore_lock(m_ignore_mutex);
      m_ignore_areas.clear();
      m_editing_ignore_areas.clear();
    } else {
      m_rects.clear();
      m_pins.Reset();
    }
    changed = true;
  }

  if (!editing) {
    // Worked out after removals and clearing, so a request for detected regions counts as a change
    // only if some are left.
    const bool has_detected =
        std::any_of(m_rects.begin(), m_rects.end(), [](const Extended_Rect& r) { return r.is_detected(); });
    if (m_req_track_all.exchange(false)) {
      for (Extended_Rect& r : m_rects) r.is_tracked = true;
      changed = true;
    }
    // Runs after the matching track request, so regions end up untracked when both are waiting.
    if (m_req_untrack_all.exchange(false)) {
      for (Extended_Rect& r : m_rects) r.is_tracked = false;
      changed = true;
    }
    if (m_req_track_all_detect.exchange(false)) {
      for (Extended_Rect& r : m_rects)
        if (r.is_detected()) r.is_tracked = true;
      changed = changed || has_detected;
    }
    if (m_req_untrack_all_detect.exchange(false)) {
      for (Extended_Rect& r : m_rects)
        if (r.is_detected()) r.is_tracked = false;
      changed = changed || has_detected;
    }
    // The pin goes to the mode shown now, which may differ from the one shown when the request was
    // posted.
    if (std::optional<int> id = m_pin.Take()) m_pins.Toggle(m_display_mode.load(), *id);
  }

  // False keeps the drag going: the region follows the current drag rectangle, and the next call
  // writes it again.
  ApplyTransformLocked(false);
  return changed;
}

// ---------------------------------------------------------------------------------------------
// Pins

bool RectManager::IsRectPinned(int id) {
  std::lock_guard lock(m_rects_mutex);
  return m_pins.IsPinned(m_display_mode.load(), id);
}

std::vector<int> RectManager::GetPinnedIds() {
  std::vector<int> out;
  GetPinnedIds(out);
  return out;
}

void RectManager::GetPinnedIds(std::vector<int>& out) {
  std::lock_guard lock(m_rects_mutex);
  // The list of the current display mode only, with its -1 entries for empty pins.
  m_pins.PinnedIds(m_display_mode.load(), out);
}

void RectManager::SetMaxGridCount(int count) {
  std::lock_guard lock(m_rects_mutex);
  m_pins.SetMaxGridCount(count);
}

// ---------------------------------------------------------------------------------------------
// Coordinates

float RectManager::DisplayRectXToSource(float x, float width) const {
  const int W = m_video_width;
  const int offset = m_base_position_offset.load();
  const bool mirror = m_mirror.load();
  // With W 3840, offset 100, x 200 and width 50, the plain result is 300. Mirrored, k is 3740, the
  // remainder of 3940 is 100, and 3840 - 100 - 50 gives 3690.
  const int64_t k = mirror ? int64_t{W} - offset : offset;
  float source = static_cast<float>(Mod(SaturatingInt(static_cast<double>(k) + x), W));
  // The width is subtracted because mirroring turns the right edge into the left one. Near the
  // seam the result can be negative; AddManualRect passes it through validateRectSize, which
  // brings it back into range.
  if (mirror) source = static_cast<float>(W) - source - width;
  return source;
}

float RectManager::DisplayPointXToSource(int x) const {
  const int W = m_video_width;
  // A point has no width to subtract: with W 3840 and offset 100, x 200 gives 300, or 3740 when
  // mirrored.
  const int64_t shown = m_mirror.load() ? int64_t{W} - x : x;
  return static_cast<float>(Mod(shown + m_base_position_offset.load(), W));
}

int RectManager::WrapDraggedX(int64_t v, float width) const {
  const int W = m_video_width;
  // With W 3840, a value of 3900 wraps to 60 in a 360-degree source; in a flat one with width 100
  // it stops at 3740. This test comes first, since a width above W makes the result negative and
  // the next line then sets it to 0.
  if (v >= W) v = m_is_360 ? Mod(v, W) : SaturatingInt(static_cast<double>(W) - width);
  if (v < 0) v = m_is_360 ? v + W : 0;
  return ClampToInt(v);
}

int RectManager::DraggedXToSource(int x, int width) const {
  const int W = m_video_width;
  const int offset = m_base_position_offset.load();
  // Mirrored, with W 3840, offset 100, x 200 and width 50, this is 100 - 250 + 3840 = 3690, the
  // same place DisplayRectXToSource finds.
  const int64_t v = m_mirror.load() ? int64_t{offset} - (int64_t{width} + x) + W : int64_t{offset} + x;
  return WrapDraggedX(v, static_cast<float>(width));
}

int RectManager::DraggedXToDisplay(float x, float width) const {
  const int W = m_video_width;
  // Undoes DraggedXToSource: 3690 - 100 is 3590, and mirrored 3840 - 3590 - 50 gives 200 again.
  int64_t v = SaturatingInt(static_cast<double>(x) - m_base_position_offset.load());
  if (m_mirror.load()) v = SaturatingInt(static_cast<double>(W - v) - width);
  return WrapDraggedX(v, width);
}

void RectManager::SetBasePositionOffset(int offset) {
  std::lock_guard lock(m_rects_mutex);  // the source size is set under it
  // A flat source has no seam to shift, so the offset is left as it was. The width check also
  // protects the remainder below from dividing by zero.
  if (!m_is_360 || m_video_width <= 0) return;
  int wrapped = offset % m_video_width;
  // The C++ remainder keeps the sign, so -40 with a width of 3840 is moved to 3800.
  if (wrapped < 0) wrapped += m_video_width;
  m_base_position_offset.store(wrapped);
}

// ---------------------------------------------------------------------------------------------
// Rubber band, manual regions and hit test

void RectManager::SetTempRect(rect display) {
  std::lock_guard lock(m_rects_mutex);
  // Stored in source coordinates, so a reader gets the same system as for the regions.
  display.x = DisplayRectXToSource(display.x, display.width);
  m_temp_rect = display;
  m_has_temp_rect.store(true);
}

bool RectManager::GetTempRect(rect& out) {
  std::lock_guard lock(m_rects_mutex);
  // Written in either case; only the return value tells whether a rubber band is being shown.
  out = m_temp_rect;
  return m_has_temp_rect.load();
}

// The caller holds both the region and the ignore lock. Pins count as well: a new region given a
// still pinned id would appear pinned at once.
bool RectManager::IsIdInUseLocked(int id) const {
  auto holds = [id](const rect& r) { return r.id == id; };
  return std::any_of(m_rects.begin(), m_rects.end(),
                     [id](const Extended_Rect& r) { return r.id() == id || r.display_rect.id == id; }) ||
         std::any_of(m_ignore_areas.begin(), m_ignore_areas.end(), holds) ||
         std::any_of(m_editing_ignore_areas.begin(), m_editing_ignore_areas.end(), holds) || m_pins.HoldsId(id);
}

bool RectManager::IsIdInUse(int id) {
  std::lock_guard lock(m_rects_mutex);
  std::lock_guard ignore_lock(m_ignore_mutex);
  return IsIdInUseLocked(id);
}

bool RectManager::AddManualRect(rect display) {
  std::lock_guard lock(m_rects_mutex);
  // The limit counts regions only, yet it also stops a new ignore area. Each way out of this
  // method drops the rubber band.
  if (m_rects.size() >= static_cast<size_t>(kMaxRects)) {
    m_has_temp_rect.store(false);
    return false;
  }
  std::lock_guard ignore_lock(m_ignore_mutex);
  rect r = display;
  r.x = DisplayRectXToSource(r.x, r.width);
  // The counter calls back while both locks are held, hence the Locked check; IsIdInUse would lock
  // the same mutexes again.
  const int id = m_ids.Next([this](int candidate) { return IsIdInUseLocked(candidate); });
  if (id == -1) {
    m_has_temp_rect.store(false);
    return false;
  }
  r.id = id;
  if (m_ignore_area_editing.load()) {
    validateRectSize(r, m_video_width, m_video_height, kIgnoreAreaMinSide, 0.0f, m_is_360);
    // Waits in the editing list and filters no detections until EndIgnoreAreaEditing commits it.
    m_editing_ignore_areas.push_back(r);
  } else {
    validateRectSize(r, m_video_width, m_video_height, m_min_side_length.load(), 0.0f, m_is_360);
    Extended_Rect region;
    region.display_rect = r;
    // Both rectangles start equal, so the tracker begins from exactly what the user sees.
    region.track_rect = r;
    region.source = Extended_Rect::kManual;
    m_rects.push_back(region);
  }
  m_has_temp_rect.store(false);
  m_temp_rect.x = m_temp_rect.y = m_temp_rect.width = m_temp_rect.height = 0.0f;
  m_latest_manual_id = id;
  m_new_manual_rect = true;
  return true;
}

void RectManager::GetLatestManulRectId(bool& has_new, int& id) {
  std::lock_guard lock(m_rects_mutex);
  has_new = m_new_manual_rect;
  id = m_latest_manual_id;
  // Read once: a second call reports nothing new and id -1 until another region is drawn.
  m_new_manual_rect = false;
  m_latest_manual_id = -1;
}

bool RectManager::FindRect(int x, int y, bool& is_track, bool& is_detect, int& id) {
  std::lock_guard lock(m_rects_mutex);
  const float px = DisplayPointXToSource(x);
  const float py = static_cast<float>(y);
  const int W = m_video_width;
  // While ignore areas are edited, only they can be hit; a region under the pointer is not
  // reported. On a miss the output arguments stay unchanged.
  if (m_ignore_area_editing.load()) {
    std::lock_guard ignore_lock(m_ignore_mutex);
    for (const std::vector<rect>* areas : {&m_ignore_areas, &m_editing_ignore_areas}) {
      for (const rect& area : *areas) {
        if (rect_geometry::ContainsPoint(area, px, py, W)) {
          id = area.id;
          is_track = false;
          is_detect = false;
          return true;
        }
      }
    }
    return false;
  }
  // Searched from the end, so the region added last wins where several overlap.
  for (auto region = m_rects.rbegin(); region != m_rects.rend(); ++region) {
    if (rect_geometry::ContainsPoint(region->display_rect, px, py, W)) {
      id = region->id();
      is_track = region->is_tracked;
      is_detect = region->is_detected();
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Dragging and resizing

bool RectManager::StartTransformRect(int id) {
  std::lock_guard lock(m_rects_mutex);
  std::lock_guard ignore_lock(m_ignore_mutex);
  std::lock_guard transform_lock(m_transform_mutex);
  // One drag at a time; a second start is refused until EndTransformRect.
  if (m_transforming) return false;
  const rect* found = nullptr;
  if (m_ignore_area_editing.load()) {
    for (const std::vector<rect>* areas : {&m_ignore_areas, &m_editing_ignore_areas}) {
      auto it = std::find_if(areas->begin(), areas->end(), [id](const rect& a) { return a.id == id; });
      if (it != areas->end()) {
        found = &*it;
        break;
      }
    }
  } else if (const Extended_Rect* region = RegionById(id)) {
    found = &region->display_rect;
  }
  if (found == nullptr) return false;
  // The drag works on a copy under its own lock, so SetTransformingRect need not touch the region
  // list. ApplyTransformLocked copies the result back by id.
  m_transform_rect = *found;
  m_transform_rect.id = id;
  m_transforming = true;
  return true;
}

void RectManager::SetTransformingRect(int x, int y, int width, int height) {
  std::lock_guard transform_lock(m_transform_mutex);
  m_transform_rect.width = static_cast<float>(width);
  m_transform_rect.height = static_cast<float>(height);
  // Only x needs converting, because the base offset and mirroring act horizontally. The id set by
  // StartTransformRect stays in place.
  m_transform_rect.x = static_cast<float>(DraggedXToSource(x, width));
  m_transform_rect.y = static_cast<float>(y);
  const int min_side = m_ignore_area_editing.load() ? kIgnoreAreaMinSide : m_min_side_length.load();
  // Enforces size and borders at each step, so GetTransformingRect may return other values than
  // were set.
  validateRectSize(m_transform_rect, m_video_width, m_video_height, min_side, 0.0f, m_is_360);
}

void RectManager::GetTransformingRect(int& x, int& y, int& width, int& height) {
  std::lock_guard transform_lock(m_transform_mutex);
  x = DraggedXToDisplay(m_transform_rect.x, m_transform_rect.width);
  y = SaturatingInt(m_transform_rect.y);
  width = SaturatingInt(m_transform_rect.width);
  height = SaturatingInt(m_transform_rect.height);
}

void RectManager::EndTransformRect() {
  std::lock_guard lock(m_rects_mutex);
  // Writes the last position back before the drag is marked as ended; in the other order it would
  // be lost.
  ApplyTransformLocked(true);
}

bool RectManager::GetTransformRectId(int& id) {
  std::lock_guard transform_lock(m_transform_mutex);
  // Without a drag the id argument keeps the caller's value.
  if (m_transforming) id = m_transform_rect.id;
  return m_transforming;
}

void RectManager::ApplyTransformLocked(bool end_transform) {
  std::lock_guard ignore_lock(m_ignore_mutex);
  std::lock_guard transform_lock(m_transform_mutex);
  if (m_transforming) {
    if (m_ignore_area_editing.load()) {
      // The id lives in one of the two lists, and the call for the other finds nothing and changes
      // nothing.
      _update_transformed_rect_by_id(m_ignore_areas, m_transform_rect);
      _update_transformed_rect_by_id(m_editing_ignore_areas, m_transform_rect);
    } else {
      _update_transformed_ext_rect_by_id(m_rects, m_transform_rect);
    }
  }
  if (end_transform) m_transforming = false;
}

bool RectManager::_update_transformed_ext_rect_by_id(std::vector<Extended_Rect>& list, const rect& geometry) {
  for (Extended_Rect& region : list) {
    if (region.id() != geometry.id) continue;
    region.display_rect.x = geometry.x;
    region.display_rect.y = geometry.y;
    region.display_rect.width = geometry.width;
    region.display_rect.height = geometry.height;
    // A manual region is tracked from where the user put it. A detected one keeps its track_rect,
    // so only its display moves.
    if (!region.is_detected()) {
      region.track_rect = region.display_rect;
      region.track_rect.id = region.id();
    }
    // Counts as freshly seen, so a detected region does not age out while the user is dragging it.
    region.age = 0;
    return true;
  }
  return false;
}

bool RectManager::_update_transformed_rect_by_id(std::vector<rect>& list, const rect& geometry) {
  for (rect& area : list) {
    if (area.id != geometry.id) continue;
    area.x = geometry.x;
    area.y = geometry.y;
    area.width = geometry.width;
    area.height = geometry.height;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Ignore areas

void RectManager::EndIgnoreAreaEditing(bool commit) {
  std::lock_guard ignore_lock(m_ignore_mutex);
  // Without commit only the newly drawn areas are discarded. Drags and removals have already
  // changed m_ignore_areas and are not undone.
  if (commit)
    m_ignore_areas.insert(m_ignore_areas.end(), m_editing_ignore_areas.begin(), m_editing_ignore_areas.end());
  m_editing_ignore_areas.clear();
  m_ignore_area_editing.store(false);
}

std::vector<rect> RectManager::GetIgnoreAreas() {
  std::vector<rect> out;
  GetIgnoreAreas(out);
  return out;
}

void RectManager::GetIgnoreAreas(std::vector<rect>& out) {
  std::lock_guard ignore_lock(m_ignore_mutex);
  out.assign(m_ignore_areas.begin(), m_ignore_areas.end());
  // Includes the areas still being edited, although FilterDetections looks at the committed ones
  // alone.
  out.insert(out.end(), m_editing_ignore_areas.begin(), m_editing_ignore_areas.end());
}

void RectManager::RemoveIgnoreAreas() {
  std::lock_guard ignore_lock(m_ignore_mutex);
  m_ignore_areas.clear();
  m_editing_ignore_areas.clear();
}

// ---------------------------------------------------------------------------------------------
// People

void RectManager::GetAllTagPairs(std::vector<std::pair<int, PersonInfo>>& out) {
  // Appends to what out already holds, whereas CopyAllTagPairs makes it match the region list
  // exactly.
  std::lock_guard lock(m_rects_mutex);
  for (const Extended_Rect& region : m_rects) {
    out.emplace_back(region.id(), PersonInfo{});
    CopyPersonInfo(region.person_info, out.back().second);
  }
}

void RectManager::CopyAllTagPairs(std::vector<std::pair<int, PersonInfo>>& out) {
  std::lock_guard lock(m_rects_mutex);
  // New entries are blank, as RewritePersonInfo needs.
  out.resize(m_rects.size());
  for (std::size_t i = 0; i < m_rects.size(); ++i) {
    out[i].first = m_rects[i].id();
    RewritePersonInfo(m_rects[i].person_info, out[i].second);
  }
}

bool RectManager::SetPersonInfoByPersonid(const PersonInfo* info, int person_id) {
  if (info == nullptr) return false;
  std::lock_guard lock(m_rects_mutex);
  for (Extended_Rect& region : m_rects) {
    // Stops at the first region with this person; SetPersonInfoByRectid keeps a named person to
    // one region.
    if (region.person_info.person_id == person_id) {
      CopyPersonInfo(*info, region.person_info);
      return true;
    }
  }
  return false;
}

bool RectManager::SetPersonInfoByRectid(const PersonInfo* info, int rect_id) {
  if (info == nullptr) return false;
  std::lock_guard lock(m_rects_mutex);
  // Apart from the name this is a default record, so a region that loses its person loses the
  // person id too.
  PersonInfo unknown;
  std::snprintf(unknown.name, sizeof(unknown.name), "%s", "Unknown");
  Extended_Rect* target = RegionById(rect_id);
  const int person_id = info->person_id;
  for (Extended_Rect& region : m_rects) {
    // The target is left out here and written last. Other regions with the same person become
    // unknown even when the target does not exist and the call returns false.
    if (&region == target) continue;
    if (region.person_info.person_id == person_id) CopyPersonInfo(unknown, region.person_info);
  }
  if (target == nullptr) return false;
  CopyPersonInfo(*info, target->person_info);
  return true;
}

void RectManager::SetPersonHidden(int person_id, bool hidden) {
  std::lock_guard lock(m_rects_mutex);
  for (Extended_Rect& region : m_rects) {
    if (region.person_info.person_id == person_id) {
      region.person_info.is_hidden = hidden;
      return;
    }
  }
}

void RectManager::DeletePerson(int person_id) {
  std::lock_guard lock(m_rects_mutex);
  for (Extended_Rect& region : m_rects) {
    if (region.person_info.person_id == person_id) {
      // The region itself stays, with a blank person record in place of the old one.
      CopyPersonInfo(PersonInfo{}, region.person_info);
      return;
    }
  }
}
