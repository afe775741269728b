/*
 * Paints a BorderView over a black host widget, grabs the result as an image and compares single
 * pixels or counts of lit ones. A test sets state on the view first and then calls Grab. Tag gives
 * the expected place of a name tag and has to come after that state is set, because it reads hover
 * id, scale, size and mirror back from the view. NameTagLayout is also checked alone with fixed
 * text sizes, and the last test lays the overlay on a gradient instead of black.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QEvent>

#include <functional>
#include <limits>

#include "BorderView.h"
#include "NameTagLayout.h"
#include "OverlayTestSupport.h"

namespace {

// Corners run from the top left down and around, and the first is repeated to close the outline:
// Border(100, 100, 200, 150) gives (100,100), (100,250), (300,250), (300,100), (100,100). P0 in
// the icon test is the first one.
BorderProperty Border(double x, double y, double w, double h, BorderMode mode = BorderMode::normal) {
  BorderProperty border;
  border.points = {{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}, {x, y}};
  border.width = static_cast<float>(w);
  border.height = static_cast<float>(h);
  border.mode = mode;
  return border;
}

BorderProperty Tagged(double x, double y, double w, double h, std::string name = "Ada") {
  BorderProperty border = Border(x, y, w, h);
  border.hasTag = true;
  border.name = std::move(name);
  return border;
}

// Five clearly different colours, so an outline drawn with another mode's entry misses the
// expected pixel value.
const BorderPalette kPalette{QColor(200, 0, 0), QColor(0, 200, 0), QColor(0, 0, 200), QColor(200, 200, 0),
                             QColor(0, 200, 200)};
// The tag backgrounds and the dot as drawn over black (straight colour times 230/255).
const QColor kNormalTag(45, 54, 63), kTrackingTag(0, 108, 194), kSpeakingTag(36, 153, 72);

// The overlay over a black preview stand-in; scale 1 at the default width of 997.
class BorderViewTest : public ::testing::Test {
 protected:
  // Declared first because widgets need a running application object: members are built in order
  // and destroyed in reverse, so app outlives host and view.
  TestApplication app;
  BorderViewTest() {
    host.setAutoFillBackground(true);
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, Qt::black);
    host.setPalette(palette);
  }

  void SetUp() override { Resize(997, 400); view.setBorderPalette(kPalette); }
  // No layout manages the view, so its geometry is set by hand to keep it covering the host. The
  // width also sets the scale: 1280 gives 1280 / 997, about 1.28.
  void Resize(int w, int h) {
    host.resize(w, h);
    view.setGeometry(0, 0, w, h);
  }
  // Renders the host together with its children. RGB32 pixels are opaque, so they compare exactly
  // with qRgb values.
  QImage Grab(const std::string& screenshot) {
    const QImage shot = host.grab().toImage().convertToFormat(QImage::Format_RGB32);
    SaveScreenshot(shot, "overlay_" + screenshot);
    return shot;
  }
  // Counts pixels that differ from black by even one level, so faint antialiasing counts too. The
  // area must lie inside the image; QRect's bottom and right are its last row and column, hence
  // the inclusive loops.
  static int LitPixels(const QImage& image, QRect area) {
    int lit = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) lit += image.pixel(x, y) != qRgb(0, 0, 0);
    return lit;
  }
  // Measures the label through the view itself, so the expected frame follows whatever font is in
  // use instead of fixed numbers.
  NameTagLayout Tag(const BorderProperty& border) {
    return NameTagLayout::place(border, view.labelSize(NameTagLayout::text(border, view.hoveringRectId())),
                                view.scale(), QSizeF(view.size()), view.mirror());
  }

  QWidget host;
  // Declared after host and so destroyed before it: the view leaves its parent's child list first,
  // and host never tries to delete a member object.
  BorderView view{CORVALLE_APP_RESOURCE_DIR, &host};
};

TEST_F(BorderViewTest, AnEmptyListOrABorderWithoutPointsDrawsNothing) {
  EXPECT_EQ(LitPixels(Grab("empty"), QRect(0, 0, 997, 400)), 0);
  BorderProperty pointless = Tagged(0, 0, 100, 100);
  pointless.points.clear();
  // Every decoration is asked for, so the missing points alone must keep them from being drawn.
  pointless.hasPin = pointless.hasAnchor = true;
  view.setBorders({pointless});
  EXPECT_EQ(LitPixels(Grab("no_points"), QRect(0, 0, 997, 400)), 0);
}

TEST_F(BorderViewTest, EditModeDrawsOnlySevenDashedHalfWhiteGuideLines) {
  view.setBorders({Tagged(100, 100, 200, 150)});
  view.setInEditMode(true);
  const QImage shot = Grab("edit_grid");
  for (int k = 1; k <= 7; ++k) {
    SCOPED_TRACE(k);
    // Guide k lies at k eighths of the width: 124.6 for k = 1, cut to column 124.
    const int x = static_cast<int>(k * 997 / 8.0);
    int lit = 0, brightest = 0;
    for (int y = 0; y < 400; ++y) {
      int value = 0;
      // The line may be spread over neighbouring columns, so each row takes the brightest of four
      // around it.
      for (int dx = -1; dx <= 2; ++dx) value = std::max(value, qGray(shot.pixel(x + dx, y)));
      lit += value > 60;
      brightest = std::max(brightest, value);
    }
    EXPECT_GT(lit, 400 * 4 / 10);  // dashes ...
    EXPECT_LT(lit, 400 * 9 / 10);  // ... with gaps
    EXPECT_NEAR(brightest, 128, 12);  // white at half opacity over black
    // Halfway to the next guide, for k = 1 column 186, a 20-pixel strip must stay black.
    const int between = static_cast<int>((k + 0.5) * 997 / 8.0);
    EXPECT_EQ(LitPixels(shot, QRect(between - 10, 0, 20, 400)), 0);
  }
  // Columns 130 to 189 miss the first guide at 124.6 but would contain the border's top edge at y
  // = 100 and part of the tag above it.
  EXPECT_EQ(LitPixels(shot, QRect(130, 60, 60, 200)), 0);  // the border and its tag are not drawn
}

TEST_F(BorderViewTest, OutlineColourFollowsTheMode) {
  // Editing shares the normal colour and pip shares the focus colour; the other modes have their
  // own.
  const std::pair<BorderMode, QColor> cases[] = {
      {BorderMode::normal, kPalette.rect},    {BorderMode::editing, kPalette.rect},
      {BorderMode::tracking, kPalette.track}, {BorderMode::speak, kPalette.speak},
      {BorderMode::ignore, kPalette.ignore},  {BorderMode::focus, kPalette.focus},
      {BorderMode::pip, kPalette.focus},
  };
  for (const auto& [mode, colour] : cases) {
    SCOPED_TRACE(static_cast<int>(mode));
    BorderProperty border = Border(100, 100, 200, 150, mode);
    // Three pixels wide, the line reaches 1.5 to each side of its coordinate and fully covers the
    // sampled pixel, so antialiasing does not dilute the colour.
    border.lineWidth = 3;
    view.setBorders({border});
    const QImage shot = Grab("mode_" + std::to_string(static_cast<int>(mode)));
    // One point on each side: left, right, top and bottom. The centre, checked below, stays black
    // because the region is not filled.
    for (const QPoint p : {QPoint(100, 200), QPoint(300, 180), QPoint(200, 100), QPoint(150, 250)}) {
      EXPECT_TRUE(Near(shot.pixel(p), colour)) << p.x() << "," << p.y() << " " << QColor(shot.pixel(p)).name().toStdString();
    }
    EXPECT_EQ(shot.pixel(200, 175), qRgb(0, 0, 0));
  }
}

TEST_F(BorderViewTest, PaletteComesFromTheSettingsComponents) {
  EXPECT_EQ(BorderPalette::fromComponents(255, 128, 0), QColor::fromRgbF(1.0f, 128 / 255.0f, 0.0f, 1.0f));
  // Components are clamped to 0 to 255: -20 becomes 0 and 300 becomes 255.
  EXPECT_EQ(BorderPalette::fromComponents(-20, 300, 255), QColor(0, 255, 255));
}

TEST_F(BorderViewTest, DashedBorderIsWhiteWithTheMoveIconAtItsBottomRight) {
  // Speak mode has a saturated blue of its own here, which makes it visible if the dashed style
  // took the mode's colour.
  BorderProperty border = Border(100, 100, 200, 150, BorderMode::speak);
  border.isDashed = true;
  view.setBorders({border});
  const QImage shot = Grab("dashed");
  int white = 0, dark = 0;
  for (int x = 110; x < 260; ++x) {
    const QColor c = shot.pixel(x, 100);
    white += c.red() > 150 && c.green() > 150 && c.blue() > 150;
    dark += qGray(c.rgb()) < 30;
    // White and its antialiased greys have equal channels, while the speaker colour (0, 0, 200)
    // would give a difference of up to 200.
    EXPECT_LT(c.blue() - c.red(), 20) << x;  // never the speaker colour
  }
  EXPECT_GT(white, 40);
  EXPECT_GT(dark, 40);
  // The icon fills (268, 217, 32, 33): its arrows cross white at the centre on a dark square.
  EXPECT_TRUE(Near(shot.pixel(284, 233), Qt::white, 40));
  // Near the icon's top left corner at least 31 of 36 pixels are lit, so its dark square is not
  // pure black and really is drawn.
  EXPECT_GT(LitPixels(shot, QRect(272, 221, 6, 6)), 30);

  border.isDashed = false;
  view.setBorders({border});
  // The same corner is empty once the border is solid: the icon comes with isDashed, not with the
  // mode.
  EXPECT_EQ(LitPixels(Grab("solid"), QRect(272, 221, 24, 24)), 0);
}

TEST_F(BorderViewTest, TagGoesAboveBelowOrInsideAndShiftsLeftAtTheRightEdge) {
  // A fixed text size keeps the expected frames independent of fonts. At scale 1 the frame is 65
  // by 22 for this 40 by 15 text.
  const QSizeF text(40, 15);
  struct Case {
    const char* what;
    BorderProperty border;
    bool mirror;
    double scale;
    QRectF frame;
  };
  // Worked positions: above is 100 - 22 = 78. With top 22 that would be 0, so the tag goes to 22 +
  // 150 = 172. With bottom 390 it would end at 412, past 400, so it moves inside. Mirroring gives
  // 997 - 99 - 65 = 833. Starting at 959 it would end at 1024, so it shifts to 997 - 65 = 932.
  // Scale 2 doubles the frame's size but not the one-pixel offset to the left.
  const Case cases[] = {
      {"above", Tagged(100, 100, 200, 150), false, 1, {99, 78, 65, 22}},
      {"top not above 0: under", Tagged(100, 22, 200, 150), false, 1, {99, 172, 65, 22}},
      {"under passes the bottom: inside", Tagged(100, 10, 200, 380), false, 1, {100.5, 11.5, 65, 22}},
      {"mirrored", Tagged(100, 100, 200, 150), true, 1, {833, 78, 65, 22}},
      {"past the right edge", Tagged(960, 100, 30, 150), false, 1, {932, 78, 65, 22}},
      {"scaled", Tagged(100, 100, 200, 150), false, 2, {99, 56, 130, 44}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const NameTagLayout tag = NameTagLayout::place(c.border, text, c.scale, QSizeF(997, 400), c.mirror);
    EXPECT_EQ(tag.frame, c.frame);
    // Label height and inset stay the same at scale 2, so they are in unscaled units, unlike the
    // frame.
    EXPECT_EQ(tag.labelHeight, 18);
    EXPECT_EQ(tag.labelInset, 5);
    EXPECT_TRUE(tag.centred);
  }
  // Text taller than 18 makes the label grow with it: 26 gives a frame of 30, whose top is 100 -
  // 30 = 70, a smaller inset and no centring.
  const NameTagLayout twoLines = NameTagLayout::place(Tagged(100, 100, 200, 150), QSizeF(40, 26), 1, QSizeF(997, 400), false);
  EXPECT_EQ(twoLines.frame, QRectF(99, 70, 65, 30));
  EXPECT_EQ(twoLines.labelHeight, 26);
  EXPECT_EQ(twoLines.labelInset, 2);
  EXPECT_FALSE(twoLines.centred);
}

TEST_F(BorderViewTest, TagTextAndWhenATagIsShown) {
  BorderProperty border = Tagged(100, 100, 50, 50, "Ada");
  border.id = 7;
  EXPECT_EQ(NameTagLayout::text(border, -1), "Ada");
  // The hovered id matches, so company and title replace the name; while both are unset,
  // placeholder words stand in.
  EXPECT_EQ(NameTagLayout::text(border, 7), "Company\nTitle");
  border.company = "Engines Ltd";
  border.title = "Analyst";
  EXPECT_EQ(NameTagLayout::text(border, 7), "Engines Ltd\nAnalyst");
  border.name.clear();
  // An empty name still yields a text, yet isShown below refuses the tag, so the two functions
  // have to be asked separately.
  EXPECT_EQ(NameTagLayout::text(border, -1), "Undefine");

  EXPECT_FALSE(NameTagLayout::isShown(border));  // no name
  // The left edge must be strictly greater than 0; half a pixel is enough.
  EXPECT_TRUE(NameTagLayout::isShown(Tagged(0.5, 10, 50, 50)));
  EXPECT_FALSE(NameTagLayout::isShown(Tagged(0, 10, 50, 50)));    // flush with the left edge
  EXPECT_FALSE(NameTagLayout::isShown(Tagged(-30, 10, 50, 50)));  // the wrapped part at the seam
  BorderProperty untagged = Tagged(100, 100, 50, 50);
  untagged.hasTag = false;
  EXPECT_FALSE(NameTagLayout::isShown(untagged));
}

// The drawn tag: its background where the layout puts it, in the style of the mode, its lighter
// bar at the left (at the right when mirrored) and white text inside.
TEST_F(BorderViewTest, DrawnTagsSitWhereTheLayoutPutsThem) {
  struct Case {
    const char* what;
    BorderProperty border;
    bool mirror;
    int width;
    QColor background;
  };
  BorderProperty tracking = Tagged(100, 100, 200, 150, "Kim Oduya");
  tracking.mode = BorderMode::tracking;
  // At y = 5 there is no room for a tag above, so this one is placed under the region, at about y
  // = 155.
  BorderProperty speaking = Tagged(400, 5, 200, 150, "Ada");
  speaking.mode = BorderMode::speak;
  const Case cases[] = {
      {"above", Tagged(100, 100, 200, 150, "Ada"), false, 997, kNormalTag},
      {"tracking", tracking, false, 997, kTrackingTag},
      {"under_speaking", speaking, false, 997, kSpeakingTag},
      {"inside", Tagged(100, 10, 200, 380, "Ada"), false, 997, kNormalTag},
      {"mirrored", Tagged(100, 100, 200, 150, "Ada"), true, 997, kNormalTag},
      {"scaled", Tagged(100, 100, 200, 150, "Ada"), false, 1280, kNormalTag},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one view, so each sets width, mirror and borders anew before grabbing; Tag
    // then reads the same state that was painted.
    Resize(c.width, 400);
    view.setMirror(c.mirror);
    view.setBorders({c.border});
    const QImage shot = Grab(std::string("tag_") + c.what);
    const QRectF frame = Tag(c.border).frame;
    const double s = view.scale();
    // The text scan below leaves out 10 units at either end, so a frame this wide keeps more than
    // 10 units to search.
    ASSERT_GT(frame.width(), 30 * s);
    // Inside the cap, clear of the rounded corner and the bar.
    const double capX = c.mirror ? frame.right() - 8.5 * s : frame.left() + 8.5 * s;
    EXPECT_TRUE(Near(shot.pixel(QPointF(capX, frame.top() + 3 * s).toPoint()), c.background, 6));
    EXPECT_TRUE(Near(shot.pixel(QPointF(capX, frame.bottom() - 3 * s).toPoint()), c.background, 6));
    // The lighter bar (columns 3 to 6 of the 100-wide style) follows the mirror.
    const double barX = c.mirror ? frame.right() - 4.5 * s : frame.left() + 4.5 * s;
    // The normal background has a grey value of 52, so the bar must exceed 92 there.
    EXPECT_GT(qGray(shot.pixel(QPointF(barX, frame.center().y()).toPoint())), qGray(c.background.rgb()) + 40);
    // Nothing of the tag one pixel outside its frame (the region's outline aside).
    EXPECT_FALSE(Near(shot.pixel(QPointF(capX, frame.top() - 2).toPoint()), c.background, 6));
    EXPECT_FALSE(Near(shot.pixel(QPointF(frame.left() - 2, frame.center().y()).toPoint()), c.background, 6));
    // White label text.
    int white = 0;
    // The margin on both sides keeps the bar out of the count whether or not the tag is mirrored.
    for (int y = static_cast<int>(frame.top()); y < frame.bottom(); ++y)
      for (int x = static_cast<int>(frame.left() + 10 * s); x < frame.right() - 10 * s; ++x)
        white += qGray(shot.pixel(x, y)) > 200;
    EXPECT_GT(white, 5);
  }
}

TEST_F(BorderViewTest, HoveredTagShowsCompanyAndTitleOnTwoLines) {
  BorderProperty border = Tagged(100, 100, 200, 150, "Ada");
  border.id = 4;
  view.setBorders({border});
  // Taken before the hover id is set, as Tag would otherwise return the two-line frame.
  const QRectF plain = Tag(border).frame;
  const QImage before = Grab("tag_not_hovered");
  view.setHoveringRectId(4);
  const NameTagLayout hovered = Tag(border);
  const QImage after = Grab("tag_hovered");

  EXPECT_GT(view.labelSize("Company\nTitle").height(), 18);
  EXPECT_FALSE(hovered.centred);
  EXPECT_GT(hovered.frame.height(), plain.height());
  // The tag's bottom stays on the region's top edge, so a taller one grows upwards. For a label 26
  // high the top is 70 and this point is at y = 73, still black before hovering, when the tag
  // began at 78.
  const QPoint upper(static_cast<int>(hovered.frame.left() + 8), static_cast<int>(hovered.frame.top() + 3));
  EXPECT_TRUE(Near(after.pixel(upper), kNormalTag, 6));
  EXPECT_EQ(before.pixel(upper), qRgb(0, 0, 0));
  // Text on both lines: rows of white pixels in the upper and the lower half of the label.
  auto whiteRows = [&](double top, double bottom) {
    int rows = 0;
    for (int y = static_cast<int>(top); y < bottom; ++y) {
      bool any = false;
      for (int x = static_cast<int>(hovered.frame.left() + 10); x < hovered.frame.right() - 5; ++x)
        any |= qGray(after.pixel(x, y)) > 180;
      rows += any;
    }
    return rows;
  };
  // Works without a scale factor because the view is 997 wide here; a label 26 high gives 70 + 2 +
  // 13 = 85.
  const double middle = hovered.frame.top() + hovered.labelInset + hovered.labelHeight / 2;
  EXPECT_GT(whiteRows(hovered.frame.top(), middle), 3);
  EXPECT_GT(whiteRows(middle, hovered.frame.bottom()), 3);
}

TEST_F(BorderViewTest, AnchorsShowWhenAskedOrSelectedButNeverWhileTracking) {
  struct Case {
    const char* what;
    bool hasAnchor;
    std::int64_t selected;
    BorderMode mode;
    bool dots;
  };
  // Dots need hasAnchor or a selected id equal to the border's id, 9, and tracking overrules both.
  const Case cases[] = {
      {"none", false, -1, BorderMode::normal, false},
      {"asked", true, -1, BorderMode::normal, true},
      {"selected", false, 9, BorderMode::focus, true},
      {"tracking", true, 9, BorderMode::tracking, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BorderProperty border = Border(100, 100, 200, 150, c.mode);
    border.hasAnchor = c.hasAnchor;
    border.id = 9;
    view.setSelectedRectId(c.selected);
    view.setBorders({border});
    const QImage shot = Grab(std::string("anchors_") + c.what);
    // The dot's blue ring 4.5 pixels below each point, clear of the 1.5-wide outline.
    for (const QPoint p : {QPoint(100, 100), QPoint(200, 100), QPoint(300, 100), QPoint(300, 175), QPoint(300, 250),
                           QPoint(200, 250), QPoint(100, 250), QPoint(100, 175)}) {
      const QColor ring = shot.pixel(p + QPoint(0, 4));
      // One check serves both outcomes: with dots the ring must appear at all four corners and
      // four side centres, without them at none.
      EXPECT_EQ(ring.blue() > 150 && ring.red() < 100, c.dots) << p.x() << "," << p.y();
    }
  }
}

TEST_F(BorderViewTest, PinIgnoreAndMicrophoneIcons) {
  BorderProperty pinned = Border(100, 100, 200, 150);
  pinned.hasPin = true;
  BorderProperty ignored = Border(400, 100, 200, 150, BorderMode::ignore);
  ignored.hasIgnore = true;
  // No flag is set here: speak mode by itself brings the microphone.
  BorderProperty speaker = Border(700, 100, 200, 150, BorderMode::speak);
  view.setBorders({pinned, ignored, speaker});
  const QImage shot = Grab("icons");
  EXPECT_TRUE(Near(shot.pixel(109, 106), Qt::white, 30));     // the pin's head, 18 wide at P0
  EXPECT_EQ(shot.pixel(109, 122), qRgb(0, 0, 0));             // nothing below the 18-pixel icon
  EXPECT_TRUE(Near(shot.pixel(402, 109), QColor(225, 40, 40), 60));  // the ignore ring's left side
  // The microphone is centred on P0: its capsule just above the corner, inside and outside.
  EXPECT_TRUE(Near(shot.pixel(700, 97), Qt::white, 40));
  // This square lies wholly outside the region, up and to the left of P0, where an icon starting
  // at P0 would leave nothing.
  EXPECT_GT(LitPixels(shot, QRect(688, 88, 12, 12)), 20);
}

TEST_F(BorderViewTest, MissingImagesLeaveOutTagsAndIconsButKeepTheOutline) {
  BorderView bare{"/nonexistent", &host};
  bare.setGeometry(0, 0, 997, 400);
  bare.setBorderPalette(kPalette);
  // Hidden, so that the grab of their common host shows only what the bare view draws.
  view.hide();
  BorderProperty border = Tagged(100, 100, 200, 150);
  border.hasPin = border.hasAnchor = border.isDashed = true;
  border.mode = BorderMode::speak;
  bare.setBorders({border});
  EXPECT_TRUE(bare.pinIcon.isNull());
  const QImage shot = Grab("missing_images");
  // Stops at row 97, just short of the outline along y = 100, which is still drawn.
  EXPECT_EQ(LitPixels(shot, QRect(95, 60, 80, 38)), 0);    // no tag
  EXPECT_EQ(LitPixels(shot, QRect(102, 102, 16, 16)), 0);  // no pin
  EXPECT_EQ(LitPixels(shot, QRect(270, 220, 26, 26)), 0);  // no move icon
  // Three columns around the left edge; the low limit allows for the gaps between dashes.
  EXPECT_GT(LitPixels(shot, QRect(99, 110, 3, 130)), 20);  // the dashed outline
}

// Counts paints of the overlay.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    paints += event->type() == QEvent::Paint;
    // Returning false passes the event on, so the view still paints.
    return false;
  }
};

TEST_F(BorderViewTest, RepaintsOnlyWhenItsStateChanges) {
  PaintCounter counter;
  view.installEventFilter(&counter);
  view.setBorders({Tagged(100, 100, 200, 150)});
  // A hidden widget gets no paint events, so the host has to be on screen for anything to be
  // counted.
  host.show();
  auto settle = [] {
    // Handling one event can post another, such as a paint after an update request, so several
    // rounds run.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  };
  settle();
  // Proves that paints reach the counter; otherwise the steps expecting none would pass without
  // testing anything.
  ASSERT_GT(counter.paints, 0);

  struct Step {
    const char* what;
    std::function<void()> change;
    bool repaints;
  };
  // Order matters: each step starts from the state the previous ones left, so a step that should
  // repaint must bring a new value. The palette step runs with edit mode already on.
  const Step steps[] = {
      {"nothing", [] {}, false},
      {"same borders", [&] { view.setBorders({Tagged(100, 100, 200, 150)}); }, false},
      {"same ids, mirror, edit mode", [&] {
         // These are the values the view already holds: its initial ids and switches, and the
         // palette from SetUp.
         view.setHoveringRectId(-1), view.setSelectedRectId(-1), view.setMirror(false), view.setInEditMode(false);
         view.setBorderPalette(kPalette);
       }, false},
      {"moved border", [&] { view.setBorders({Tagged(101, 100, 200, 150)}); }, true},
      {"hovered id", [&] { view.setHoveringRectId(0); }, true},
      {"selected id", [&] { view.setSelectedRectId(0); }, true},
      {"mirror", [&] { view.setMirror(true); }, true},
      {"edit mode", [&] { view.setInEditMode(true); }, true},
      {"palette", [&] { view.setBorderPalette({}); }, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    counter.paints = 0;
    step.change();
    settle();
    EXPECT_EQ(counter.paints > 0, step.repaints);
    counter.paints = 0;
    settle();
    EXPECT_EQ(counter.paints, 0);  // a paint never asks for the next one
  }
  // The counter is local to this test while the view lives on in the fixture, so it is detached
  // first.
  view.removeEventFilter(&counter);
}

}  // namespace

namespace {

TEST_F(BorderViewTest, BordersThatCannotBeDrawnAreLeftOutAndTheOthersStay) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<BorderProperty> borders;
  // One bad corner out of five drops the whole border with its tag, pin and anchors. 1e30 is
  // finite, so testing for NaN and infinity alone would not be enough.
  for (const QPointF p : {QPointF(nan, 10), QPointF(10, inf), QPointF(1e30, 10)}) {
    BorderProperty bad = Tagged(100, 100, 200, 150);
    bad.points[2] = p;
    bad.hasPin = bad.hasAnchor = true;
    borders.push_back(bad);
  }
  for (const float size : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f}) {
    BorderProperty bad = Tagged(100, 100, 200, 150);
    bad.width = size;
    bad.isDashed = true;
    borders.push_back(bad);
    // Starts again from a valid border, so that only the line width is bad in this second variant.
    bad = Tagged(100, 100, 200, 150);
    bad.lineWidth = size;
    borders.push_back(bad);
  }
  BorderProperty negativeLine = Tagged(100, 100, 200, 150);
  negativeLine.lineWidth = -2;
  borders.push_back(negativeLine);
  BorderProperty good = Border(500, 100, 200, 150);
  // Zero is a valid width, unlike the -2 above.
  good.lineWidth = 0;  // a hairline
  good.isDashed = true;
  // Added last, so it shows up only if the bad borders before it are skipped one by one and do not
  // end the drawing.
  borders.push_back(good);
  view.setBorders(borders);
  const QImage shot = Grab("undrawable");
  EXPECT_EQ(LitPixels(shot, QRect(0, 0, 400, 400)), 0);
  int lit = 0;
  // Walks 130 pixels down the left edge. Dashes and gaps of 5 light about half of them, 65, which
  // is well between the two limits.
  for (int y = 110; y < 240; ++y) lit += shot.pixel(500, y) != qRgb(0, 0, 0);
  EXPECT_GT(lit, 40);   // the hairline is dashed ...
  EXPECT_LT(lit, 100);  // ... in steps of 5
}

}  // namespace

namespace {

// A stand-in for the preview under the overlay: a gradient.
class GradientView : public QWidget {
 public:
  using QWidget::QWidget;
  // Static, so the test can compute the expected pixel without a second grab. Red grows to the
  // right and blue downwards; the divisors match a 1280 by 238 widget and keep both below 255.
  static QRgb At(int x, int y) { return qRgb(x * 255 / 1280, 90, y * 255 / 238); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QImage image(size(), QImage::Format_RGB32);
    for (int y = 0; y < height(); ++y)
      for (int x = 0; x < width(); ++x) image.setPixel(x, y, At(x, y));
    painter.drawImage(0, 0, image);
  }
};

TEST(BorderViewScene, OverThePreviewOnlyTheDrawnPartsCoverIt) {
  TestApplication app;
  QWidget window;
  window.resize(1280, 238);
  GradientView preview(&window);
  preview.setGeometry(0, 0, 1280, 238);
  BorderView overlay(CORVALLE_APP_RESOURCE_DIR, &window);
  overlay.setGeometry(0, 0, 1280, 238);
  overlay.setBorderPalette(kPalette);
  // Positions below are written for a width of 997 and stretched to this window; x = 120 becomes
  // about 154.
  const double s = 1280 / 997.0;
  BorderProperty speaker = Tagged(120 * s, 60 * s, 110 * s, 120 * s, "Robin Vale");
  speaker.mode = BorderMode::speak;
  // Its top is at about 13, too close to the window's edge for a tag above, so the tag goes below.
  BorderProperty tracked = Tagged(420 * s, 10 * s, 110 * s, 120 * s, "Kim Oduya");
  tracked.mode = BorderMode::tracking;
  tracked.hasPin = true;
  BorderProperty selected = Tagged(700 * s, 50 * s, 120 * s, 110 * s, "Sam");
  selected.id = 3;
  selected.isDashed = true;
  overlay.setSelectedRectId(3);
  overlay.setHoveringRectId(3);
  overlay.setBorders({speaker, tracked, selected});
  const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
  SaveScreenshot(shot, "overlay_scene_over_preview");
  // Well inside the regions and in the free space the preview shows through unchanged.
  for (const QPoint p : {QPoint(220, 170), QPoint(620, 120), QPoint(1000, 150), QPoint(1200, 30), QPoint(10, 220)}) {
    // Exact equality: even a faint tint over the preview would show here.
    EXPECT_EQ(shot.pixel(p), GradientView::At(p.x(), p.y())) << p.x() << "," << p.y();
  }
  // On the speaker's left edge the pixel must differ, or an overlay that draws nothing would pass.
  EXPECT_NE(shot.pixel(QPoint(static_cast<int>(120 * s), 150)), GradientView::At(static_cast<int>(120 * s), 150));
}

}  // namespace
