/*
 * Drives the main window through its screens, checks texts, visibility and button actions, and
 * saves a picture of most states. Click handlers are called directly, so no mouse events are
 * needed, and counters in the callbacks show how often each action ran. The second test checks how
 * a custom view is painted by reading single pixels. Each test owns its QApplication, since only
 * one may exist at a time.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGraphicsOpacityEffect>

#include "Controller/CustomView.h"
#include "Controller/MainWindow.h"

namespace {

// Must outlive the application, which keeps a reference to argc.
int argc = 1;
char name[] = "updater_screens_test";
char* argv[] = {name, nullptr};

// Ends running fades first, or the picture would catch a half transparent screen. The format
// follows from the file's extension.
void Save(MainWindow& window, const char* file) {
  window.finishFades();
  QDir().mkpath(UPDATER_SCREENSHOT_DIR);
  EXPECT_TRUE(window.grab().save(QString(UPDATER_SCREENSHOT_DIR) + "/" + file));
}

}  // namespace

TEST(UpdaterScreens, EachScreenShowsItsTextsAndButtonsRunTheirActions) {
  QApplication app(argc, argv);
  int opened = 0, quits = 0, actions = 0;
  MainWindow window([&] { ++opened; return true; }, [&] { ++quits; });
  window.show();

  window.showConnectView();
  EXPECT_EQ(window.visibleScreen(), window.connectController);
  EXPECT_EQ(window.connectController->searchTitle->text(), "Searching camera...");
  Save(window, "connect-searching.png");
  window.showConnectError("Cannot find audio device.\nPlease check the power is plugged in.");
  // isVisibleTo asks whether the view would show if the window does, so it does not depend on the
  // desktop.
  EXPECT_TRUE(window.connectController->errorView->isVisibleTo(&window));
  Save(window, "connect-error.png");
  window.connectController->onClickTryAgain();  // without an action: only the search group again
  EXPECT_FALSE(window.connectController->errorView->isVisibleTo(&window));

  window.showProgressView(3);
  window.setUacProgress(70);
  // The 40 arrives last, yet the display must stay at 70.
  window.setUvcProgress(40);
  EXPECT_EQ(window.progresController->progressValueLabel->text(), "70");
  EXPECT_EQ(window.progresController->progressBar->value(), 70);
  Save(window, "progress.png");

  window.showLatestVersion({"Camera"}, [&] { ++actions; });
  EXPECT_EQ(window.errorController->messageLabel->text(), "Camera firmware is latest version.");
  EXPECT_EQ(window.errorController->actionButton->text(), "Close");
  Save(window, "result-latest.png");
  window.errorController->onClickActionButton();
  EXPECT_EQ(actions, 1);

  window.showInstallError("camera", {});
  EXPECT_EQ(window.errorController->messageLabel->text(),
            "An error occurred during the installation of camera firmware.\n Please reconnect the camera and try again.");
  EXPECT_EQ(window.errorController->actionButton->text(), "Reinstall");
  Save(window, "result-install-error.png");
  window.errorController->onClickActionButton();  // no action: nothing happens

  window.showCheckFailed([&] { ++actions; });
  EXPECT_NE(window.errorController->messageLabel->text().toStdString().find("Cannot reach the update service"),
            std::string::npos);
  Save(window, "result-check-failed.png");

  window.showPrivacyView();
  EXPECT_EQ(window.visibleScreen(), window.privacyController);
  auto* fade = static_cast<QGraphicsOpacityEffect*>(window.privacyController->graphicsEffect());
  // Has to be read before Save, which finishes the fade.
  EXPECT_LT(fade->opacity(), 0.5);  // fading in over a second
  window.finishFades();
  EXPECT_DOUBLE_EQ(fade->opacity(), 1.0);
  Save(window, "privacy.png");

  window.showCompleteView("Pano Cam");
  Save(window, "complete.png");
  window.showCompleteView("");
  window.completeController->onClickOpenStudio();  // no camera name: only hides the button
  EXPECT_FALSE(window.completeController->openButton->isVisibleTo(&window));
  // With no camera name the click must neither open anything nor quit; the same click with a name,
  // just below, does each once.
  EXPECT_EQ(quits, 0);
  window.showCompleteView("Pano Cam");
  window.completeController->onClickOpenStudio();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(quits, 1);
  window.close();
  // Closing the window runs the quit callback too, so the count goes from 1 to 2.
  EXPECT_EQ(quits, 2);
}

TEST(UpdaterScreens, CustomViewDrawsItsColourBorderAndCorners) {
  // The application of the previous test is gone by now, so a new one may be made.
  QApplication app(argc, argv);
  CustomView view;
  EXPECT_EQ(view.color(), QColor(Qt::black));
  EXPECT_EQ(view.borderColor(), QColor(Qt::transparent));
  view.resize(100, 60);
  view.setColor(QColor(10, 200, 30));
  view.setCornerRadius(20);
  view.setBorderWidth(4);
  view.setBorderColor(QColor(200, 0, 0));
  const QImage image = view.grab().toImage();
  // In the 100 by 60 view, (50, 30) is the middle and shows the fill, while (50, 1) lies within
  // the 4 pixel border at the top. The pixel at (0, 0) is about 28 from the corner circle's centre
  // at (20, 20), beyond the radius of 20, so nothing is painted there.
  EXPECT_EQ(image.pixelColor(50, 30), QColor(10, 200, 30));
  EXPECT_EQ(image.pixelColor(50, 1), QColor(200, 0, 0));
  // Outside the rounded corner only the window's own background shows.
  EXPECT_EQ(image.pixelColor(0, 0), view.palette().color(QPalette::Window));
}
