/*
 * Turns window events into delegate calls and takes back the minimise and maximise changes that
 * the platform made on its own. A minimise from miniaturize() or from the platform needs the
 * consent of shouldMiniaturize. undoingStateChange_ marks the state changes the window makes
 * itself, so that changeEvent does not react to them. The two free functions map the floating
 * level to Qt's stay-on-top flag.
 */
#include "Controller/Main/CustomWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include "Controller/Main/CustomWindowDelegate.h"

void setWindowLevel(QWidget& window, WindowLevel level) {
  const bool floating = level == WindowLevel::floating;
  // Nothing to change, so a visible window is spared being hidden and shown again.
  if (window.windowFlags().testFlag(Qt::WindowStaysOnTopHint) == floating) return;
  // Read before the flag changes, because setWindowFlag hides the window and isVisible() would
  // then be false.
  const bool shown = window.isVisible();
  window.setWindowFlag(Qt::WindowStaysOnTopHint, floating);
  if (shown) window.show();
}

WindowLevel windowLevel(const QWidget& window) {
  return window.windowFlags().testFlag(Qt::WindowStaysOnTopHint) ? WindowLevel::floating : WindowLevel::normal;
}

CustomWindow::CustomWindow(QWidget* parent) : QMainWindow(parent) {}

void CustomWindow::miniaturize() {
  if (!customWindowDelegate) return;
  if (customWindowDelegate->shouldMiniaturize()) {
    undoingStateChange_ = true;  // already agreed: the state change must not ask again
    showMinimized();
    undoingStateChange_ = false;
  }
}

void CustomWindow::zoom() {
  if (customWindowDelegate) customWindowDelegate->zoomWindow();
}

void CustomWindow::toggleFullScreen() {
  if (isFullScreen()) {
    showNormal();
  } else {
    showFullScreen();
  }
  if (customWindowDelegate) customWindowDelegate->toggleFullScreenWindow();
}

void CustomWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || undoingStateChange_) return;
  const auto old = static_cast<QWindowStateChangeEvent*>(event)->oldState();
  const Qt::WindowStates now = windowState();
  if (now.testFlag(Qt::WindowMinimized) && !old.testFlag(Qt::WindowMinimized)) {
    const bool allowed = customWindowDelegate && customWindowDelegate->shouldMiniaturize();
    if (!allowed) {
      undoingStateChange_ = true;
      // Goes back to the former state without the minimised bit, so a maximised window whose
      // minimise is refused is maximised again.
      setWindowState(old & ~Qt::WindowMinimized);
      undoingStateChange_ = false;
    }
  } else if (now.testFlag(Qt::WindowMaximized) && !old.testFlag(Qt::WindowMaximized)) {
    undoingStateChange_ = true;
    setWindowState(old & ~Qt::WindowMaximized);
    // Cleared before zoom(), so a state change the delegate makes there is handled like any other.
    undoingStateChange_ = false;
    zoom();
  }
}

void CustomWindow::keyPressEvent(QKeyEvent* event) {
  if (customWindowDelegate) customWindowDelegate->handleKeyDown(event);
  // Accepted even without a delegate, so the key does not travel on to a parent.
  event->accept();
}

void CustomWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (windowDelegate) windowDelegate->windowDidResize();
}

void CustomWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  if (windowDelegate) windowDelegate->windowDidMove();
}

void CustomWindow::closeEvent(QCloseEvent* event) {
  if (!windowDelegate || windowDelegate->windowShouldClose()) {
    event->accept();
  } else {
    event->ignore();
  }
}
