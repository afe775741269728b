#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "ExtendedRect.h"
#include "KetrelRecognizerTypes.h"
#include "KetrelTypes.h"
#include "PendingRequest.h"
#include "PinBoard.h"
#include "RegionIdCounter.h"

// The regions of interest of one camera source: the user's manual regions and the detected
// ones, which are tracked, who is in each, the pins of each display mode, the ignore areas, the
// rubber band and the region being dragged. Positions are source-panorama pixels; the editing
// operations take display positions (the panorama as shown: turned by the base offset and
// mirrored when asked) and convert them.
//
// The user-interface thread edits while the processing queue merges and lays out. Requests that
// change the tracked set are stored and applied by ValidateTrackedRect on the processing queue;
// adding, hit tests and dragging answer at once. Locks are always taken in the order regions,
// ignore areas, dragged rectangle.
class RectManager {
 public:
  explicit RectManager(RegionIdCounter& ids = g_ordered_rect_id_base);
  virtual ~RectManager();
  RectManager(const RectManager&) = delete;
  RectManager& operator=(const RectManager&) = delete;

  // Refuses a size that is not positive; call once before anything else.
  bool SetVideoInfo(int width, int height, bool is_360);

  // --- Detection merge and tracking (processing queue) ---

  // Merge of automatic detection: matches keep their region's id, unmatched regions age and
  // die at the dirty threshold, unmatched detections become regions.
  void SetDetectedRects(std::vector<rect> detections);
  // Refreshes tracked detected regions while automatic detection is off; never adds a region.
  void SetDetectedRects_replace_tracking(std::vector<rect> detections);
  // Tracker results by region id; the shown rectangle moves only beyond a 15-pixel dead band.
  void SetTrackedRects(std::vector<rect> tracked);

  bool HasRectTracked();
  bool HasDetectRectTracked();
  std::vector<rect> GetUntrackedRects();
  // The list forms that fill `out` (emptied first) reuse its memory: the per-frame callers' form.
  void GetUntrackedRects(std::vector<rect>& out);
  // These four apply the pending requests first (their change is not reported).
  std::vector<rect> GetTrackedDisplayRects();
  void GetTrackedDisplayRects(std::vector<rect>& out);
  std::vector<rect> GetTrackedDetectRects();
  std::vector<rect> GetTrackedManualRects();
  std::vector<rect> GetAdjustDetectedRects();
  // The region id the detection was merged into (0 when unknown); sets person_id when that
  // region exists.
  int GetAdjustIdWithOrigDetectId(int detect_id, int& person_id);

  // Applies the pending requests in a fixed order; answers whether the tracked set changed.
  bool ValidateTrackedRect();

  // --- Settings (any thread; stored unchanged) ---
  void SetMinRectSideLength(int length) { m_min_side_length.store(length); }
  void SetMaxDetectRectSideLength(int length) { m_max_detect_side_length.store(length); }
  void SetDetectResultOverlappingThreshold(float threshold) { m_overlap_threshold.store(threshold); }
  void SetDetectResultUpdateRatio(float ratio) { m_update_ratio.store(ratio); }
  void SetDetectRectDirtyThreshold(int threshold) { m_dirty_threshold.store(threshold); }
  void SetFaceEnlargeRatio(double ratio) { m_face_enlarge_ratio.store(static_cast<float>(ratio)); }
  // The next SetDetectedRects drops every detected region first.
  void ClearPrevDetectResults() { m_clear_prev_detect.store(true); }
  void SetDisplayMode(int mode) { m_display_mode.store(mode); }
  void SetMirror(bool mirror) { m_mirror.store(mirror); }
  void SetBasePositionOffset(int offset);
  int BasePositionOffset() const { return m_base_position_offset.load(); }

  // --- Rubber band and manual regions (user-interface thread) ---
  void SetTempRect(rect display);
  bool GetTempRect(rect& out);
  void CancelTempRect() { m_has_temp_rect.store(false); }
  // Refused at 30 regions. While ignore areas are edited it adds an ignore area instead.
  bool AddManualRect(rect display);
  // Hands out the newest added id once.
  void GetLatestManulRectId(bool& has_new, int& id);
  // The newest region under the display point (while editing ignore areas: the oldest area).
  bool FindRect(int x, int y, bool& is_track, bool& is_detect, int& id);

  // --- Requests, applied by the next ValidateTrackedRect ---
  void RemoveRect(bool flag, int id);
  void ChangeRectTracked(bool flag, int id);
  void ClearAllRects() { m_req_clear_all.store(true); }
  void TrackAllRects() { m_req_track_all.store(true); }
  void UntrackAllRects() { m_req_untrack_all.store(true); }
  void EnableAutoDetectTracking();
  void DisableAutoDetectTracking();
  void PinRect(int id) { m_pin.Post(id); }

  // --- Pins of the current display mode ---
  bool IsRectPinned(int id);
  std::vector<int> GetPinnedIds();
  void GetPinnedIds(std::vector<int>& out);
  void SetMaxGridCount(int count);

  // --- Dragging and resizing ---
  bool StartTransformRect(int id);
  void SetTransformingRect(int x, int y, int width, int height);
  void GetTransformingRect(int& x, int& y, int& width, int& height);
  void EndTransformRect();
  bool GetTransformRectId(int& id);

  // --- Ignore areas ---
  void StartIgnoreAreaEditing() { m_ignore_area_editing.store(true); }
  void EndIgnoreAreaEditing(bool commit);
  bool IsIgnoreAreaEditing() const { return m_ignore_area_editing.load(); }
  // Committed areas, then those still being edited.
  std::vector<rect> GetIgnoreAreas();
  void GetIgnoreAreas(std::vector<rect>& out);
  void RemoveIgnoreAreas();

  // --- People shown in the regions ---
  // Appends (the caller empties the list first).
  void GetAllTagPairs(std::vector<std::pair<int, PersonInfo>>& out);
  // Makes `out` the list GetAllTagPairs gives an empty one. Its entries are rewritten in place,
  // so a list kept from an earlier call (and written by nothing else) costs only the changed bytes.
  void CopyAllTagPairs(std::vector<std::pair<int, PersonInfo>>& out);
  bool SetPersonInfoByPersonid(const PersonInfo* info, int person_id);
  bool SetPersonInfoByRectid(const PersonInfo* info, int rect_id);
  void SetPersonHidden(int person_id, bool hidden);
  void DeletePerson(int person_id);

  // Whether a region, an ignore area or a pin holds the id; for drawing fresh ids.
  bool IsIdInUse(int id);
  // A copy of the regions in list order.
  std::vector<Extended_Rect> GetRegions();

  static constexpr int kMaxRects = 30;
  static constexpr int kIgnoreAreaMinSide = 50;
  static constexpr float kTrackDeadBand = 15.0f;
  static constexpr int kReplaceTrackingDirtyAge = 10;

 private:
  // Callers hold m_rects_mutex for all of these.
  bool ValidateTrackedRectLocked();
  // Fills m_accepted with the detections that pass the size and ignore-area filter.
  void FilterDetections(const std::vector<rect>& detections);
  rect Enlarged(const rect& detection) const;
  struct Match {
    bool matched = false;             // the best overlap reached the threshold
    Extended_Rect* region = nullptr;  // the region it names, when one has that id
  };
  Match BestMatch(const rect& detection);  // skips the ids in m_matched
  void MapDetection(int detect_id, int region_id);
  void AddDetectedRegion(const rect& detection);
  void RefreshDetectedRegion(Extended_Rect& region, const rect& detection) const;
  void RemoveAgedDetectedRegions(int limit);
  void RemoveRegionsWithId(int id);
  Extended_Rect* RegionById(int id);
  bool IsIdInUseLocked(int id) const;  // also needs m_ignore_mutex
  void ApplyTransformLocked(bool end_transform);
  static bool _update_transformed_ext_rect_by_id(std::vector<Extended_Rect>& list, const rect& geometry);
  static bool _update_transformed_rect_by_id(std::vector<rect>& list, const rect& geometry);

  // Display to source and back; W is the source width.
  float DisplayRectXToSource(float x, float width) const;
  float DisplayPointXToSource(int x) const;
  int DraggedXToSource(int x, int width) const;
  int DraggedXToDisplay(float x, float width) const;
  int WrapDraggedX(int64_t v, float width) const;

  RegionIdCounter& m_ids;

  int m_video_width = 0;
  int m_video_height = 0;
  bool m_is_360 = false;

  std::atomic<int> m_min_side_length{320};
  std::atomic<int> m_max_detect_side_length{800};
  std::atomic<float> m_overlap_threshold{0.5f};
  std::atomic<float> m_update_ratio{0.5f};
  std::atomic<int> m_dirty_threshold{2};
  std::atomic<float> m_face_enlarge_ratio{1.4f};
  std::atomic<bool> m_auto_detect_tracking{false};
  std::atomic<bool> m_clear_prev_detect{false};
  std::atomic<int> m_display_mode{0};
  std::atomic<bool> m_mirror{false};
  std::atomic<int> m_base_position_offset{0};

  PendingRequest m_remove;
  PendingRequest m_change_tracked;
  PendingRequest m_pin;
  std::atomic<bool> m_req_clear_all{false};
  std::atomic<bool> m_req_track_all{false};
  std::atomic<bool> m_req_untrack_all{false};
  std::atomic<bool> m_req_track_all_detect{false};
  std::atomic<bool> m_req_untrack_all_detect{false};
  std::atomic<bool> m_ignore_area_editing{false};
  std::atomic<bool> m_has_temp_rect{false};

  std::mutex m_rects_mutex;
  std::vector<Extended_Rect> m_rects;
  // Detection id to region id, and the merge's scratch lists: a few dozen entries at most, kept
  // between frames so that a warm merge allocates nothing.
  std::vector<std::pair<int, int>> m_detect_to_rect_id;
  std::vector<int> m_matched;
  std::vector<rect> m_accepted;
  std::vector<rect> m_set_aside;
  PinBoard m_pins;
  rect m_temp_rect;
  bool m_new_manual_rect = false;
  int m_latest_manual_id = -1;

  std::mutex m_ignore_mutex;
  std::vector<rect> m_ignore_areas;
  std::vector<rect> m_editing_ignore_areas;

  std::mutex m_transform_mutex;
  bool m_transforming = false;
  rect m_transform_rect;
};
