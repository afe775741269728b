/*
 * Answers a right click in two stages: the click handler finds the region under the pointer,
 * adjusts the selection and records the region, then a function without side effects picks the
 * items from that hit and one snapshot of the modes. The menu's commands take no region argument,
 * so they depend on what was recorded here.
 */
#include "RegionContextMenu.h"

namespace {

using Kind = RegionMenuItem::Kind;

bool isFitMode(Display mode) { return mode == Display::bodyFit || mode == Display::audioFit; }

}  // namespace

// The fit test comes before the tracking test: a tracked, detected region with isAutoTracking on
// gets only the pin item in other modes, but tracking and delete in bodyFit.
RegionMenu BuildRegionMenu(const RegionMenuInput& input) {
  const RegionEditState& s = input.state;
  const RegionMenuItem tracking{Kind::tracking, "rect_menu_tracking_name", true, input.hit.tracked, true};
  const RegionMenuItem pin{Kind::pin, "rect_menu_pin_name", true, input.pinned, true};
  const RegionMenuItem remove{Kind::remove, "rect_menu_delete_name", false, false, true};
  const RegionMenuItem detect{Kind::detect, "control_panel_detect_name", true, s.isAutoDetect, true};
  const RegionMenuItem detectOnce{Kind::detectOnce, "control_panel_detect_name", false, false, !s.isFaceAutoTracking};
  const RegionMenuItem autoTracking{Kind::autoTracking, "control_panel_tracking_name", true, s.isFaceAutoTracking,
                                    true};
  const RegionMenuItem clearAll{Kind::clearAll, "menu_edit_remove_name", false, false, true};

  const auto emptySpotItems = [&]() -> std::vector<RegionMenuItem> {
    if (s.enableNewDetectLayout) return {detectOnce, autoTracking, clearAll};
    return {detect, clearAll};
  };

  RegionMenu menu;
  const RegionHit& hit = input.hit;
  if (!hit.found) {
    if (s.editMode != EditMode::ignore) menu.items = emptySpotItems();
  } else if (hit.detected) {
    if (isFitMode(s.displayMode))
      menu.items = {tracking, remove};
    else if (hit.tracked && s.isAutoTracking)
      menu.items = {pin};
    else
      menu.items = {tracking, pin, remove};
  } else {
    // A region that is not drawn gets the empty-spot items, as if nothing had been hit, except in
    // ignore mode, which is tested first and still offers to delete it.
    const bool drawn = hit.tracked ? s.drawTrackingRect : s.drawNormalRect;
    if (s.editMode == EditMode::ignore)
      menu.items = {remove};
    else if (!drawn)
      menu.items = emptySpotItems();
    else if (isFitMode(s.displayMode))
      menu.items = {tracking, remove};
    else
      menu.items = {tracking, pin, remove};
  }
  return menu;
}

std::optional<RegionMenu> RegionContextMenu::rightMouseDown(EditPoint p) {
  const RegionEditState state = window_.editState();
  if (state.displayMode == Display::focus || state.displayMode == Display::topDown) return std::nullopt;
  if (!state.controlViewFrame.contains(p)) return std::nullopt;
  const auto c = editor_.cameraPoint(p);
  if (!c) return std::nullopt;

  RegionMenuInput input{editor_.findRect(*c), false, state};
  input.pinned = editor_.service()->IsRectPinned(input.hit.id);

  const RegionHit& hit = input.hit;
  if (!hit.found) {
    editor_.selectRegion(false, -1);
  } else {
    if (hit.tracked || (hit.detected && state.isAutoDetect)) {
      editor_.selectRegion(false, -1);
    } else if (hit.id == editor_.fields().selectRectIdx) {
      editor_.selectRegion(true, hit.id);
    } else {
      pointer_.cursorForMouseState(MouseState::anyDrag);
      // Ends the running transform before starting the next; the rectangle is fetched last because
      // the service reports the one being transformed.
      editor_.selectRegion(false, -1);
      editor_.selectRegion(true, hit.id);
      editor_.fetchTransformingRect();
    }
    // Must follow the selection calls: selectRegion(false, -1) sets selectRectIdx to -1, and the
    // commands need the clicked id back.
    editor_.setClickedRegion(hit.tracked, hit.id);
  }
  return BuildRegionMenu(input);
}
