#pragma once

#include <QObject>

class QMainWindow;
class MainScreen;

// Prepares the main window once it exists: centred on the screen, a clear background, and its
// corners rounded (radius 20), kept rounded as the window is resized. Its menu bar (set before)
// gets the window's dark look with light titles, as do the menus it opens: on a clear window a
// bar of the desktop's colours would be a black band. Main thread; the window must outlive this
// object.
class MainWindowController : public QObject {
 public:
  static constexpr int kCornerRadius = 20;
  // The menu bar's look: dark band, light titles, the menus alike.
  static const char* const kMenuBarStyle;

  MainWindowController(QMainWindow& window, const MainScreen& screen);
  void windowDidLoad();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void roundCorners();

  QMainWindow& window_;
  const MainScreen& screen_;
};
