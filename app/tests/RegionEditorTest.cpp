/*
 * Drives the editor through the rig with pointer, key and refresh steps, and checks what reaches
 * the service, the overlay and the pointer feedback. The scripted part replays gestures and
 * compares the complete call log, so an extra, missing or reordered call fails. The other tests
 * look at what that log cannot show: stored focus fractions, overlay ids, cursors, tool tips and
 * whether a region is held. Every test builds its own rig, and the editor is made to read a focus
 * rectangle or banner icon before a test points at it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "RegionEditFixture.h"

namespace {

using Log = std::vector<std::string>;

// One scripted gesture: window state, steps in content-view points, and the exact service calls.
struct Step {
  // The first five kinds feed input to the editor; focusRect and bannerArea make it read that
  // rectangle from the service again.
  enum Kind { down, drag, up, exit, key, focusRect, bannerArea } kind;
  double x = 0, y = 0;
  // Comes after x and y, so a key step has to write two zeros before its key.
  EditKey editKey = EditKey::other;
};
struct Script {
  const char* name;
  // May be null for a script that runs on the rig as built.
  std::function<void(RegionEditRig&)> setUp;
  std::vector<Step> steps;
  // The full log from the first step on, including the reads made by refresh steps.
  Log expected;
};
void PrintTo(const Script& c, std::ostream* os) { *os << c.name; }

// Changes the window and the service but not the editor, which learns of the rectangle through
// updateFocusRect. Scripts therefore start with a focusRect step, and its read is the first
// expected call. Pressing an edge of this rectangle keeps the held region, while pressing its body
// ends the hold.
void presentationWithFocus(RegionEditRig& rig) {
  rig.window.state.displayMode = Display::presentation;
  // A right edge drag from 1638 to 1798 widens it to 640 + 160 = 800, and the height follows as
  // 450. The vertical centre stays at 1380, so y becomes 1380 - 225 = 1155.
  rig.service.focusRect = IntRect{1000, 1200, 640, 360};  // maxX 1640, maxY 1560
}

class RegionEditScriptTest : public testing::TestWithParam<Script> {};

TEST_P(RegionEditScriptTest, SendsExactlyTheseCalls) {
  const Script& script = GetParam();
  RegionEditRig rig;
  // Runs before the first step, so the editor meets the changed state from the start. An empty
  // function must not be called, as it would throw.
  if (script.setUp) script.setUp(rig);
  for (const Step& s : script.steps) {
    switch (s.kind) {
      // A press on region 7 looks it up, ends the old hold, takes the new one and reads its
      // rectangle. If it is already held, as at the second press at 1398 700, the lookup is the
      // one call made. A tracked region is looked up but not taken, so dragging it sends nothing.
      case Step::down: rig.editor.mouseDown({s.x, s.y}); break;
      // The rectangle sent is the one at the press plus the whole displacement. From 1200 700 to
      // 1300 750 is 100 right and 50 down, so 1000 500 becomes 1100 550. Without a press before
      // it, a drag sends nothing.
      case Step::drag: rig.editor.mouseDragged({s.x, s.y}); break;
      // A release decides about a band by its straight length. From 100 1500 to 106 1508 is 6 and
      // 8, which makes 10 and is dropped; 11 adds a region. In ignore edit 30 and 40 make 50 and
      // are dropped, while 51 adds one. Dropping clears the band with four zeros.
      case Step::up: rig.editor.mouseUp({s.x, s.y}); break;
      // Leaving the view ends the gesture like a release, but in ignore edit a band of 20 is
      // already enough to add a region.
      case Step::exit: rig.editor.mouseExited({s.x, s.y}); break;
      // An arrow moves by 5: up takes y from 500 to 495, then left takes x from 1000 to 995.
      // Forward delete removes the held region. With no region held the focus rectangle moves
      // instead, and with neither nothing is sent.
      case Step::key: rig.editor.handleKeyDown(s.editKey); break;
      case Step::focusRect: rig.editor.updateFocusRect(); break;
      // On a 360 camera this reads nothing from the service, which is why the script for that
      // camera expects no GetViewMoveIconRect.
      case Step::bannerArea: rig.editor.updateBannerArea(); break;
    }
  }
  // Compares order and arguments as well as names, so a change in the editor's call order shows up
  // here.
  EXPECT_EQ(rig.service.log, script.expected);
  // A start location left behind would let a later drag act without a press, so each script has to
  // end in a release or an exit if it pressed.
  EXPECT_FALSE(rig.editor.fields().startLocation) << "every script ends its gesture";
}

// What a first press on the body of region 7 sends; scripts append their own calls to it.
const Log kPick7 = {"FindRect 1200 700", "EndTransformRect", "StartTransformRect 0 7", "GetTransformingRect"};
// Takes the first list by value, so the shared kPick7 stays as it is.
Log concat(Log a, const Log& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Focus and top-down display skip the region lookup and just end the hold, as does a press at x
// 5000, outside the view. A right edge past the seam keeps growing from its start: dragging from
// 258 to 358 makes the width 400 + 100 = 500 while x stays 3700. Turning the base position adds up
// over gestures: 500 to 400 sends 100, and 500 to 450 then sends 150. With a scale that is not a
// number no call is made at all, not even the one that ends a hold.
INSTANTIATE_TEST_SUITE_P(
    Gestures, RegionEditScriptTest,
    testing::Values(
        Script{"pickAndMoveARegion",
               nullptr,
               {{Step::down, 1200, 700}, {Step::drag, 1250, 720}, {Step::drag, 1300, 750}, {Step::up, 1300, 750}},
               concat(kPick7, {"SetTransformingRect 1050 520 400 400", "SetTransformingRect 1100 550 400 400",
                               "GetTransformingRect"})},
        Script{"secondPressOnTheHeldRegionResizesIt",
               nullptr,
               {{Step::down, 1200, 700}, {Step::up, 1200, 700}, {Step::down, 1398, 700}, {Step::drag, 1498, 700},
                {Step::up, 1498, 700}},
               concat(kPick7, {"GetTransformingRect", "FindRect 1398 700", "SetTransformingRect 1000 500 500 400",
                               "GetTransformingRect"})},
        Script{"rightEdgeOverTheSeamAtTheLeftBorder",
               nullptr,
               {{Step::down, 3750, 700}, {Step::up, 3750, 700}, {Step::down, 258, 700}, {Step::drag, 358, 700},
                {Step::up, 358, 700}},
               {"FindRect 3750 700", "EndTransformRect", "StartTransformRect 0 5", "GetTransformingRect",
                "GetTransformingRect", "FindRect 258 700", "SetTransformingRect 3700 500 500 400",
                "GetTransformingRect"}},
        Script{"topEdgeStopsAtTheMinimum",
               [](RegionEditRig& rig) { rig.service.regions[0].rect = {1000, 500, 320, 400}; },
               {{Step::down, 1200, 502}, {Step::drag, 1200, 702}, {Step::up, 1200, 702}},
               {"FindRect 1200 502", "EndTransformRect", "StartTransformRect 0 7", "GetTransformingRect",
                "SetTransformingRect 1000 580 320 320", "GetTransformingRect"}},
        Script{"trackedRegionIsLocked",
               nullptr,
               {{Step::down, 2100, 700}, {Step::drag, 2300, 800}, {Step::up, 2300, 800}},
               {"FindRect 2100 700", "EndTransformRect"}},
        Script{"trackedRegionIsLockedAlsoWhenThePointerLeaves",
               nullptr,
               {{Step::down, 2100, 700}, {Step::drag, 2300, 800}, {Step::exit, 2300, 800}},
               {"FindRect 2100 700", "EndTransformRect"}},
        Script{"detectedRegionIsLockedWhileAutoDetectIsOn",
               [](RegionEditRig& rig) { rig.window.state.isAutoDetect = true; },
               {{Step::down, 2700, 700}, {Step::drag, 2800, 700}, {Step::up, 2800, 700}},
               {"FindRect 2700 700", "EndTransformRect"}},
        Script{"detectedRegionIsEditableWhileAutoDetectIsOff",
               nullptr,
               {{Step::down, 2700, 700}, {Step::drag, 2800, 700}, {Step::up, 2800, 700}},
               {"FindRect 2700 700", "EndTransformRect", "StartTransformRect 0 9", "GetTransformingRect",
                "SetTransformingRect 2700 500 400 400", "GetTransformingRect"}},
        Script{"bandOfTenIsDiscarded",
               nullptr,
               {{Step::down, 100, 1500}, {Step::drag, 106, 1508}, {Step::up, 106, 1508}},
               {"FindRect 100 1500", "EndTransformRect", "SetTempRect 100 1500 106 1508", "SetTempRect 0 0 0 0"}},
        Script{"bandOfElevenAddsARegion",
               nullptr,
               {{Step::down, 100, 1500}, {Step::drag, 111, 1500}, {Step::up, 111, 1500}},
               {"FindRect 100 1500", "EndTransformRect", "SetTempRect 100 1500 111 1500",
                "AddNewRect 100 1500 111 1500"}},
        Script{"ignoreBandOfFiftyIsDiscarded",
               [](RegionEditRig& rig) { rig.window.state.editMode = EditMode::ignore; },
               {{Step::down, 100, 1500}, {Step::up, 130, 1540}},
               {"FindRect 100 1500", "EndTransformRect", "SetTempRect 0 0 0 0"}},
        Script{"ignoreBandOfFiftyOneAddsAnIgnoreArea",
               [](RegionEditRig& rig) { rig.window.state.editMode = EditMode::ignore; },
               {{Step::down, 100, 1500}, {Step::up, 151, 1500}},
               {"FindRect 100 1500", "EndTransformRect", "AddNewRect 100 1500 151 1500"}},
        Script{"leavingUsesTheShortThresholdInIgnoreEdit",
               [](RegionEditRig& rig) { rig.window.state.editMode = EditMode::ignore; },
               {{Step::down, 100, 1500}, {Step::drag, 120, 1500}, {Step::exit, 120, 1500}},
               {"FindRect 100 1500", "EndTransformRect", "SetTempRect 100 1500 120 1500",
                "AddNewRect 100 1500 120 1500"}},
        Script{"noBandInTheFocusMode",
               [](RegionEditRig& rig) { rig.window.state.displayMode = Display::focus; },
               {{Step::down, 1200, 700}, {Step::drag, 1400, 900}, {Step::up, 1400, 900}},
               {"EndTransformRect"}},
        Script{"noBandInTheTopDownMode",
               [](RegionEditRig& rig) { rig.window.state.displayMode = Display::topDown; },
               {{Step::down, 100, 1500}, {Step::drag, 400, 1700}, {Step::exit, 400, 1700}},
               {"EndTransformRect"}},
        Script{"focusRectRightEdgeKeepsTheRegionSelection",
               presentationWithFocus,
               {{Step::focusRect}, {Step::down, 1638, 1300}, {Step::drag, 1798, 1300}, {Step::up, 1798, 1300}},
               {"GetFocusModeManualRect", "FindRect 1638 1300", "SetFocusModeManualRect 1000 1155 800 450",
                "GetFocusModeManualRect", "GetTransformingRect"}},
        Script{"focusRectBodyDragDropsTheRegionSelection",
               presentationWithFocus,
               {{Step::focusRect}, {Step::down, 1300, 1300}, {Step::drag, 1350, 1250}, {Step::up, 1350, 1250}},
               {"GetFocusModeManualRect", "FindRect 1300 1300", "EndTransformRect",
                "SetFocusModeManualRect 1050 1150 640 360", "GetFocusModeManualRect", "GetTransformingRect"}},
        Script{"focusRectTopEdgeStopsAt320By180",
               presentationWithFocus,
               {{Step::focusRect}, {Step::down, 1300, 1202}, {Step::drag, 1300, 1462}, {Step::up, 1300, 1462}},
               {"GetFocusModeManualRect", "FindRect 1300 1202", "SetFocusModeManualRect 1160 1380 320 180",
                "GetFocusModeManualRect", "GetTransformingRect"}},
        Script{"focusRectKeysAfterARelease",
               presentationWithFocus,
               {{Step::focusRect}, {Step::down, 100, 1800}, {Step::up, 100, 1800}, {Step::key, 0, 0, EditKey::right}},
               {"GetFocusModeManualRect", "FindRect 100 1800", "EndTransformRect", "SetTempRect 0 0 0 0",
                "SetFocusModeManualRect 1005 1200 640 360", "GetTransformingRect", "GetFocusModeManualRect"}},
        Script{"bannerDrag",
               [](RegionEditRig& rig) {
                 // The icon can be dragged only with this off; on a 360 camera the same press goes
                 // to the region lookup.
                 rig.window.state.is360Camera = false;
                 // The width enters the base: the rig's 3840 would give 140 - 640 = -500. From
                 // -180, the drag of 50 down sends -130.
                 rig.window.state.cameraWidth = 1920;
                 rig.window.state.cameraHeight = 1080;
               },
               // The icon is 900,100 120 x 40: the base is 140 - 1920 / 6 = -180.
               {{Step::bannerArea}, {Step::down, 950, 120}, {Step::drag, 950, 170}, {Step::up, 950, 170}},
               {"GetViewMoveIconRect", "SetHeightOffsetFor180Video -130", "GetViewMoveIconRect"}},
        Script{"bannerIconIsIgnoredOnA360Camera",
               nullptr,
               {{Step::bannerArea}, {Step::down, 950, 120}, {Step::up, 950, 120}},
               {"FindRect 950 120", "EndTransformRect", "SetTempRect 0 0 0 0"}},
        Script{"basePositionTurnAccumulates",
               [](RegionEditRig& rig) { rig.window.state.editMode = EditMode::fov; },
               {{Step::down, 500, 1500}, {Step::drag, 400, 1500}, {Step::up, 400, 1500}, {Step::down, 500, 1500},
                {Step::drag, 450, 1500}, {Step::up, 450, 1500}},
               {"FindRect 500 1500", "EndTransformRect", "setContentOffset 100", "FindRect 500 1500",
                "EndTransformRect", "setContentOffset 150"}},
        Script{"arrowKeysWithNothingHeldDoNothing",
               nullptr,
               {{Step::key, 0, 0, EditKey::up}, {Step::key, 0, 0, EditKey::forwardDelete}},
               {}},
        Script{"arrowKeysMoveTheHeldRegionByFive",
               nullptr,
               {{Step::down, 1200, 700}, {Step::up, 1200, 700}, {Step::key, 0, 0, EditKey::up},
                {Step::key, 0, 0, EditKey::left}, {Step::key, 0, 0, EditKey::forwardDelete}},
               concat(kPick7, {"GetTransformingRect", "SetTransformingRect 1000 495 400 400", "GetTransformingRect",
                               "SetTransformingRect 995 495 400 400", "GetTransformingRect", "RemoveRect 0 7",
                               "SetTransformingRect 995 495 400 400", "GetTransformingRect"})},
        Script{"dragsAndReleasesWithoutAPressDoNothing",
               nullptr,
               {{Step::drag, 500, 500}, {Step::up, 600, 600}},
               {}},
        Script{"pressOutsideTheViewDropsTheSelection",
               nullptr,
               {{Step::down, 1200, 700}, {Step::up, 1200, 700}, {Step::down, 5000, 700}, {Step::up, 5000, 700}},
               concat(kPick7, {"GetTransformingRect", "EndTransformRect"})},
        Script{"pointsAreScaledIntoCameraPixels",
               [](RegionEditRig& rig) {
                 // The frame's origin is taken off before scaling: (610 - 10) * 2 = 1200 and (466
                 // - 20) * 2 = 892. The drag of 50 points is 100 camera pixels, so the height
                 // grows from 400 to 500.
                 rig.window.state.controlViewFrame = {10, 20, 1920, 960};
                 rig.window.state.controlViewWidthMultiple = 2;
                 rig.window.state.controlViewHeightMultiple = 2;
               },
               // Camera y 892 is within the doubled margin of the bottom edge at 900.
               {{Step::down, 610, 466}, {Step::drag, 610, 516}, {Step::up, 610, 516}},
               {"FindRect 1200 892", "EndTransformRect", "StartTransformRect 0 7", "GetTransformingRect",
                "SetTransformingRect 1000 500 400 500", "GetTransformingRect"}},
        Script{"positionsThatDoNotConvertAreNotSent",
               [](RegionEditRig& rig) { rig.window.state.controlViewWidthMultiple = std::nan(""); },
               {{Step::down, 1200, 700}, {Step::drag, 1300, 700}, {Step::up, 1300, 700}},
               {}}),
    [](const testing::TestParamInfo<Script>& info) { return std::string(info.param.name); });

TEST(RegionEditorTest, FocusRectDragStoresFractionsForTheModeOnly) {
  RegionEditRig rig;
  presentationWithFocus(rig);
  // Has to follow the set-up, or the press below would not find an edge at 1638.
  rig.editor.updateFocusRect();
  rig.editor.mouseDown({1638, 1300});
  rig.editor.mouseDragged({1798, 1300});
  // The widened rectangle 1000 1155 800 450, each value divided by the camera's width or height.
  EXPECT_EQ(rig.presentRect.front(), (FocusRect{1000.0 / 3840, 1155.0 / 1920, 800.0 / 3840, 450.0 / 1920}));
  // Presentation display writes its own list, so the one for the focus display keeps its default.
  EXPECT_EQ(rig.manualFocusRect.front(), FocusRect::defaultRect());

  // The display changes in the middle of the gesture, with no new press, so the next drag goes to
  // the other list.
  rig.window.state.displayMode = Display::focus;
  rig.presentRect.clear();
  // Measured from the press at 1638 and applied to the width at the press: 640 + 320 = 960.
  // Applied to the width of 800 already reached, it would give 1120.
  rig.editor.mouseDragged({1638 + 320, 1300});
  EXPECT_TRUE(rig.presentRect.empty()) << "an empty list stays empty";
  EXPECT_EQ(rig.manualFocusRect.front().w, 960.0 / 3840);
}

TEST(RegionEditorTest, FocusRectKeepsTheLastReadingWhenTheServiceHasNone) {
  RegionEditRig rig;
  presentationWithFocus(rig);
  rig.editor.updateFocusRect();
  // From here the service leaves the caller's -1s in place, which the editor must not take for a
  // rectangle.
  rig.service.focusRect.reset();
  rig.editor.updateFocusRect();
  EXPECT_EQ(rig.editor.fields().focusOriRect, (EditRect{1000, 1200, 640, 360}));
  // Tracking areas are renewed at both updates, also at the one that brought no new rectangle.
  EXPECT_EQ(rig.window.trackingAreaRenewals, 2);
}

TEST(RegionEditorTest, SelectionReachesTheOverlayAndAFailedHoldHoldsNothing) {
  RegionEditRig rig;
  rig.editor.mouseDown({1200, 700});
  EXPECT_EQ(rig.window.selectedRectId, 7);
  EXPECT_TRUE(rig.editor.fields().isStartTransform);
  // One press gives one cursor line, chosen by the handle hit, here the body.
  EXPECT_EQ(rig.pointer.log, Log{"cursor anyDrag"});
  rig.editor.mouseUp({1200, 700});

  // The service finds no region 42 and refuses the hold. The overlay is told the id all the same,
  // so the selected id alone does not prove that a region is held.
  rig.editor.selectRegion(true, 42);  // no such region
  EXPECT_FALSE(rig.editor.fields().isStartTransform);
  EXPECT_EQ(rig.window.selectedRectId, 42);
}

TEST(RegionEditorTest, PoweredByImageOpensTheWebsiteAndHandlingGoesOn) {
  RegionEditRig rig;
  rig.window.state.showPowerby = true;
  // Covers x 1100 to 1300 and y 600 to 800, so the press at 1200 700 lies both in the image and in
  // region 7.
  rig.window.state.powerbyFrame = EditRect{1100, 600, 200, 200};
  rig.editor.mouseDown({1200, 700});
  EXPECT_EQ(rig.window.websiteOpened, 1);
  // Opening the website does not use up the press: the region below is selected as well.
  EXPECT_EQ(rig.window.selectedRectId, 7);
  rig.editor.mouseUp({1200, 700});

  // The frame stays set, so the flag alone keeps the second press from opening the website.
  rig.window.state.showPowerby = false;
  rig.editor.mouseDown({1200, 700});
  EXPECT_EQ(rig.window.websiteOpened, 1);
}

// Pointer moves: the hovered id, the cursor and the tool tip.
struct MoveCase {
  const char* name;
  std::function<void(RegionEditRig&)> setUp;
  EditPoint point;
  // 0 means no region under the pointer, and -99 that the editor did not set the id.
  int hovered;
  Log pointer;
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class RegionMoveTest : public testing::TestWithParam<MoveCase> {};

TEST_P(RegionMoveTest, SetsCursorHoverAndToolTip) {
  const MoveCase& c = GetParam();
  RegionEditRig rig;
  // A mark the editor does not use as an id, so a case can tell an untouched hover from one set to
  // 0.
  rig.window.hoveringRectId = -99;
  if (c.setUp) c.setUp(rig);
  // Set-up may press and release, which logs cursors; those lines must not count as results of the
  // move.
  rig.pointer.log.clear();
  rig.editor.mouseMoved(c.point);
  EXPECT_EQ(rig.window.hoveringRectId, c.hovered);
  EXPECT_EQ(rig.pointer.log, c.pointer);
}

// Ends the gesture but keeps region 7 held, so the following move is a plain hover over a selected
// region.
void selectRegion7(RegionEditRig& rig) {
  rig.editor.mouseDown({1200, 700});
  rig.editor.mouseUp({1200, 700});
}

// Over a selected region the cursor shows the handle, over another editable one anyMove. A tracked
// region leaves the cursor alone unless its rectangle is not drawn. The order within a log counts
// too: on the empty picture the tool tip goes before the cursor is set, over a region after it.
// The banner icon, a lost connection and base position editing leave the hovered id untouched.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegionMoveTest,
    testing::Values(
        MoveCase{"emptyPicture", nullptr, {100, 1500}, 0, {"removeToolTips", "cursor none"}},
        MoveCase{"unselectedRegion", nullptr, {1200, 700}, 7, {"cursor anyMove", "removeToolTips"}},
        MoveCase{"selectedRegionEdge", selectRegion7, {1398, 700}, 7, {"cursor dragRight", "removeToolTips"}},
        MoveCase{"selectedRegionBody", selectRegion7, {1200, 700}, 7, {"cursor anyDrag", "removeToolTips"}},
        MoveCase{"trackedRegionLeavesTheCursor", nullptr, {2100, 700}, 8, {"removeToolTips"}},
        MoveCase{"undrawnTrackedRegion",
                 [](RegionEditRig& rig) { rig.window.state.drawTrackingRect = false; },
                 {2100, 700},
                 8,
                 {"cursor none", "removeToolTips"}},
        MoveCase{"undrawnNormalRegion",
                 [](RegionEditRig& rig) { rig.window.state.drawNormalRect = false; },
                 {1200, 700},
                 7,
                 {"cursor none", "removeToolTips"}},
        MoveCase{"detectedRegionWhileAutoDetectIsOn",
                 [](RegionEditRig& rig) { rig.window.state.isAutoDetect = true; },
                 {2700, 700},
                 9,
                 {"cursor none", "toolTip tips_detected_rect"}},
        MoveCase{"focusRectEdge",
                 [](RegionEditRig& rig) {
                   // Must come before the update, which reads the rectangle from the service. Its
                   // bottom edge is at 1560, so a pointer at 1558 is within the margin.
                   presentationWithFocus(rig);
                   rig.editor.updateFocusRect();
                 },
                 {1300, 1558},
                 0,
                 {"cursor dragBottom", "toolTip fixed_rect_hint"}},
        MoveCase{"bannerIcon",
                 [](RegionEditRig& rig) {
                   // Cleared before the update, because on a 360 camera the icon's rectangle is
                   // not read.
                   rig.window.state.is360Camera = false;
                   rig.editor.updateBannerArea();
                 },
                 {950, 120},
                 -99,
                 {"cursor anyMove"}},
        MoveCase{"notConnected", [](RegionEditRig& rig) { rig.window.state.connected = false; }, {1200, 700}, -99, {}},
        MoveCase{"editingTheBasePosition",
                 [](RegionEditRig& rig) { rig.window.state.editMode = EditMode::fov; },
                 {1200, 700},
                 -99,
                 {}}),
    [](const testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST(RegionEditorTest, ExitAlwaysLeavesTheArrow) {
  RegionEditRig rig;
  rig.editor.mouseDown({1200, 700});
  rig.editor.mouseDragged({1300, 700});
  // Drops the cursor line of the press, so the check below sees only what leaving adds.
  rig.pointer.log.clear();
  rig.editor.mouseExited({1300, 700});
  EXPECT_EQ(rig.pointer.log, Log{"cursor none"});
  // Leaving finishes the drag the way a release does, with a last read of the held rectangle.
  EXPECT_EQ(rig.service.log.back(), "GetTransformingRect");
  // The next press on this region can therefore go on without taking it again.
  EXPECT_TRUE(rig.editor.fields().isStartTransform) << "the region stays held";
}

}  // namespace
