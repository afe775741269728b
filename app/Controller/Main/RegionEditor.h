#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "EditGeometry.h"
#include "Manager/IVisionService.h"
#include "Manager/ConfigManager.h"
#include "MouseState.h"
#include "RegionEditWindow.h"

// The state of the region-editing gesture in progress over the panorama preview.
struct RegionEditFields {
  std::optional<EditPoint> startLocation;  // camera pixels of the press; set only during a gesture
  int selectRectIdx = -1;                  // the selected region, -1 for none
  bool isRectTrack = false;                // its tracked flag, as the context menu last saw it
  bool isStartTransform = false;           // a region is held for moving and resizing
  bool isStartFocusTransform = false;      // the focus rectangle is held
  MouseState dragDirection = MouseState::none;
  bool isDragBanner = false;
  EditRect focusOriRect;                   // as last read from the vision service
  EditRect selectOriRect;                  // the held region, as last read from the vision service
  std::optional<EditRect> bannerIconArea;  // cameras that are not 360-degree cameras
  double bannerPositionY = 0;
  int editOffset = 0;                      // panorama turn while the base position is edited
};

// A region under a point, as the vision service reports it.
struct RegionHit {
  bool found = false;
  bool tracked = false;
  bool detected = false;  // the region came from person detection
  int id = 0;             // 0 when nothing was found
  bool operator==(const RegionHit&) const = default;
};

// The keys that edit the held rectangle.
enum class EditKey { up, down, left, right, forwardDelete, other };

// Turns mouse and key events over the preview into region requests to the vision service: picks,
// moves and resizes regions and the focus rectangle, draws new regions with a rubber band, drags
// the banner, turns the panorama while the base position is edited, and sets the cursor, the
// hovered region and the tool tip. Points passed in are the event's location in content-view
// points; the window's state is read at every event.
//
// Refusals: an event whose position or size does not convert to 32-bit camera pixels, or that
// arrives while the camera size is not positive, sends nothing. Main thread only.
class RegionEditor {
 public:
  struct Dependencies {
    // The vision service current at each call (the camera manager makes one per connection).
    std::function<std::shared_ptr<IVisionService>()> service;
    IRegionEditWindow& window;
    IRegionPointerFeedback& pointer;
    LocalizedString localizedString;
    // The first element of each list receives the edited focus rectangle as fractions, in the
    // presentation and focus display modes; an empty list stays empty.
    std::vector<FocusRect>& presentRect;
    std::vector<FocusRect>& manualFocusRect;
  };

  static constexpr double kEdgeMarginPoints = 5;
  static constexpr double kBandThreshold = 10;        // camera pixels; a shorter band is discarded
  static constexpr double kIgnoreBandThreshold = 50;  // the same while ignore areas are edited
  static constexpr int kArrowStep = 5;                // camera pixels per arrow key

  explicit RegionEditor(Dependencies dependencies);

  // --- Events (left button, pointer tracking, keys) ---
  void mouseDown(EditPoint contentPoint);
  void mouseDragged(EditPoint contentPoint);
  // Does nothing outside the control view: a toolkit that keeps the grab should end the gesture
  // with mouseExited instead.
  void mouseUp(EditPoint contentPoint);
  // Ends the gesture like a release, without the view test, with the 10-pixel band threshold in
  // every edit mode, and always leaves the arrow cursor.
  void mouseExited(EditPoint contentPoint);
  void mouseMoved(EditPoint contentPoint);
  void handleKeyDown(EditKey key);

  // --- Queries (camera pixels) ---
  bool hitTestFocusRect(EditPoint camera) const;
  // Finds nothing in the focus and topDown display modes without asking the vision service.
  RegionHit findRect(EditPoint camera);
  MouseState hitTestRegionEdge(const EditRect& rect, EditPoint camera) const;
  // The content-view point in camera pixels; empty when it does not convert to 32 bits.
  std::optional<EditPoint> cameraPoint(EditPoint contentPoint) const;
  bool isInControlView(EditPoint contentPoint) const;

  // --- Operations the window also runs ---
  // Selects region index (-1: none) and, with transform, holds it for editing.
  void selectRegion(bool transform, int index);
  void fetchTransformingRect();
  void updateFocusRect();
  void updateBannerArea();

  // --- Commands on the selection (menus and the delete key) ---
  void menuTrack();
  void menuPin();
  void menuDelete();
  void menuTransform();

  // The vision service the editing requests go to now.
  std::shared_ptr<IVisionService> service() const { return deps_.service(); }

  // --- Field access for the window and the context menu ---
  const RegionEditFields& fields() const { return fields_; }
  void setClickedRegion(bool tracked, int id);  // isRectTrack and selectRectIdx
  void setStartFocusTransform(bool held) { fields_.isStartFocusTransform = held; }
  void resetEditOffset() { fields_.editOffset = 0; }

 private:
  static bool isFocusOrTopDown(Display mode) { return mode == Display::focus || mode == Display::topDown; }
  static bool isFocusOrPresentation(Display mode) {
    return mode == Display::focus || mode == Display::presentation;
  }
  MouseState hitTest(const RegionEditState& state, const EditRect& rect, EditPoint camera) const;
  void dragHeldRect(const RegionEditState& state, EditPoint c);
  void endGesture(const RegionEditState& state, std::optional<EditPoint> c, double bandThreshold);
  void sendTransformingRect(const EditRect& rect);
  void sendFocusRect(const EditRect& rect);

  Dependencies deps_;
  RegionEditFields fields_;
};
