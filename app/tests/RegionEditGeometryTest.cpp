/*
 * Checks the geometry of region editing without a window or service, mostly from tables of inputs
 * and expected results. It covers which handle a point hits, how a drag changes a free region or
 * the focus rectangle, and how the results turn into fractions or integers. Each table row runs as
 * a test of its own. The drag functions get the rectangle at the start and a displacement, so no
 * row depends on another.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "RegionDragTables.h"
#include "RegionHitTest.h"

namespace {

struct HitCase {
  // Ends up in the test's name, so it has to be unique within its suite and made of letters and
  // digits.
  const char* name;
  EditRect rect;
  EditPoint point;
  double margin;
  MouseState expected;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the name instead of the
// raw bytes of the case.
void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }

class HitTestRegionEdgeTest : public testing::TestWithParam<HitCase> {};

TEST_P(HitTestRegionEdgeTest, FindsTheHandle) {
  const HitCase& c = GetParam();
  // Names are compared so that a failure is readable. The one margin serves both axes, and 3840 is
  // the picture width at which a region wraps.
  EXPECT_EQ(MouseStateName(HitTestRegionEdge(c.rect, c.point, c.margin, c.margin, 3840)),
            MouseStateName(c.expected));
}

// The right edge is at 1400 and the bottom edge at 900.
const EditRect kRegion{1000, 500, 400, 400};
const EditRect kSeam{3700, 500, 400, 400};  // continues at the left border up to x 260
const EditRect kThin{1000, 500, 6, 6};      // narrower and lower than twice the margin

INSTANTIATE_TEST_SUITE_P(
    Cases, HitTestRegionEdgeTest,
    testing::Values(
        HitCase{"body", kRegion, {1200, 700}, 5, MouseState::anyDrag},
        HitCase{"outside", kRegion, {1500, 700}, 5, MouseState::none},
        HitCase{"leftEdgeOutsideByMargin", kRegion, {995, 700}, 5, MouseState::dragLeft},
        HitCase{"justBeyondLeftMargin", kRegion, {994.9, 700}, 5, MouseState::none},
        HitCase{"rightEdge", kRegion, {1404, 700}, 5, MouseState::dragRight},
        HitCase{"topEdge", kRegion, {1200, 503}, 5, MouseState::dragTop},
        HitCase{"bottomEdge", kRegion, {1200, 897}, 5, MouseState::dragBottom},
        HitCase{"bandsSpanTheWholeWidth", kRegion, {3000, 900}, 5, MouseState::dragBottom},
        HitCase{"leftTop", kRegion, {1002, 502}, 5, MouseState::dragLeftTop},
        HitCase{"leftBottom", kRegion, {1002, 898}, 5, MouseState::dragLeftBottom},
        HitCase{"rightTop", kRegion, {1398, 502}, 5, MouseState::dragRightTop},
        HitCase{"rightBottom", kRegion, {1398, 898}, 5, MouseState::dragRightBottom},
        HitCase{"marginScalesWithTheView", kRegion, {1200, 891}, 10, MouseState::dragBottom},
        HitCase{"sameSpotAtOneToOne", kRegion, {1200, 891}, 5, MouseState::anyDrag},
        HitCase{"seamRightEdgeAtTheLeftBorder", kSeam, {262, 700}, 5, MouseState::dragRight},
        HitCase{"seamWrappedBody", kSeam, {100, 700}, 5, MouseState::anyDrag},
        HitCase{"seamWrappedCorner", kSeam, {258, 898}, 5, MouseState::dragRightBottom},
        HitCase{"seamBeyondTheWrappedPart", kSeam, {300, 700}, 5, MouseState::none},
        HitCase{"seamBodyBeforeTheBorder", kSeam, {3800, 700}, 5, MouseState::anyDrag},
        HitCase{"overlapLeftWins", kThin, {1004, 520}, 5, MouseState::dragLeft},
        HitCase{"overlapBottomWins", kThin, {1020, 503}, 5, MouseState::dragBottom},
        HitCase{"overlapBothWin", kThin, {1004, 503}, 5, MouseState::dragLeftBottom}),
    [](const testing::TestParamInfo<HitCase>& info) { return std::string(info.param.name); });

struct DragCase {
  const char* name;
  MouseState state;
  // The displacement since the start of the drag, not a pointer position.
  double dx, dy;
  EditRect expected;
};
void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

class RegionDragRectTest : public testing::TestWithParam<DragCase> {};

TEST_P(RegionDragRectTest, MovesTheHandleAndKeepsTheMinimum) {
  const DragCase& c = GetParam();
  // The start has its right edge at 1320 and its bottom at 900. Its width is already the minimum
  // of 320.
  EXPECT_EQ(RegionDragRect(c.state, EditRect{1000, 500, 320, 400}, c.dx, c.dy), c.expected);
}

// A side that would fall below 320 stops there while the opposite edge stays put. For rightTop the
// width 320 - 100 = 220 becomes 320, and the top moves from 500 to 580 instead of 650, as 900 -
// 320 = 580. A move of the whole region has no such limit, and x may become negative.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegionDragRectTest,
    testing::Values(
        DragCase{"moveLeavesThePicture", MouseState::anyDrag, -1200, 30, {-200, 530, 320, 400}},
        // The top stops at maxY - 320 and the bottom stays at 900.
        DragCase{"topDownBeyondTheMinimum", MouseState::dragTop, 0, 200, {1000, 580, 320, 320}},
        DragCase{"topUp", MouseState::dragTop, 0, -100, {1000, 400, 320, 500}},
        DragCase{"bottomUp", MouseState::dragBottom, 0, -300, {1000, 500, 320, 320}},
        DragCase{"leftInward", MouseState::dragLeft, 50, 0, {1000, 500, 320, 400}},
        DragCase{"leftOutward", MouseState::dragLeft, -80, 0, {920, 500, 400, 400}},
        DragCase{"right", MouseState::dragRight, 160, 0, {1000, 500, 480, 400}},
        DragCase{"leftTop", MouseState::dragLeftTop, -20, -30, {980, 470, 340, 430}},
        DragCase{"leftBottom", MouseState::dragLeftBottom, -20, -300, {980, 500, 340, 320}},
        DragCase{"rightTop", MouseState::dragRightTop, -100, 150, {1000, 580, 320, 320}},
        DragCase{"rightBottom", MouseState::dragRightBottom, 10, 20, {1000, 500, 330, 420}}),
    [](const testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

class FocusDragRectTest : public testing::TestWithParam<DragCase> {};

TEST_P(FocusDragRectTest, KeepsTheAspectAndTheOppositeSide) {
  const DragCase& c = GetParam();
  // The start has its right edge at 1640, its bottom at 1160 and its centre at 1320, 980. The
  // ratio 0.5625 is height over width, 360 / 640.
  EXPECT_EQ(FocusDragRect(c.state, EditRect{1000, 800, 640, 360}, c.dx, c.dy, 0.5625, 3840, 1920), c.expected);
}

// An edge sets one side, the ratio gives the other, and the rectangle stays centred across the
// drag. For topEdgeToTheMinimum the height 360 - 260 = 100 becomes 180 and the width 320, so x is
// 1320 - 160 = 1160 and y is 1160 - 180 = 980. Corners take the width from dx alone. In the last
// row the width stops at 3840, and the height stops at the picture's 1920 instead of the 2160 the
// ratio asks for.
INSTANTIATE_TEST_SUITE_P(
    Cases, FocusDragRectTest,
    testing::Values(
        DragCase{"move", MouseState::anyDrag, 100, -50, {1100, 750, 640, 360}},
        DragCase{"moveLimitedToThePicture", MouseState::anyDrag, -1200, -900, {0, 0, 640, 360}},
        // Left edge fixed, centred vertically on the old centre 980.
        DragCase{"rightEdge", MouseState::dragRight, 160, 0, {1000, 755, 800, 450}},
        DragCase{"leftEdge", MouseState::dragLeft, -160, 0, {840, 755, 800, 450}},
        DragCase{"topEdgeToTheMinimum", MouseState::dragTop, 0, 260, {1160, 980, 320, 180}},
        DragCase{"bottomEdge", MouseState::dragBottom, 0, 90, {920, 800, 800, 450}},
        DragCase{"cornerIgnoresTheVerticalMove", MouseState::dragRightBottom, 160, -500, {1000, 800, 800, 450}},
        DragCase{"leftTopKeepsTheOppositeCorner", MouseState::dragLeftTop, -160, 0, {840, 710, 800, 450}},
        DragCase{"leftBottom", MouseState::dragLeftBottom, 320, 0, {1320, 800, 320, 180}},
        DragCase{"rightTop", MouseState::dragRightTop, 160, 0, {1000, 710, 800, 450}},
        DragCase{"widthLimitedToThePicture", MouseState::dragRight, 5000, 0, {1000, 0, 3840, 1920}}),
    [](const testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

TEST(FocusRectFractionTest, StoresFractionsWithTheMinimumSidesAndLimits) {
  // The expected value needs its parentheses, since the commas inside the braces would otherwise
  // split the macro's arguments.
  EXPECT_EQ(FocusRectFraction({960, 480, 1920, 960}, 3840, 1920), (FocusFraction{0.25, 0.25, 0.5, 0.5}));
  // Sides below the minimum count as 320 x 180; nothing leaves 0..1.
  EXPECT_EQ(FocusRectFraction({0, 0, 100, 100}, 640, 360), (FocusFraction{0, 0, 0.5, 0.5}));
  // Position and size are limited separately: x -10 becomes 0 and y 400 / 180 becomes 1, although
  // the height is already 1.
  EXPECT_EQ(FocusRectFraction({-10, 400, 320, 180}, 320, 180), (FocusFraction{0, 1, 1, 1}));
}

TEST(TruncatedInt32Test, TruncatesTowardZeroAndRefusesWhatDoesNotFit) {
  EXPECT_EQ(TruncatedInt32(12.9), 12);
  EXPECT_EQ(TruncatedInt32(-12.9), -12);
  // The fraction is cut off before the range counts, so a value just above the largest integer
  // still fits.
  EXPECT_EQ(TruncatedInt32(2147483647.5), 2147483647);
  // Written as a subtraction because 2147483648 does not fit an int, so its negative would not be
  // an int literal.
  EXPECT_EQ(TruncatedInt32(-2147483648.9), -2147483647 - 1);
  // The first whole number too large. Converting it directly would be undefined behaviour in C++,
  // hence the empty answer.
  EXPECT_FALSE(TruncatedInt32(2147483648.0));
  EXPECT_FALSE(TruncatedInt32(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(TruncatedInt32(std::nan("")));
  // One side that does not convert is enough to refuse the whole rectangle.
  EXPECT_FALSE(TruncatedRect(1, 2, 3, std::nan("")));
}

}  // namespace
