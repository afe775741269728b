#pragma once

#include <QMainWindow>
#include <QPointer>

class CustomWindowDelegate;
class WindowDelegate;

enum class WindowLevel { normal = 0, floating = 3 };

// Puts a top-level window above others (floating) or back among them. A shown window is shown
// again, since changing the stay-on-top flag hides it.
void setWindowLevel(QWidget& window, WindowLevel level);
WindowLevel windowLevel(const QWidget& window);

// The main window. Minimising asks the delegate first (without one nothing happens); a
// maximise request is the delegate's zoom (the platform's own zoom is not used); full screen is
// the platform's toggle followed by the delegate's; every key goes to the delegate only. Qt
// cannot veto a minimise before it happens, so a refused one is undone as it arrives. Resizes,
// moves and close requests go to the window delegate. Delegates are not owned and may be unset;
// the window forgets one that is destroyed only if it is a QObject, so owners unset them first.
class CustomWindow : public QMainWindow {
 public:
  explicit CustomWindow(QWidget* parent = nullptr);

  CustomWindowDelegate* customWindowDelegate = nullptr;
  WindowDelegate* windowDelegate = nullptr;

  void miniaturize();
  void zoom();
  void toggleFullScreen();

 protected:
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  bool undoingStateChange_ = false;
};
