/*
 * Test doubles for region editing, and a rig that connects them to the editor, its context menu
 * and its commands. A test sets the window state or the region table, sends input to the editor
 * and then reads what came out: service calls as text lines in call order, cursor and tool tip
 * requests as a second list, overlay ids and counters as plain fields. The doubles keep just
 * enough state to answer consistently, such as which region is held and the last focus rectangle
 * sent. The picture width is held by both the service and the window state, so the two have to
 * agree wherever a test relies on wrapping.
 */
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "RecordingVisionService.h"
#include "RegionCommands.h"
#include "RegionContextMenu.h"
#include "RegionEditWindow.h"
#include "RegionEditor.h"
#include "dispatch/ManualMainQueue.h"

// A vision service whose region editing records every call as one line and answers from a small
// region table. Regions hold their rectangle; one that runs over the right border continues at
// the left one. Its other calls are the recording service's; no frame is ever delivered.
class RecordingRegionEditService : public RecordingVisionService {
 public:
  // The base is constructed before the members of this class, so the queue handed to it has to be
  // a static and cannot be a field.
  RecordingRegionEditService() : RecordingVisionService(idleQueue()) {}

  struct Region {
    // Must not be 0: FindRect answers 0 for a miss, and held uses 0 for nothing held.
    int id;
    IntRect rect;
    bool tracked = false;
    bool detected = false;
    bool pinned = false;
  };
  std::vector<Region> regions;
  int cameraWidth = 3840;
  std::optional<IntRect> focusRect;  // GetFocusModeManualRect answers -1s without one
  IntRect bannerIcon{900, 100, 120, 40};
  std::vector<std::string> log;

  // Logs the point but not the answer. The first match in table order wins, which decides where
  // regions overlap.
  bool FindRect(int x, int y, bool* is_track, bool* is_detect, int* idx) override {
    add("FindRect", {x, y});
    *is_track = *is_detect = false;
    *idx = 0;
    for (const Region& r : regions) {
      const auto inX = [&](int px) { return px >= r.rect.x && px < r.rect.x + r.rect.width; };
      // The second try looks one picture width further on. Region 5 covers x 3700 to 4099, so a
      // pointer at 258 is tried as 4098 and hits, while 260 becomes 4100 and misses.
      if ((inX(x) || inX(x + cameraWidth)) && y >= r.rect.y && y < r.rect.y + r.rect.height) {
        *is_track = r.tracked;
        *is_detect = r.detected;
        *idx = r.id;
        return true;
      }
    }
    return false;
  }
  void SetTempRect(int a, int b, int c, int d) override { add("SetTempRect", {a, b, c, d}); }
  void AddNewRect(int a, int b, int c, int d) override { add("AddNewRect", {a, b, c, d}); }
  // Leaves the table alone, so a region stays held and movable after its removal. The delete key
  // script expects the calls that follow from this.
  void RemoveRect(bool flag, int idx) override { add("RemoveRect", {flag, idx}); }
  void ChangeRectTracked(bool flag, int idx) override { add("ChangeRectTracked", {flag, idx}); }
  void ClearAllRect() override { add("ClearAllRect", {}); }
  void TrackAllRects() override { add("TrackAllRects", {}); }
  void UntrackAllRects() override { add("UntrackAllRects", {}); }
  void PinRect(int idx) override { add("PinRect", {idx}); }
  bool IsRectPinned(int idx) override {
    add("IsRectPinned", {idx});
    const Region* r = find(idx);
    return r && r->pinned;
  }
  bool StartTransformRect(int unused, int idx) override {
    add("StartTransformRect", {unused, idx});
    // An unknown id also drops the region held before.
    held = find(idx) ? idx : 0;
    return held != 0;
  }
  void EndTransformRect() override {
    add("EndTransformRect", {});
    held = 0;
  }
  void GetTransformingRect(int* x, int* y, int* w, int* h) override {
    add("GetTransformingRect", {});
    // With nothing held this finds no region, and the answer is four zeros.
    const Region* r = find(held);
    const IntRect rect = r ? r->rect : IntRect{};
    *x = rect.x, *y = rect.y, *w = rect.width, *h = rect.height;
  }
  void SetTransformingRect(int x, int y, int w, int h) override {
    add("SetTransformingRect", {x, y, w, h});
    // Changes the table itself, so later hits and readings see the new rectangle. With nothing
    // held the call is just logged.
    if (Region* r = find(held)) r->rect = {x, y, w, h};
  }
  void SetFocusModeManualRect(int x, int y, int w, int h) override {
    add("SetFocusModeManualRect", {x, y, w, h});
    focusRect = IntRect{x, y, w, h};
  }
  void GetFocusModeManualRect(int* x, int* y, int* w, int* h) override {
    add("GetFocusModeManualRect", {});
    if (!focusRect) return;  // the caller's -1s stay
    *x = focusRect->x, *y = focusRect->y, *w = focusRect->width, *h = focusRect->height;
  }
  void GetViewMoveIconRect(int* x, int* y, int* w, int* h) override {
    add("GetViewMoveIconRect", {});
    *x = bannerIcon.x, *y = bannerIcon.y, *w = bannerIcon.width, *h = bannerIcon.height;
  }
  void SetHeightOffsetFor180Video(int offset) override { add("SetHeightOffsetFor180Video", {offset}); }
  void setContentOffset(int d) override { add("setContentOffset", {d}); }

  int held = 0;

 protected:
  static ManualMainQueue& idleQueue() {
    static ManualMainQueue queue;  // nothing is posted to it
    return queue;
  }
  // The pointer leads into the vector, so it must not be kept across a change of the table's size.
  Region* find(int id) {
    for (Region& r : regions)
      if (r.id == id) return &r;
    return nullptr;
  }
  // Flags turn into 0 or 1: RemoveRect(false, 7) is logged as "RemoveRect 0 7". A call without
  // arguments is its bare name.
  void add(const char* name, std::initializer_list<int> args) {
    std::string line = name;
    for (int a : args) line += " " + std::to_string(a);
    log.push_back(line);
  }
};

// The source that always answers `service`, which the test holds.
inline std::function<std::shared_ptr<IVisionService>()> Always(IVisionService& service) {
  // Aliasing an empty owner gives a non-null pointer that owns nothing, so dropping it does not
  // delete the service. The function keeps a reference, so the service must outlive it.
  return [&service] { return std::shared_ptr<IVisionService>(std::shared_ptr<void>(), &service); };
}

class FakeEditWindow final : public IRegionEditWindow {
 public:
  // Handed out by value, so a change made here shows from the next query on.
  RegionEditState state;
  int selectedRectId = -1;
  int hoveringRectId = 0;
  int trackingAreaRenewals = 0;
  int websiteOpened = 0;
  int basePanelHidden = 0;

  RegionEditState editState() const override { return state; }
  void setSelectedRectId(int id) override { selectedRectId = id; }
  void setHoveringRectId(int id) override { hoveringRectId = id; }
  void renewTrackingArea() override { ++trackingAreaRenewals; }
  void menuWebsite() override { ++websiteOpened; }
  void hideBasePositionPanel() override { ++basePanelHidden; }
};

class RecordingPointer final : public IRegionPointerFeedback {
 public:
  std::vector<std::string> log;
  void cursorForMouseState(MouseState state) override { log.push_back("cursor " + std::string(MouseStateName(state))); }
  void setToolTip(const std::string& text) override { log.push_back("toolTip " + text); }
  void removeToolTips() override { log.push_back("removeToolTips"); }
};

// A 3840 x 1920 panorama shown 1:1 at the content view's origin, with four regions: 7 editable,
// 8 tracked, 9 detected, 5 over the seam.
struct RegionEditRig {
  // The order of the members counts, because they are built from top to bottom: the editor takes
  // the doubles and both focus lists, and the menu and the commands take the editor.
  RecordingRegionEditService service;
  FakeEditWindow window;
  RecordingPointer pointer;
  std::vector<FocusRect> presentRect{FocusRect::defaultRect()};
  std::vector<FocusRect> manualFocusRect{FocusRect::defaultRect()};
  // The text lookup returns its key, so tool tips are logged by key, such as tips_detected_rect.
  RegionEditor editor{{Always(service), window, pointer, [](std::string_view key) { return std::string(key); },
                       presentRect, manualFocusRect}};
  RegionContextMenu contextMenu{editor, window, pointer};
  ManualMainQueue mainQueue;
  DetectionSwitches switches{Observable<bool>::create(mainQueue, false), Observable<bool>::create(mainQueue, false),
                             Observable<bool>::create(mainQueue, false)};
  RegionCommands commands{editor, switches};

  RegionEditRig() {
    window.state.controlViewFrame = {0, 0, 3840, 1920};
    window.state.cameraWidth = 3840;
    window.state.cameraHeight = 1920;
    window.state.is360Camera = true;
    window.state.connected = true;
    // After the rectangle come tracked, detected and pinned; those left out are false.
    service.regions = {{7, {1000, 500, 400, 400}},
                       {8, {2000, 500, 400, 400}, true},
                       {9, {2600, 500, 400, 400}, false, true},
                       {5, {3700, 500, 400, 400}}};
  }
};
