#pragma once

#include <QObject>

class QMainWindow;
class MainScreen;

// Prepares the main window once it exists: centred on the screen, a clear background, and its
// corners rounded (radius 20), kept rounded as the window is resized. Main thread; the window
// must outlive this object.
class MainWindowController : public QObject {
 public:
  static constexpr int kCornerRadius = 20;

  MainWindowController(QMainWindow& window, const MainScreen& screen);
  void windowDidLoad();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void roundCorners();

  QMainWindow& window_;
  const MainScreen& screen_;
};
