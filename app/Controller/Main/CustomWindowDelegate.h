#pragma once

class QKeyEvent;

// What the main window asks its controller before it minimises, zooms or goes full screen, and
// where every key it receives goes. Main thread.
class CustomWindowDelegate {
 public:
  virtual ~CustomWindowDelegate() = default;
  virtual bool shouldMiniaturize() = 0;
  virtual void zoomWindow() = 0;
  virtual void toggleFullScreenWindow() = 0;
  virtual void handleKeyDown(QKeyEvent* event) = 0;
};

// The window's own events: its client area moved or resized, and whether a close may go ahead.
class WindowDelegate {
 public:
  virtual ~WindowDelegate() = default;
  virtual void windowDidResize() = 0;
  virtual void windowDidMove() = 0;
  virtual bool windowShouldClose() = 0;
};
