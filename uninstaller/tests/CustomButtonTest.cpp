/*
 * Checks the button's looks by sending it made-up Qt events and reading back the colours, image
 * and opacity it reports. The fixture gives the plain, hover and active looks distinct colours,
 * (1, 1, 1) to (6, 6, 6), so a value read back tells which setter it came from. sendEvent delivers
 * before it returns, so an expectation can follow its event directly, with no event loop running.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>

#include "Controls/CustomButton.h"
#include "TestApp.h"

using Corvalle_Uninstaller::CustomButton;

namespace {

// Made first, so that the fixture's images have an application.
struct WithApp {
  // Base classes are constructed before members, so the application exists when the fixture's
  // pixmaps and button are initialised.
  WithApp() { TestApp(); }
};

// Each call makes a new pixmap with a cacheKey of its own, while copies share their source's key;
// the tests compare keys to tell which image the button shows.
QPixmap Filled(QColor color) {
  QPixmap image(8, 8);
  image.fill(color);
  return image;
}

// A button with distinct colours for every look.
class CustomButtonTest : public ::testing::Test, private WithApp {
 protected:
  CustomButtonTest() {
    button.setBorderColor(QColor(1, 1, 1));
    button.setTextColor(QColor(2, 2, 2));
    button.setHoverColor(QColor(3, 3, 3));
    button.setHoverTextColor(QColor(4, 4, 4));
    button.setActiveBorderColor(QColor(5, 5, 5));
    button.setActiveTextColor(QColor(6, 6, 6));
    button.setUnselectedImage(unselected);
    button.setSelectedImage(selected);
  }

  // The point is in the button's own coordinates; the global position also fills the event's
  // window position.
  void Enter(QPoint at) {
    QEnterEvent event(at, button.mapToGlobal(at), button.mapToGlobal(at));
    QApplication::sendEvent(&button, &event);
  }
  void Leave() {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&button, &event);
  }

  QPixmap unselected = Filled(Qt::red);
  QPixmap selected = Filled(Qt::green);
  CustomButton button{QSize(100, 30)};
};

TEST_F(CustomButtonTest, StartsInTheUnselectedLookWithItsDefaults) {
  CustomButton fresh;  // made with no frame
  EXPECT_EQ(fresh.layerBorderColor(), QColor(Qt::lightGray));
  EXPECT_EQ(fresh.titleColor(), QColor(Qt::gray));
  EXPECT_EQ(fresh.layerBackgroundColor(), QColor(Qt::transparent));
  EXPECT_EQ(fresh.alphaValue(), 1.0);
  EXPECT_FALSE(fresh.isSelected());
  EXPECT_FALSE(fresh.state());
  EXPECT_EQ(fresh.roiArea(), QRect(0, 0, 0, 0));
  EXPECT_EQ(button.roiArea(), QRect(0, 0, 100, 30));
}

TEST_F(CustomButtonTest, HoverAndLeaveFollowTheState) {
  // The state alone is set, not the selection: Leave then restores the active border, text and
  // selected image, so the state decides the look after a hover.
  button.setState(true);
  Enter({10, 10});
  EXPECT_EQ(button.layerBackgroundColor(), QColor(3, 3, 3));
  EXPECT_EQ(button.layerBorderColor(), QColor(3, 3, 3));
  EXPECT_EQ(button.titleColor(), QColor(4, 4, 4));
  EXPECT_EQ(button.image().cacheKey(), unselected.cacheKey()) << "hover has no image of its own";
  Leave();
  EXPECT_EQ(button.layerBackgroundColor(), QColor(Qt::transparent));
  EXPECT_EQ(button.layerBorderColor(), QColor(5, 5, 5));
  EXPECT_EQ(button.titleColor(), QColor(6, 6, 6));
  EXPECT_EQ(button.image().cacheKey(), selected.cacheKey());
}

TEST_F(CustomButtonTest, DisabledButtonIgnoresThePointerAndReenablingRestoresBySelection) {
  // The state stays false throughout, so the colours after re-enabling can come from the selection
  // alone.
  for (bool isSelected : {false, true}) {
    SCOPED_TRACE(isSelected);
    button.setIsSelected(isSelected);
    button.setEnabled(false);
    EXPECT_EQ(button.alphaValue(), 0.3);
    EXPECT_EQ(button.layerBorderColor(), VeryLightPinkColor());
    EXPECT_EQ(button.titleColor(), VeryLightPinkColor());
    Enter({10, 10});
    Leave();
    // Called directly, past event delivery, so the handler itself has to leave a disabled button's
    // look alone.
    button.mouseEntered();
    EXPECT_EQ(button.layerBackgroundColor(), QColor(Qt::transparent));
    EXPECT_EQ(button.layerBorderColor(), VeryLightPinkColor());
    EXPECT_EQ(button.titleColor(), VeryLightPinkColor());

    button.setEnabled(true);
    EXPECT_EQ(button.alphaValue(), 1.0);
    EXPECT_EQ(button.layerBorderColor(), isSelected ? QColor(5, 5, 5) : QColor(1, 1, 1));
    EXPECT_EQ(button.titleColor(), isSelected ? QColor(6, 6, 6) : QColor(2, 2, 2));
    EXPECT_EQ(button.image().cacheKey(), unselected.cacheKey()) << "the enabled look keeps the image";
  }
}

TEST_F(CustomButtonTest, BorderAnimatesOnlyTowardsANewColour) {
  // A baseline, since the fixture's own setters may already have started animations.
  const int before = button.borderAnimationCount();
  button.setBorderColor(QColor(1, 1, 1));  // what the border already shows
  EXPECT_EQ(button.borderAnimationCount(), before);
  button.setBorderColor(QColor(9, 9, 9));
  EXPECT_EQ(button.borderAnimationCount(), before + 1);
  // The new colour is reported at once, without waiting for the animation to play.
  EXPECT_EQ(button.layerBorderColor(), QColor(9, 9, 9));
}

// The pointer area keeps the size the button was made with.
TEST_F(CustomButtonTest, PointerAreaIsFixedAtCreation) {
  button.resize(300, 60);
  // The point (200, 40) lies inside the resized 300 x 60 button but outside the 100 x 30 area, so
  // no hover begins.
  Enter({200, 40});
  EXPECT_EQ(button.layerBackgroundColor(), QColor(Qt::transparent));
  // A move to (50, 20), inside the old area, starts the hover without another Enter.
  QMouseEvent move(QEvent::MouseMove, QPointF(50, 20), button.mapToGlobal(QPointF(50, 20)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&button, &move);
  EXPECT_EQ(button.layerBackgroundColor(), QColor(3, 3, 3));
}

}  // namespace
