#pragma once

#include <QApplication>

// The one application object the widget tests share (made on first use).
inline QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "uninstaller_test";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}
