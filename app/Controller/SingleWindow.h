#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

// A window made on first use and kept for the rest of the run: every show() after the first
// shows the same window again (closing only hides it). A factory that answers nothing leaves
// show() without effect. Main thread.
class SingleWindow {
 public:
  using Factory = std::function<std::unique_ptr<QWidget>()>;
  explicit SingleWindow(Factory factory) : factory_(std::move(factory)) {}

  // Makes the window if needed, then shows and raises it; answers it (nullptr when none).
  QWidget* show();
  QWidget* window() const { return window_.get(); }

 private:
  Factory factory_;
  std::unique_ptr<QWidget> window_;
};
