#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "KetrelLayoutTypes.h"
#include "LayoutHandler/LayoutClock.h"
#include "LayoutHandler/LayoutSettings.h"
#include "LayoutHandler/NameTagLines.h"
#include "LayoutHandler/PairLists.h"
#include "LayoutHandler/PanoramaGeometry.h"
#include "LayoutHandler/PreviewGrouping.h"
#include "LayoutHandler/RegionFitter.h"
#include "LayoutHandler/RegionGrouping.h"
#include "LayoutHandler/RenderSet.h"
#include "LayoutHandler/SpeakerTracking.h"

// The two settings a frame reads at the moment it uses them instead of from its snapshot: the
// mirror flag (atomic) and the speaking colour (under the settings mutex).
class LiveLayoutSettings {
 public:
  LiveLayoutSettings(std::mutex& mutex, const LayoutSettings& user, const std::atomic<bool>& mirror)
      : mutex_(mutex), user_(user), mirror_(mirror) {}
  bool Mirror() const { return mirror_.load(); }
  int3 SpeakingColor() const {
    std::lock_guard lock(mutex_);
    return user_.Color(RectColorSlot::kSpeaking);
  }

 private:
  std::mutex& mutex_;
  const LayoutSettings& user_;
  const std::atomic<bool>& mirror_;
};

// What every display mode of a frame reads and writes: the sizes, the settings snapshot, the
// frame's regions and name tags, the render sets and working pair lists, and the helpers the
// modes share (fitting, speaker tracking, grouping). The handler fills it under its locks
// before each layout; the modes use it on the frame thread only.
class LayoutFrameContext {
 public:
  LayoutFrameContext(const LayoutClock& clock, const LiveLayoutSettings& live)
      : clock(clock), live(live) {}
  LayoutFrameContext(const LayoutFrameContext&) = delete;
  LayoutFrameContext& operator=(const LayoutFrameContext&) = delete;

  const LayoutClock& clock;
  const LiveLayoutSettings& live;
  PanoramaGeometry geometry;
  RenderConfig config;
  // This frame's usable rects: tracked, untracked, and both (tracked first).
  std::vector<rect> tracked_rects;
  std::vector<rect> untracked_rects;
  std::vector<rect> all_rects;
  // Rect id to one or two name lines, and to (company, title).
  NameTagLines::LinesMap name_lines;
  NameTagLines::LinesMap company_title;
  render_set main_set;  // panorama into the output picture
  render_set logo_set;  // default logo into the output picture
  PairLists working;

  RegionFitter fit{geometry, config, live, main_set, working};
  SpeakerTracking speakers{clock, geometry, config, all_rects};
  RegionGrouping grouping{geometry, config, speakers, name_lines, tracked_rects};
  PreviewGrouping preview_grouping{geometry, config, fit, speakers};

  float EnlargeLimit() const { return config.enlarge_scale_limit; }
  // The stable-ROI step shared by the modes: `current` within `tolerance` of `shown` (last
  // frame's) is held at `shown` and the tolerance grows by one up to the maximum; otherwise it
  // glides one step from `shown` towards where it is now and the tolerance drops to the minimum.
  // Returns whether it held.
  bool HoldOrGlide(rect& current, const rect& shown, int& tolerance) const;
  // One step of the update weight from `from` towards `target`, across the seam on a 360 panorama.
  rect BlendTowards(const rect& target, const rect& from) const;
};
