/*
 * Checks the region editor's right-click menu from its contents to its effects. The table cases
 * give BuildRegionMenu a hit, a pin state and the editor modes and compare the items that come
 * back. The context menu tests then send clicks through a RegionEditRig, whose service log shows
 * the exact order of calls, and the command tests run the actions. A right click makes the editor
 * remember a region, and the commands that follow act on it, so the click has to come first.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "RegionEditFixture.h"

namespace {

using Kind = RegionMenuItem::Kind;
using Log = std::vector<std::string>;

// Items as "kind[+checked][-disabled]".
std::vector<std::string> describe(const RegionMenu& menu) {
  std::vector<std::string> out;
  for (const RegionMenuItem& item : menu.items) {
    // Indexed by the numeric value of Kind, so the names must follow the order of its enumerators,
    // and a new kind needs an entry here before it can appear in a menu.
    static const char* names[] = {"tracking", "pin", "delete", "detect", "detectOnce", "autoTracking", "clearAll"};
    std::string s = names[static_cast<int>(item.kind)];
    if (item.checked) s += "+checked";
    if (!item.enabled) s += "-disabled";
    out.push_back(s);
  }
  return out;
}

// One row of the table: the inputs of BuildRegionMenu and the descriptions expected back, in menu
// order. modes changes a default state and may be null when the defaults are wanted.
struct MenuCase {
  const char* name;
  RegionHit hit;
  bool pinned;
  std::function<void(RegionEditState&)> modes;
  std::vector<std::string> items;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failures
// instead of the raw bytes of the struct.
void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

class RegionMenuItemsTest : public testing::TestWithParam<MenuCase> {};

TEST_P(RegionMenuItemsTest, OffersTheseItems) {
  const MenuCase& c = GetParam();
  RegionEditState state;
  if (c.modes) c.modes(state);
  EXPECT_EQ(describe(BuildRegionMenu({c.hit, c.pinned, state})), c.items);
}

// The flags stand for found, tracked and detected, followed by the region index. The indexes
// differ so that the hits can't be mistaken for one another.
const RegionHit kNothing{};
const RegionHit kNormal{true, false, false, 7};
const RegionHit kTracked{true, true, false, 8};
const RegionHit kDetected{true, false, true, 9};
const RegionHit kDetectedTracked{true, true, true, 10};

// The rows pin down which condition wins. A spot without a region offers the detection commands,
// or nothing in ignore editing. Body fit and audio fit take "pin" away from a normal region, and
// ignore editing leaves it just "delete". The last argument names each test after its row, so
// names must be unique and consist of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegionMenuItemsTest,
    testing::Values(
        MenuCase{"emptySpot", kNothing, false, nullptr, {"detect", "clearAll"}},
        MenuCase{"emptySpotWhileDetecting", kNothing, false, [](auto& s) { s.isAutoDetect = true; },
                 {"detect+checked", "clearAll"}},
        MenuCase{"emptySpotNewDetectLayout", kNothing, false, [](auto& s) { s.enableNewDetectLayout = true; },
                 {"detectOnce", "autoTracking", "clearAll"}},
        MenuCase{"detectOnceDisabledWhileFaceAutoTracking", kNothing, false,
                 [](auto& s) {
                   // Both flags are needed: the first brings in the "detectOnce" and
                   // "autoTracking" items, and the second ticks "autoTracking" and greys out
                   // "detectOnce".
                   s.enableNewDetectLayout = true;
                   s.isFaceAutoTracking = true;
                 },
                 {"detectOnce-disabled", "autoTracking+checked", "clearAll"}},
        MenuCase{"emptySpotInIgnoreEdit", kNothing, false, [](auto& s) { s.editMode = EditMode::ignore; }, {}},
        MenuCase{"normalRegion", kNormal, false, nullptr, {"tracking", "pin", "delete"}},
        MenuCase{"pinnedTrackedRegion", kTracked, true, nullptr, {"tracking+checked", "pin+checked", "delete"}},
        MenuCase{"normalRegionBodyFit", kNormal, false, [](auto& s) { s.displayMode = Display::bodyFit; },
                 {"tracking", "delete"}},
        MenuCase{"normalRegionAudioFit", kNormal, false, [](auto& s) { s.displayMode = Display::audioFit; },
                 {"tracking", "delete"}},
        MenuCase{"ignoreArea", kNormal, false, [](auto& s) { s.editMode = EditMode::ignore; }, {"delete"}},
        MenuCase{"undrawnRegionGetsTheEmptySpotItems", kNormal, false, [](auto& s) { s.drawNormalRect = false; },
                 {"detect", "clearAll"}},
        MenuCase{"undrawnTrackedRegion", kTracked, false,
                 [](auto& s) {
                   // A tracked region depends on drawTrackingRect, as a normal one does on
                   // drawNormalRect. When it isn't drawn, the click counts as one on an empty spot
                   // and gets the new-layout items.
                   s.drawTrackingRect = false;
                   s.enableNewDetectLayout = true;
                 },
                 {"detectOnce", "autoTracking", "clearAll"}},
        MenuCase{"detectedRegion", kDetected, false, nullptr, {"tracking", "pin", "delete"}},
        MenuCase{"detectedRegionBodyFit", kDetected, false, [](auto& s) { s.displayMode = Display::bodyFit; },
                 {"tracking", "delete"}},
        MenuCase{"trackedDetectedRegionWhileAutoTracking", kDetectedTracked, false,
                 [](auto& s) { s.isAutoTracking = true; }, {"pin"}},
        MenuCase{"detectedRegionIgnoresIgnoreEditAndDrawing", kDetected, false,
                 [](auto& s) {
                   // Either of these settings would change the menu of a normal region; a detected
                   // one keeps its full menu under both.
                   s.editMode = EditMode::ignore;
                   s.drawNormalRect = false;
                 },
                 {"tracking", "pin", "delete"}}),
    [](const testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

TEST(RegionMenuItemsTest, TitlesAreTheLanguageKeys) {
  RegionEditState state;
  state.enableNewDetectLayout = true;
  const RegionMenu empty = BuildRegionMenu({kNothing, false, state});
  EXPECT_EQ(empty.title, "Contextual menu");
  std::vector<std::string> keys;
  // Both menus are gathered into one list: the first three keys come from the empty spot, the last
  // three from the normal region.
  for (const auto& item : empty.items) keys.push_back(item.titleKey);
  for (const auto& item : BuildRegionMenu({kNormal, false, state}).items) keys.push_back(item.titleKey);
  EXPECT_EQ(keys, (std::vector<std::string>{"control_panel_detect_name", "control_panel_tracking_name",
                                            "menu_edit_remove_name", "rect_menu_tracking_name", "rect_menu_pin_name",
                                            "rect_menu_delete_name"}));
}

TEST(RegionContextMenuTest, NoMenuInFocusOrTopDownOrOutsideTheView) {
  for (Display mode : {Display::focus, Display::topDown}) {
    RegionEditRig rig;
    rig.window.state.displayMode = mode;
    EXPECT_FALSE(rig.contextMenu.rightMouseDown({1200, 700}));
    // The empty log shows that the refusal comes before FindRect, so a click in these modes leaves
    // the service untouched.
    EXPECT_TRUE(rig.service.log.empty());
  }
  RegionEditRig rig;
  // x = 5000 lies to the right of the picture, and the click is likewise dropped before any hit
  // test.
  EXPECT_FALSE(rig.contextMenu.rightMouseDown({5000, 700}));
  EXPECT_TRUE(rig.service.log.empty());
}

TEST(RegionContextMenuTest, ClickOnAnEditableRegionSelectsAndHoldsIt) {
  RegionEditRig rig;
  ASSERT_TRUE(rig.contextMenu.rightMouseDown({1200, 700}));
  // The order matters: the region is looked up and its pin state read, then any earlier hold is
  // ended before the new one starts, and last the held rectangle is fetched.
  EXPECT_EQ(rig.service.log, (Log{"FindRect 1200 700", "IsRectPinned 7", "EndTransformRect", "StartTransformRect 0 7",
                                  "GetTransformingRect"}));
  EXPECT_EQ(rig.pointer.log, Log{"cursor anyDrag"});
  EXPECT_EQ(rig.window.selectedRectId, 7);
  EXPECT_TRUE(rig.editor.fields().isStartTransform);

  rig.service.log.clear();
  ASSERT_TRUE(rig.contextMenu.rightMouseDown({1210, 700}));  // the same region again
  // Region 7 is already selected, so its hold is neither ended first nor its rectangle fetched
  // again.
  EXPECT_EQ(rig.service.log, (Log{"FindRect 1210 700", "IsRectPinned 7", "StartTransformRect 0 7"}));
}

TEST(RegionContextMenuTest, TrackingATrackedRegionUntracksItAndLeavesNothingSelected) {
  RegionEditRig rig;
  const auto menu = rig.contextMenu.rightMouseDown({2100, 700});
  ASSERT_TRUE(menu);
  EXPECT_TRUE(menu->items.front().checked);
  EXPECT_EQ(rig.window.selectedRectId, -1) << "a tracked region is not selected";
  rig.service.log.clear();
  rig.commands.menuTrack();
  // The leading 1 goes with a region that is tracked, as region 8 is; the untracked regions 7 and
  // 9 are passed with 0.
  EXPECT_EQ(rig.service.log, (Log{"ChangeRectTracked 1 8", "EndTransformRect"}));
  EXPECT_EQ(rig.editor.fields().selectRectIdx, -1);
  EXPECT_EQ(rig.window.selectedRectId, -1);
}

TEST(RegionContextMenuTest, DeleteRemovesADetectedRegionThatWasNotSelected) {
  RegionEditRig rig;
  rig.window.state.isAutoDetect = true;
  const auto menu = rig.contextMenu.rightMouseDown({2700, 700});
  ASSERT_TRUE(menu);
  EXPECT_EQ(describe(*menu), (std::vector<std::string>{"tracking", "pin", "delete"}));
  // The window shows no selection, yet the commands below reach region 9: they use the index the
  // editor remembered from the click, not selectedRectId.
  EXPECT_EQ(rig.window.selectedRectId, -1);
  rig.service.log.clear();
  rig.commands.menuDelete();
  // Run right after the delete to show that the remembered index survives it, which is why PinRect
  // still receives 9.
  rig.commands.menuPin();
  EXPECT_EQ(rig.service.log, (Log{"RemoveRect 0 9", "PinRect 9"}));
  EXPECT_EQ(rig.editor.fields().selectRectIdx, 9) << "delete keeps the selection";
}

TEST(RegionContextMenuTest, ClickOnEmptyPictureDropsTheSelection) {
  RegionEditRig rig;
  // A left click first selects region 7, so that the right click on empty picture has a hold to
  // end.
  rig.editor.mouseDown({1200, 700});
  rig.editor.mouseUp({1200, 700});
  rig.service.log.clear();
  ASSERT_TRUE(rig.contextMenu.rightMouseDown({100, 1500}));
  // The pin state is asked for even when nothing was found, with index 0.
  EXPECT_EQ(rig.service.log, (Log{"FindRect 100 1500", "IsRectPinned 0", "EndTransformRect"}));
  EXPECT_EQ(rig.editor.fields().selectRectIdx, -1);
  EXPECT_FALSE(rig.editor.fields().isStartTransform);
}

TEST(RegionCommandsTest, SwitchesAndServiceWideCommands) {
  RegionEditRig rig;
  rig.commands.menuDetectBody();
  // Toggled twice, false to true and back to false, so the switch ends where it began while two
  // notifications wait in the main queue.
  rig.commands.menuAutoTrack();
  rig.commands.menuAutoTrack();
  rig.commands.menuDetectOnce();
  EXPECT_TRUE(rig.switches.isAutoDetect->value());
  EXPECT_FALSE(rig.switches.isFaceAutoTracking->value());
  EXPECT_TRUE(rig.switches.isFaceAutoDetect->value());
  std::vector<bool> seen;
  // Added after the toggles and still told about both, because delivery happens in Drain. Both
  // notifications carry false, the value at delivery, not the true that the first toggle set.
  rig.switches.isFaceAutoTracking->addValueChanged([&](bool v) { seen.push_back(v); });
  rig.mainQueue.Drain();
  EXPECT_EQ(seen, (std::vector<bool>{false, false})) << "each toggle notifies";

  rig.commands.menuCleanAll();
  rig.commands.menuTrackAll();
  rig.commands.menuUntrackAll();
  // The switch commands run earlier left no trace here: they change switches and don't call the
  // service.
  EXPECT_EQ(rig.service.log, (Log{"ClearAllRect", "TrackAllRects", "UntrackAllRects"}));
  // Default-made switches hold nothing to toggle, and the constructor rejects them at once instead
  // of failing at the first command.
  EXPECT_THROW(RegionCommands(rig.editor, DetectionSwitches{}), std::invalid_argument);
}

TEST(RegionCommandsTest, TransformHoldsTheRememberedRegion) {
  RegionEditRig rig;
  rig.window.state.displayMode = Display::presentation;
  // Sets the remembered region without a click, so the log holds only what menuTransform does.
  rig.editor.setClickedRegion(false, 7);
  rig.commands.menuTransform();
  EXPECT_TRUE(rig.editor.fields().isStartTransform);
  // In presentation mode the rectangle is read with GetFocusModeManualRect, not with
  // GetTransformingRect as in the click tests.
  EXPECT_EQ(rig.service.log, (Log{"StartTransformRect 0 7", "GetFocusModeManualRect"}));
  EXPECT_EQ(rig.window.basePanelHidden, 1);

  // The rig has no region 42, so the hold fails and the panel's hide count stays at 1.
  rig.editor.setClickedRegion(false, 42);
  rig.commands.menuTransform();
  EXPECT_FALSE(rig.editor.fields().isStartTransform);
  EXPECT_EQ(rig.window.basePanelHidden, 1) << "nothing held, the panel stays";
}

}  // namespace
