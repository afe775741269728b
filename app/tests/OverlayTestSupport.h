#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>

// The one application of the test program (widgets need it, and fonts). It is made on first use
// and never destroyed: a shown window registers input devices whose teardown at exit, after the
// application has gone, reads freed state.
class TestApplication {
 public:
  TestApplication() { instance(); }

 private:
  static QApplication& instance() {
    static int argc = 1;
    static char name[] = "app_overlay_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = std::make_unique<QApplication>(argc, argv).release();
    return *app;
  }
};

inline bool Near(QColor a, QColor b, int tolerance = 3) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

inline void SaveScreenshot(const QImage& image, const std::string& name) {
  QDir().mkpath(CORVALLE_SCREENSHOT_DIR);
  image.save(QString::fromStdString(std::string(CORVALLE_SCREENSHOT_DIR) + "/" + name + ".png"));
}
