#pragma once

#include <cstdlib>
#include <string>

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>

// One application for the whole test program (widgets need it; fonts need it for text).
inline QApplication& TestApplication() {
  static int argc = 1;
  static char name[] = "app_overlay_test";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

inline bool Near(QColor a, QColor b, int tolerance = 3) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

inline void SaveScreenshot(const QImage& image, const std::string& name) {
  QDir().mkpath(CORVALLE_SCREENSHOT_DIR);
  image.save(QString::fromStdString(std::string(CORVALLE_SCREENSHOT_DIR) + "/" + name + ".png"));
}
