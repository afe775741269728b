/*
 * Drives one RectManager from two threads at once: one feeds 4000 frames of synthetic detections
 * and reads results back, the other adds, finds, transforms and removes rectangles until the first
 * sets `stop`. Both share the manager and, behind it, the id counter. Most answers are discarded
 * while the threads run; only after both joins are the remaining regions checked for consistent
 * ids.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "RectManager.h"
#include "RegionIdCounter.h"

// The user-interface thread edits while the processing thread merges, tracks and lays out, as
// in a running session. Run under ThreadSanitizer; a lock-order fault shows as a hang.
TEST(RectManagerThreadsTest, UserEditsAgainstProcessingMerges) {
  // The first id drawn is 65001, and four are drawn per frame, so the counter passes 65535 within
  // the first 134 frames.
  RegionIdCounter ids(65000);  // wraps during the run
  RectManager rm(ids);
  ASSERT_TRUE(rm.SetVideoInfo(3840, 1080, true));
  std::atomic<bool> stop{false};
  // Holds the frames back until the user thread has started, so that the two really overlap.
  std::atomic<bool> user_running{false};
  constexpr int kFrames = 4000;

  std::thread processing([&] {
    while (!user_running) std::this_thread::yield();
    for (int frame = 0; frame < kFrames; ++frame) {
      std::vector<rect> detections;
      for (int k = 0; k < 4; ++k) {
        const float x = static_cast<float>((frame * 37 + k * 900) % 3840);
        // The predicate calls into the manager from inside the counter's Next(), so this thread
        // goes through both objects in one call.
        detections.push_back(rect{x, 200, 250, 250, ids.Next([&](int id) { return rm.IsIdInUse(id); })});
      }
      if (frame % 3 == 0) {
        rm.SetDetectedRects_replace_tracking(detections);
      }
      rm.SetDetectedRects(detections);
      if (rm.ValidateTrackedRect()) {
        (void)rm.GetTrackedDetectRects();
        (void)rm.GetTrackedManualRects();
      } else {
        // Fetching and handing back are two separate calls, so the user thread may remove or
        // change a region in between.
        std::vector<rect> tracked = rm.GetTrackedDetectRects();
        for (rect& t : tracked) t.x += 20;
        rm.SetTrackedRects(tracked);
      }
      (void)rm.HasRectTracked();
      (void)rm.GetTrackedDisplayRects();
      (void)rm.GetUntrackedRects();
      (void)rm.GetPinnedIds();
      (void)rm.GetIgnoreAreas();
      rect band;
      (void)rm.GetTempRect(band);
      bool has_new = false;
      int id = 0;
      rm.GetLatestManulRectId(has_new, id);
      (void)rm.GetTransformRectId(id);
      std::vector<std::pair<int, PersonInfo>> tags;
      rm.GetAllTagPairs(tags);
      int person = 0;
      (void)rm.GetAdjustIdWithOrigDetectId(detections[0].id, person);
    }
    stop = true;
  });

  std::thread user([&] {
    PersonInfo info;
    info.person_id = 3;
    std::strcpy(info.name, "Ada");
    user_running = true;
    for (int step = 0; !stop; ++step) {
      const int x = (step * 53) % 3840;
      rm.SetTempRect(rect{static_cast<float>(x), 100, 200, 200, -1});
      rm.AddManualRect(rect{static_cast<float>(x), 100, 200, 200, -1});
      bool tracked = false, detected = false;
      int id = -1;
      // The point lies 10 right of and 50 below the corner of the 200 by 200 rectangle just added,
      // hence inside it.
      if (rm.FindRect(x + 10, 150, tracked, detected, id)) {
        rm.ChangeRectTracked(true, id);
        rm.PinRect(id);
        (void)rm.IsRectPinned(id);
        if (rm.StartTransformRect(id)) {
          rm.SetTransformingRect(x + 30, 120, 400, 300);
          int tx, ty, tw, th;
          rm.GetTransformingRect(tx, ty, tw, th);
          rm.EndTransformRect();
        }
        // On every fifth step the person is then set for an id whose removal was just asked for.
        if (step % 5 == 0) rm.RemoveRect(true, id);
        rm.SetPersonInfoByRectid(&info, id);
      }
      switch (step % 40) {
        case 0: rm.ClearAllRects(); break;
        case 10: rm.StartIgnoreAreaEditing(); break;
        // Step 15 passes true, step 55 false, step 95 true again, so both ways of ending the
        // editing occur.
        case 15: rm.EndIgnoreAreaEditing(step % 80 == 15); break;
        case 20: rm.TrackAllRects(); break;
        case 25: rm.EnableAutoDetectTracking(); break;
        case 30: rm.DisableAutoDetectTracking(); break;
        case 35: rm.ClearPrevDetectResults(); break;
        default: break;
      }
      rm.SetDisplayMode(step % 10);
      rm.SetMirror(step % 7 == 0);
      rm.SetBasePositionOffset(step);
      rm.SetMinRectSideLength(300 + step % 40);
      rm.SetPersonHidden(3, step % 2 == 0);
    }
  });

  processing.join();
  user.join();

  std::set<int> seen;
  for (const Extended_Rect& region : rm.GetRegions()) {
    EXPECT_TRUE(seen.insert(region.id()).second) << "duplicate id " << region.id();
    EXPECT_EQ(region.display_rect.id, region.track_rect.id);
    // New rectangles are handed in with id -1, so none may have kept it.
    EXPECT_NE(region.id(), -1);
  }
}
