/*
 * Ties the window modes to the top-level window, as its two delegates, and to the controller,
 * through four closures, for as long as this object lives.
 */
#include "Binding/MainWindowModes.h"

#include "Controller/Main/CustomWindow.h"
#include "MainController.h"

MainWindowModes::MainWindowModes(Parts parts)
    : window_(parts.window),
      topLevel_(parts.topLevel),
      modes_(WindowModeController::Dependencies{parts.window, parts.camera, parts.config, parts.defaults, parts.screen,
                                                parts.scheduler, parts.mainQueue, parts.log,
                                                std::move(parts.showSimpleUI)}) {
  modes_.setWindow(parts.topLevel);
  if (parts.topLevel) {
    parts.topLevel->customWindowDelegate = &modes_;
    parts.topLevel->windowDelegate = &modes_;
  }
  // The closures hold the address of the member modes_, so they are valid only while this object
  // exists.
  WindowModeController* modes = &modes_;
  window_.enterSimpleMode = [modes] { modes->enterSimpleMode(); };
  window_.applyFullWindow = [modes] { modes->applyFullWindow(); };
  window_.streamStateHandler = [modes](bool streaming) { modes->streamStateDidChange(streaming); };
  window_.resolutionHandler = [modes](std::int32_t width, std::int32_t height) {
    modes->resolutionDidChange(width, height);
  };
}

// The body runs before modes_ is destroyed, so neither side is left with a pointer to it. If the
// top-level window went first, the QPointer is null and its delegates are skipped.
MainWindowModes::~MainWindowModes() {
  window_.enterSimpleMode = nullptr;
  window_.applyFullWindow = nullptr;
  window_.streamStateHandler = nullptr;
  window_.resolutionHandler = nullptr;
  if (topLevel_) {
    topLevel_->customWindowDelegate = nullptr;
    topLevel_->windowDelegate = nullptr;
  }
}
