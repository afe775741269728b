/*
 * Builds the window on demand, asking the factory again after an empty answer.
 */
#include "Controller/SingleWindow.h"

QWidget* SingleWindow::show() {
  if (!window_ && factory_) window_ = factory_();
  if (!window_) return nullptr;
  window_->show();
  window_->raise();
  window_->activateWindow();
  return window_.get();
}
