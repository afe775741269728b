/*
 * Turns pointer and key events into requests to the vision service, working in camera pixels. A
 * press decides what the gesture is (banner, region, focus rectangle or new band) and records that
 * in fields_; drags act on the record, and the end of the gesture commits the result and clears
 * the start point. The context menu and the commands share the same fields, so a change of
 * selection there affects the next press or key here. Window state is read anew for each event and
 * not kept between events.
 */
#include "RegionEditor.h"

#include <cmath>
#include <cstdint>

#include "RegionDragTables.h"
#include "RegionHitTest.h"

namespace {

// Guards the focus drag, which divides by the camera size and uses it as a clamp bound; a NaN,
// infinite, zero or negative size stops it before anything is sent.
bool usableCameraSize(const RegionEditState& state) {
  return std::isfinite(state.cameraWidth) && std::isfinite(state.cameraHeight) && state.cameraWidth > 0 &&
         state.cameraHeight > 0;
}

// a + trunc(b) as a 32-bit value, or empty.
std::optional<int> offsetSum(int a, double b) {
  // The sum is made in double, where two 32-bit values cannot overflow, and is then range-checked
  // again. Example: 100 and -20.7 give 80; 2147483000 and 1000 give empty.
  const auto delta = TruncatedInt32(b);
  if (!delta) return std::nullopt;
  return TruncatedInt32(static_cast<double>(a) + static_cast<double>(*delta));
}

}  // namespace

RegionEditor::RegionEditor(Dependencies dependencies) : deps_(std::move(dependencies)) {}

// Example: with the frame at x 100 and 2 camera pixels per point, content x 350 becomes 500. The
// result keeps its fraction; the check only makes sure that both coordinates can later be
// truncated to 32 bits.
std::optional<EditPoint> RegionEditor::cameraPoint(EditPoint p) const {
  const RegionEditState state = deps_.window.editState();
  const EditPoint c{(p.x - state.controlViewFrame.x) * state.controlViewWidthMultiple,
                    (p.y - state.controlViewFrame.y) * state.controlViewHeightMultiple};
  if (!TruncatedInt32(c.x) || !TruncatedInt32(c.y)) return std::nullopt;
  return c;
}

bool RegionEditor::isInControlView(EditPoint p) const {
  return deps_.window.editState().controlViewFrame.contains(p);
}

bool RegionEditor::hitTestFocusRect(EditPoint c) const {
  return isFocusOrPresentation(deps_.window.editState().displayMode) && fields_.focusOriRect.contains(c);
}

// On a miss a fresh RegionHit is returned, so nothing the service wrote into the output arguments
// reaches the caller. Focus and topDown modes report a miss without asking the service.
RegionHit RegionEditor::findRect(EditPoint c) {
  if (isFocusOrTopDown(deps_.window.editState().displayMode)) return {};
  const auto x = TruncatedInt32(c.x), y = TruncatedInt32(c.y);
  if (!x || !y) return {};
  RegionHit hit;
  hit.found = service()->FindRect(*x, *y, &hit.tracked, &hit.detected, &hit.id);
  if (!hit.found) return {};
  return hit;
}

MouseState RegionEditor::hitTestRegionEdge(const EditRect& rect, EditPoint c) const {
  return hitTest(deps_.window.editState(), rect, c);
}

// The margin is defined in points and scaled for each axis, so the zone for grabbing an edge keeps
// its size on screen whatever the camera resolution.
MouseState RegionEditor::hitTest(const RegionEditState& state, const EditRect& rect, EditPoint c) const {
  return HitTestRegionEdge(rect, c, kEdgeMarginPoints * state.controlViewWidthMultiple,
                           kEdgeMarginPoints * state.controlViewHeightMultiple, state.cameraWidth);
}

// ---- Operations ----

void RegionEditor::selectRegion(bool transform, int index) {
  fields_.selectRectIdx = index;
  deps_.window.setSelectedRectId(index);
  if (!transform) {
    fields_.isStartTransform = false;
    service()->EndTransformRect();
  } else {
    fields_.isStartTransform = service()->StartTransformRect(fields_.isRectTrack, index);
  }
}

// Refreshes the base from which the next region drag or arrow step is computed. Call it after the
// service has changed the rectangle, or the next step starts from the old place.
void RegionEditor::fetchTransformingRect() {
  int x = 0, y = 0, w = 0, h = 0;
  service()->GetTransformingRect(&x, &y, &w, &h);
  fields_.selectOriRect = EditRect{double(x), double(y), double(w), double(h)};
}

void RegionEditor::updateFocusRect() {
  // Done in every mode, before the mode test, so callers can rely on the tracking area being
  // renewed even when no focus rectangle is read.
  deps_.window.renewTrackingArea();
  if (!isFocusOrPresentation(deps_.window.editState().displayMode)) return;
  int x = -1, y = -1, w = -1, h = -1;
  service()->GetFocusModeManualRect(&x, &y, &w, &h);
  // -1 in any value: the service has no focus rectangle yet; keep the last one.
  if (x == -1 || y == -1 || w == -1 || h == -1) return;
  fields_.focusOriRect = EditRect{double(x), double(y), double(w), double(h)};
}

void RegionEditor::updateBannerArea() {
  const RegionEditState state = deps_.window.editState();
  if (state.is360Camera) return;
  int x = 0, y = 0, w = 0, h = 0;
  service()->GetViewMoveIconRect(&x, &y, &w, &h);
  // The icon's bottom edge less a sixth of the camera width. Example: y 700, height 60 and width
  // 1920 give 760 - 320 = 440, the value to which a banner drag adds its vertical movement.
  fields_.bannerPositionY = double(y) + double(h) - state.cameraWidth / 6;
  fields_.bannerIconArea = EditRect{double(x), double(y), double(w), double(h)};
}

// Records the region without telling the overlay or the service, unlike selectRegion; the menu
// commands read these two fields.
void RegionEditor::setClickedRegion(bool tracked, int id) {
  fields_.isRectTrack = tracked;
  fields_.selectRectIdx = id;
}

// ---- Commands ----

void RegionEditor::menuTrack() {
  // Has to come first, because selectRegion overwrites selectRectIdx with -1.
  service()->ChangeRectTracked(fields_.isRectTrack, fields_.selectRectIdx);
  selectRegion(false, -1);
}

void RegionEditor::menuPin() { service()->PinRect(fields_.selectRectIdx); }

void RegionEditor::menuDelete() { service()->RemoveRect(fields_.isRectTrack, fields_.selectRectIdx); }

void RegionEditor::menuTransform() {
  fields_.isStartTransform = service()->StartTransformRect(fields_.isRectTrack, fields_.selectRectIdx);
  // If the service refuses, the panel stays open and no region is held.
  if (!fields_.isStartTransform) return;
  updateFocusRect();
  deps_.window.hideBasePositionPanel();
}

// ---- Events ----

void RegionEditor::mouseDown(EditPoint p) {
  const RegionEditState state = deps_.window.editState();
  // No return here: the same click goes on to the region handling below.
  if (state.showPowerby && state.powerbyFrame && state.powerbyFrame->contains(p)) deps_.window.menuWebsite();
  if (!state.controlViewFrame.contains(p)) {
    selectRegion(false, -1);
    fields_.isStartFocusTransform = false;
    return;
  }
  const auto c = cameraPoint(p);
  if (!c) return;
  // A press that arrives before the gesture has ended keeps the first start point; endGesture
  // clears it.
  if (!fields_.startLocation) fields_.startLocation = *c;
  // Tested before the regions, so the banner icon wins where they overlap.
  if (!state.is360Camera && fields_.bannerIconArea && fields_.bannerIconArea->contains(*c)) {
    fields_.isDragBanner = true;
    return;
  }
  const RegionHit hit = findRect(*c);
  const bool inFocus = hitTestFocusRect(*c);
  if (hit.found) {
    if (hit.tracked || (hit.detected && state.isAutoDetect)) {
      selectRegion(false, -1);
      // noDraw makes the press inert: drags neither move a region nor draw a band, and the release
      // adds none. With none here, the drag would draw a new band over the locked region.
      fields_.dragDirection = MouseState::noDraw;
      return;
    }
    if (hit.id == fields_.selectRectIdx) {
      fields_.isStartTransform = true;
      fields_.dragDirection = hitTest(state, fields_.selectOriRect, *c);
      deps_.pointer.cursorForMouseState(fields_.dragDirection);
      return;
    }
    deps_.pointer.cursorForMouseState(MouseState::anyDrag);
    // The old transform must end before the new one starts, and the rectangle is fetched after
    // that so that the edge test uses the region just pressed.
    selectRegion(false, -1);
    selectRegion(true, hit.id);
    fetchTransformingRect();
    fields_.dragDirection = hitTest(state, fields_.selectOriRect, *c);
    return;
  }
  if (inFocus) {
    fields_.isStartFocusTransform = true;
    fields_.dragDirection = hitTest(state, fields_.focusOriRect, *c);
    deps_.pointer.cursorForMouseState(fields_.dragDirection);
    if (fields_.dragDirection == MouseState::anyDrag) selectRegion(false, -1);
    return;
  }
  // An empty spot. The direction none is what makes later drags draw a band, and both transform
  // flags must be off for the release to turn it into a region.
  deps_.pointer.cursorForMouseState(MouseState::none);
  selectRegion(false, -1);
  fields_.isStartFocusTransform = false;
  fields_.dragDirection = MouseState::none;
}

void RegionEditor::mouseDragged(EditPoint p) {
  const RegionEditState state = deps_.window.editState();
  if (!state.controlViewFrame.contains(p)) return;
  const auto c = cameraPoint(p);
  if (!c) return;
  const auto& start = fields_.startLocation;

  if (state.editMode == EditMode::fov) {
    if (!start || !state.is360Camera) return;
    // Always counted from the stored offset and the press point, and not stored until the gesture
    // ends. Example: offset 100, press at x 500 and pointer at 460 send 140.
    const auto offset = offsetSum(fields_.editOffset, start->x - c->x);
    if (!offset) return;
    service()->setContentOffset(*offset);
    deps_.pointer.cursorForMouseState(MouseState::hMove);
    return;
  }
  if (fields_.isDragBanner) {
    if (!start || state.is360Camera) return;
    // Moving down raises the value: from 440, a press at y 720 dragged to 750 sends 470.
    const auto height = TruncatedInt32(fields_.bannerPositionY - (start->y - c->y));
    if (height) service()->SetHeightOffsetFor180Video(*height);
    return;
  }
  if (fields_.dragDirection == MouseState::none) {
    if (isFocusOrTopDown(state.displayMode) || !start) return;
    // The four values are the press point and the current point, not a position and a size;
    // AddNewRect gets them in the same form at the end.
    if (const auto band = TruncatedRect(start->x, start->y, c->x, c->y))
      service()->SetTempRect(band->x, band->y, band->width, band->height);
    return;
  }
  // dragHeldRect dereferences startLocation unchecked, so a missing start must stop here.
  if (!start || fields_.dragDirection == MouseState::noDraw) return;
  dragHeldRect(state, *c);
}

void RegionEditor::dragHeldRect(const RegionEditState& state, EditPoint c) {
  const auto& start = *fields_.startLocation;
  // Displacement since the press, applied to the rectangle held then. With x 600 and a press at
  // 700, pointer positions 710 and 730 give 610 and 630; updating the held rectangle on the way
  // would add the first 10 twice.
  const double dx = c.x - start.x, dy = c.y - start.y;
  // A held region takes precedence when both transform flags are set, as it does for the arrow
  // keys.
  if (fields_.isStartTransform) {
    sendTransformingRect(RegionDragRect(fields_.dragDirection, fields_.selectOriRect, dx, dy));
    return;
  }
  if (!fields_.isStartFocusTransform || !usableCameraSize(state)) return;
  const EditRect rect = FocusDragRect(fields_.dragDirection, fields_.focusOriRect, dx, dy, state.focusRectAspectRatio,
                                      state.cameraWidth, state.cameraHeight);
  const auto sent = TruncatedRect(rect.x, rect.y, rect.width, rect.height);
  if (!sent) return;
  service()->SetFocusModeManualRect(sent->x, sent->y, sent->width, sent->height);

  // Presentation and focus modes also keep the rectangle, untruncated, as fractions in the first
  // entry of their own list. An empty list is left empty, not extended.
  std::vector<FocusRect>* list = state.displayMode == Display::presentation ? &deps_.presentRect
                                 : state.displayMode == Display::focus      ? &deps_.manualFocusRect
                                                                            : nullptr;
  if (!list || list->empty()) return;
  const FocusFraction f = FocusRectFraction(rect, state.cameraWidth, state.cameraHeight);
  list->front() = FocusRect{f.x, f.y, f.w, f.h};
}

// A rectangle with a value that does not fit 32 bits is dropped whole, and the service keeps its
// previous one.
void RegionEditor::sendTransformingRect(const EditRect& r) {
  if (const auto i = TruncatedRect(r.x, r.y, r.width, r.height))
    service()->SetTransformingRect(i->x, i->y, i->width, i->height);
}

void RegionEditor::sendFocusRect(const EditRect& r) {
  if (const auto i = TruncatedRect(r.x, r.y, r.width, r.height))
    service()->SetFocusModeManualRect(i->x, i->y, i->width, i->height);
}

void RegionEditor::mouseUp(EditPoint p) {
  const RegionEditState state = deps_.window.editState();
  if (!state.controlViewFrame.contains(p)) return;
  endGesture(state, cameraPoint(p),
             state.editMode == EditMode::ignore ? kIgnoreBandThreshold : kBandThreshold);
}

void RegionEditor::mouseExited(EditPoint p) {
  const RegionEditState state = deps_.window.editState();
  // No frame test, unlike mouseUp, since the pointer may already be outside. An empty camera point
  // still ends the gesture; only the parts that need a position are skipped.
  endGesture(state, cameraPoint(p), kBandThreshold);
  deps_.pointer.cursorForMouseState(MouseState::none);
}

// Ends whichever gesture is open, testing in the order pan, banner, band, held rectangle. A second
// call, such as a leave after the release, finds no start point and so adds no region.
void RegionEditor::endGesture(const RegionEditState& state, std::optional<EditPoint> c, double bandThreshold) {
  const auto& start = fields_.startLocation;
  if (state.editMode == EditMode::fov) {
    if (start && c) {
      if (const auto offset = offsetSum(fields_.editOffset, start->x - c->x)) fields_.editOffset = *offset;
    }
    deps_.pointer.cursorForMouseState(MouseState::none);
  } else if (fields_.isDragBanner) {
    fields_.isDragBanner = false;
    // Reads back the icon's new place, from which the next banner drag is computed.
    updateBannerArea();
  } else if (!fields_.isStartTransform && !fields_.isStartFocusTransform) {
    if (start && c && fields_.dragDirection != MouseState::noDraw && !isFocusOrTopDown(state.displayMode)) {
      // Tells a click from a drag, in camera pixels: from (100, 100) to (103, 104) is 5. At or
      // below the threshold the temporary band is cleared with zeros and no region is added.
      const double distance = std::hypot(c->x - start->x, c->y - start->y);
      const auto band = TruncatedRect(start->x, start->y, c->x, c->y);
      if (distance <= bandThreshold || !band)
        service()->SetTempRect(0, 0, 0, 0);
      else
        service()->AddNewRect(band->x, band->y, band->width, band->height);
    }
  } else {
    // The transform flags stay set, so the rectangle remains held for the arrow keys; both
    // rectangles are read back as the base of the next drag.
    fields_.dragDirection = MouseState::none;
    updateFocusRect();
    fetchTransformingRect();
  }
  // Comes after the branches because start is a reference to this field.
  fields_.startLocation.reset();
  // Leaves the focus rectangle held after any gesture in these modes, so arrow keys move it
  // without another press on it.
  if (isFocusOrPresentation(state.displayMode)) fields_.isStartFocusTransform = true;
}

void RegionEditor::mouseMoved(EditPoint p) {
  const RegionEditState state = deps_.window.editState();
  if (state.editMode == EditMode::fov || !state.connected) return;
  const auto c = cameraPoint(p);
  if (!c) return;
  if (!state.is360Camera && fields_.bannerIconArea && fields_.bannerIconArea->contains(*c)) {
    deps_.pointer.cursorForMouseState(MouseState::anyMove);
    return;
  }
  const RegionHit hit = findRect(*c);
  const bool inFocus = hitTestFocusRect(*c);
  // Also sent on a miss, with the default id, so the overlay drops its previous hover.
  deps_.window.setHoveringRectId(hit.id);

  if (!hit.found && !inFocus) {
    deps_.pointer.removeToolTips();
    deps_.pointer.cursorForMouseState(MouseState::none);
    return;
  }
  if (inFocus) {
    const MouseState edge = hitTest(state, fields_.focusOriRect, *c);
    // The pointer is known to be inside the rectangle, so no edge means that the whole can be
    // dragged.
    deps_.pointer.cursorForMouseState(edge == MouseState::none ? MouseState::anyDrag : edge);
    if (isFocusOrPresentation(state.displayMode)) deps_.pointer.setToolTip(deps_.localizedString("fixed_rect_hint"));
    return;
  }
  // Matches the press: while isAutoDetect is on, a detected region cannot be selected, so a tool
  // tip explains it instead of a move cursor.
  const bool lockedByDetection = hit.detected && state.isAutoDetect;
  const bool drawn = hit.tracked ? state.drawTrackingRect : state.drawNormalRect;
  if (!drawn) {
    deps_.pointer.cursorForMouseState(MouseState::none);
  } else if (!hit.tracked) {
    if (hit.id == fields_.selectRectIdx) {
      const MouseState edge = hitTest(state, fields_.selectOriRect, *c);
      deps_.pointer.cursorForMouseState(edge == MouseState::none ? MouseState::anyDrag : edge);
    } else {
      deps_.pointer.cursorForMouseState(lockedByDetection ? MouseState::none : MouseState::anyMove);
    }
  }
  if (lockedByDetection)
    deps_.pointer.setToolTip(deps_.localizedString("tips_detected_rect"));
  else
    deps_.pointer.removeToolTips();
}

// Shifts a copy of the held rectangle and sends it; with nothing held the key does nothing. Camera
// y grows downwards, so up subtracts.
void RegionEditor::handleKeyDown(EditKey key) {
  EditRect rect;
  if (fields_.isStartTransform)
    rect = fields_.selectOriRect;
  else if (fields_.isStartFocusTransform)
    rect = fields_.focusOriRect;
  else
    return;
  switch (key) {
    case EditKey::up: rect.y -= kArrowStep; break;
    case EditKey::down: rect.y += kArrowStep; break;
    case EditKey::left: rect.x -= kArrowStep; break;
    case EditKey::right: rect.x += kArrowStep; break;
    case EditKey::forwardDelete: menuDelete(); break;
    case EditKey::other: break;
  }
  if (fields_.isStartTransform)
    sendTransformingRect(rect);
  else if (fields_.isStartFocusTransform)
    sendFocusRect(rect);
  // Reading back after sending makes the service's rectangle the base of the next key. Without it,
  // repeated presses would send the same position again.
  fetchTransformingRect();
  updateFocusRect();
}
