#pragma once

class QMainWindow;
class MainScreen;

// Prepares the main window once it exists: centred on the screen, a clear background and
// rounded corners (radius 20) on its content.
class MainWindowController {
 public:
  static constexpr int kCornerRadius = 20;

  MainWindowController(QMainWindow& window, const MainScreen& screen) : window_(window), screen_(screen) {}
  void windowDidLoad();

 private:
  QMainWindow& window_;
  const MainScreen& screen_;
};
