#pragma once

#include <QApplication>

// The one application object the widget tests share, made on first use and kept to the end of
// the process: destroyed among the other statics at exit, it would outlive parts of Qt it uses.
inline QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "uninstaller_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}
