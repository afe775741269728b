/*
 * Sends real Qt events to a small widget tree and checks what RegionEditFilter makes of them in
 * the service log, cursor, tooltip and menu. An event reaches the watched control view, the filter
 * turns its position into camera pixels, and the editor, context menu or commands do the rest. The
 * fixture builds its own editor around the rig's service and window, so that pointer feedback acts
 * on real widgets. Widget geometry and the window state's copy of it must agree, or the positions
 * no longer match.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

#include "QtRegionPointerFeedback.h"
#include "RegionEditFilter.h"
#include "RegionEditFixture.h"

namespace {

using Log = std::vector<std::string>;

// A 960 x 480 control view at (50, 50) of its content view shows the 3840 x 1920 panorama, four
// camera pixels per point: control-view point (300, 175) is camera pixel (1200, 700).
class RegionEditFilterTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Qt allows one application object per process and widgets need it first, so it is made once
    // for the suite, before any fixture is constructed, and not at all if one exists.
    if (!QApplication::instance()) app_ = std::make_unique<QApplication>(argc_, argv_);
  }
  // Ends the application here instead of during static destruction; if the suite didn't create it,
  // app_ is empty and this does nothing.
  static void TearDownTestSuite() { app_.reset(); }
  // QApplication keeps a reference to argc and uses argv for its whole life, so both are static
  // and not locals of SetUpTestSuite.
  static inline int argc_ = 1;
  static inline char name_[] = "app_region_editing_test";
  static inline char* argv_[] = {name_, nullptr};
  static inline std::unique_ptr<QApplication> app_;

  RegionEditFilterTest()
      : pointer_(controlView_, content_, imageFolder_.path().toStdString()),
        editor_({Always(rig_.service), rig_.window, pointer_, [](std::string_view key) { return "<" + std::string(key) + ">"; },
                 rig_.presentRect, rig_.manualFocusRect}),
        contextMenu_(editor_, rig_.window, pointer_),
        commands_(editor_, rig_.switches),
        filter_(content_, {editor_, contextMenu_, commands_,
                           [](std::string_view key) { return "<" + std::string(key) + ">"; }}) {
    content_.resize(1060, 580);
    controlView_.setGeometry(50, 50, 960, 480);
    // Repeats the widget geometry for the editor. The multiples are camera pixels per point: 3840
    // / 960 = 4 across and 1920 / 480 = 4 down.
    rig_.window.state.controlViewFrame = {50, 50, 960, 480};
    rig_.window.state.controlViewWidthMultiple = 4;
    rig_.window.state.controlViewHeightMultiple = 4;
    filter_.watch(controlView_);
  }

  void mouse(QEvent::Type type, QPointF local, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, local, controlView_.mapToGlobal(local), button, buttons, Qt::NoModifier);
    // sendEvent delivers before it returns, so a test can check the log on the next line without
    // running an event loop.
    QApplication::sendEvent(&controlView_, &event);
  }
  void press(QPointF p, Qt::MouseButton b = Qt::LeftButton) { mouse(QEvent::MouseButtonPress, p, b, b); }
  // As in Qt's own move events, no button caused the event and the held one appears only in the
  // button set. That set is what tells a drag from a hover.
  void drag(QPointF p) { mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
  void hover(QPointF p) { mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); }
  void release(QPointF p) { mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }
  void leave() {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&controlView_, &event);
  }
  bool key(int code) {
    QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier);
    QApplication::sendEvent(&controlView_, &event);
    return event.isAccepted();
  }

  // Members are built in this order and destroyed in reverse. The feedback needs the folder and
  // both widgets, the editor needs the feedback, and the filter, which refers to nearly
  // everything, comes last and goes first.
  QTemporaryDir imageFolder_;
  RegionEditRig rig_;
  QWidget content_;
  // A child of content_ but also a member, so it must be declared after it: it is then destroyed
  // first and leaves its parent, which would otherwise try to delete it.
  QWidget controlView_{&content_};
  QtRegionPointerFeedback pointer_;
  RegionEditor editor_;
  RegionContextMenu contextMenu_;
  RegionCommands commands_;
  RegionEditFilter filter_;
};

// The calls made by a left press on region 7. Unlike a right click, it doesn't ask for the pin
// state.
const Log kPick7 = {"FindRect 1200 700", "EndTransformRect", "StartTransformRect 0 7", "GetTransformingRect"};

TEST_F(RegionEditFilterTest, PressDragReleaseMovesARegion) {
  press({300, 175});
  drag({325, 180});
  release({325, 180});
  Log expected = kPick7;
  // The drag of 25 by 5 points is 100 by 20 camera pixels, which takes region 7 from (1000, 500)
  // to (1100, 520) with its size of 400 unchanged.
  expected.insert(expected.end(), {"SetTransformingRect 1100 520 400 400", "GetTransformingRect"});
  EXPECT_EQ(rig_.service.log, expected);
  EXPECT_TRUE(controlView_.hasMouseTracking());
}

TEST_F(RegionEditFilterTest, ReleaseOutsideTheViewEndsTheGestureAsLeavingDoes) {
  rig_.window.state.editMode = EditMode::ignore;
  press({25, 375});  // camera (100, 1500), empty picture
  drag({30, 375});
  release({-20, 375});  // Qt delivers it to the pressed view: outside by 20 points
  // The arguments are two corners, the start and the current point, not a size. Dragging to x = 30
  // gives 120, and the release at -20 gives -80, which is passed on without being clamped to the
  // picture.
  EXPECT_EQ(rig_.service.log, (Log{"FindRect 100 1500", "EndTransformRect", "SetTempRect 100 1500 120 1500",
                                   "AddNewRect 100 1500 -80 1500"}));
  EXPECT_FALSE(editor_.fields().startLocation);
  EXPECT_EQ(controlView_.cursor().shape(), Qt::ArrowCursor);

  rig_.service.log.clear();
  release({-20, 375});  // no gesture: nothing
  EXPECT_TRUE(rig_.service.log.empty());
}

TEST_F(RegionEditFilterTest, WatchingTheContentViewTooHandlesEachEventOnce) {
  filter_.watch(content_);
  hover({300, 175});
  // Both views are now watched, and Qt can pass a mouse event the child doesn't accept on to its
  // parent. A single FindRect shows that the event isn't handled a second time there.
  EXPECT_EQ(rig_.service.log, Log{"FindRect 1200 700"});
  press({300, 175});
  release({300, 175});
  rig_.service.log.clear();

  // A press on the content view beside the preview drops the selection.
  QMouseEvent outside(QEvent::MouseButtonPress, QPointF(20, 20), content_.mapToGlobal(QPointF(20, 20)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&content_, &outside);
  EXPECT_EQ(rig_.service.log, Log{"EndTransformRect"});
  EXPECT_EQ(editor_.fields().selectRectIdx, -1);
}

TEST_F(RegionEditFilterTest, ArrowKeysMoveTheHeldRegionAndOtherKeysPassOn) {
  press({300, 175});
  release({300, 175});
  rig_.service.log.clear();
  EXPECT_TRUE(key(Qt::Key_Up));
  // One press of the arrow moves the region by 5 camera pixels, from y = 500 to 495, and not by a
  // whole point, which would be 4.
  EXPECT_EQ(rig_.service.log, (Log{"SetTransformingRect 1000 495 400 400", "GetTransformingRect"}));
  rig_.service.log.clear();
  QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
  // Calls the handler directly to see its answer: false lets the key go on to others, true means
  // it was used.
  EXPECT_FALSE(filter_.handleKeyPress(other));
  QKeyEvent remove(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  EXPECT_TRUE(filter_.handleKeyPress(remove));
  // The removal is the third call, after two others that the delete key causes; at() throws if
  // fewer were made.
  EXPECT_EQ(rig_.service.log.at(2), "RemoveRect 0 7");
}

TEST_F(RegionEditFilterTest, LeavingEndsTheGestureAndShowsTheArrow) {
  press({300, 175});
  drag({325, 175});
  rig_.service.log.clear();
  leave();
  // Leaving only reads the rectangle again: the region stays where the drag put it, with no
  // further move and no end of the hold.
  EXPECT_EQ(rig_.service.log, Log{"GetTransformingRect"});
  EXPECT_EQ(controlView_.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(RegionEditFilterTest, CursorImagesWithTheirHotSpotOrTheNearestShape) {
  hover({300, 175});  // an unselected region: "icon_any_move", not in the folder
  EXPECT_EQ(controlView_.cursor().shape(), Qt::SizeAllCursor);

  QImage image(26, 26, QImage::Format_ARGB32);
  image.fill(Qt::black);
  // The image has to be in the folder before the hover that asks for it. The hover above found no
  // file and fell back to a standard shape.
  ASSERT_TRUE(image.save(QDir(imageFolder_.path()).filePath("icon_right.png")));
  press({300, 175});
  release({300, 175});
  // Region 7 spans x from 1000 to 1400, and 349.5 * 4 = 1398 is 2 pixels inside the edge. The
  // region must be selected first, since an unselected one gives the move cursor.
  hover({349.5, 175});  // camera x 1398: the selected region's right edge
  EXPECT_EQ(controlView_.cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(controlView_.cursor().hotSpot(), QPoint(10, 6));
}

TEST_F(RegionEditFilterTest, ToolTipOnADetectedRegionWhileAutoDetectIsOn) {
  rig_.window.state.isAutoDetect = true;
  hover({675, 175});  // camera (2700, 700): region 9
  EXPECT_EQ(content_.toolTip(), "<tips_detected_rect>");
  EXPECT_EQ(rig_.window.hoveringRectId, 9);
  hover({25, 375});
  EXPECT_TRUE(content_.toolTip().isEmpty());
  // With no region under the pointer the window's hover id is 0, not -1 as for the selection.
  EXPECT_EQ(rig_.window.hoveringRectId, 0);
}

TEST_F(RegionEditFilterTest, RightClickShowsTheMenuAndItsItemsRunTheCommands) {
  // Pinned before the click, because the tick on the second item is taken from the service when
  // the menu is built.
  rig_.service.regions[0].pinned = true;
  press({300, 175}, Qt::RightButton);
  QMenu* menu = filter_.shownMenu();
  ASSERT_NE(menu, nullptr);
  const auto actions = menu->actions();
  ASSERT_EQ(actions.size(), 3);
  EXPECT_EQ(actions[0]->text(), "<rect_menu_tracking_name>");
  EXPECT_TRUE(actions[0]->isCheckable());
  EXPECT_FALSE(actions[0]->isChecked());
  EXPECT_EQ(actions[1]->text(), "<rect_menu_pin_name>");
  EXPECT_TRUE(actions[1]->isChecked());
  EXPECT_EQ(actions[2]->text(), "<rect_menu_delete_name>");

  const QString screenshots = QStringLiteral(CORVALLE_SCREENSHOT_DIR);
  // The folder is created first because saving an image doesn't create missing directories.
  QDir().mkpath(screenshots);
  menu->grab().save(screenshots + "/region_context_menu.png");

  rig_.service.log.clear();
  actions[2]->trigger();
  EXPECT_EQ(rig_.service.log, Log{"RemoveRect 0 7"});
  menu->close();
}

TEST_F(RegionEditFilterTest, MenuItemsAreDisabledAsTheModesSay) {
  rig_.window.state.enableNewDetectLayout = true;
  rig_.window.state.isFaceAutoTracking = true;
  // menuAt takes content-view points, so the control view's offset comes off first: (75 - 50) * 4
  // = 100 and (425 - 50) * 4 = 1500.
  const auto menu = filter_.menuAt({75, 425}, &content_);  // camera (100, 1500): empty picture
  ASSERT_TRUE(menu);
  const auto actions = menu->actions();
  ASSERT_EQ(actions.size(), 3);
  EXPECT_FALSE(actions[0]->isEnabled());
  EXPECT_TRUE(actions[1]->isChecked());
  actions[1]->trigger();
  // The tick came from the window state, set to true above, but the command toggles the separate
  // switch, which was still false and so becomes true.
  EXPECT_TRUE(rig_.switches.isFaceAutoTracking->value()) << "toggled from its own false";

  rig_.window.state.displayMode = Display::topDown;
  EXPECT_FALSE(filter_.menuAt({75, 425}, &content_));
}

}  // namespace
