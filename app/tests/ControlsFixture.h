#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QWidget>
#include <chrono>

#include "dispatch/ManualScheduler.h"

// A QApplication on the offscreen platform for the whole test program, a manual scheduler for
// the animations, and helpers that send scripted mouse events and save screenshots.
class ControlsFixture : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!QApplication::instance()) {
      static int argc = 1;
      static char name[] = "app_controls_test";
      static char* argv[] = {name, nullptr};
      new QApplication(argc, argv);  // lives to the end of the program
    }
  }

  void advance(std::chrono::milliseconds step) { scheduler.advance(step); }

  // Sends one mouse event at `local` (in `widget`'s coordinates) through the application, so
  // filters, grabs and propagation apply as for a real pointer.
  static void mouse(QWidget* widget, QEvent::Type type, QPointF local, Qt::MouseButton button = Qt::LeftButton,
                    Qt::MouseButtons buttons = Qt::LeftButton) {
    const QPointF global = widget->mapToGlobal(local);
    if (type == QEvent::MouseButtonRelease) buttons = Qt::NoButton;
    QMouseEvent event(type, local, global, global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
  }

  static void saveScreenshot(QWidget* widget, const QString& name) {
    QDir().mkpath(CORVALLE_SCREENSHOT_DIR);
    EXPECT_TRUE(widget->grab().save(QStringLiteral(CORVALLE_SCREENSHOT_DIR "/") + name + ".png")) << name.toStdString();
  }

  ManualScheduler scheduler;
};
