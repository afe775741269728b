/*
 * Forwards the window's update requests to the controller and holds back the one check that would
 * repeat what a mode change already sent.
 */
#include "Binding/UpdatePromptAdapter.h"

#include <utility>

#include "Controller/Main/UpdateController.h"

UpdatePromptAdapter::UpdatePromptAdapter(UpdateController& controller) : controller_(controller) {}

UpdateMode UpdatePromptAdapter::mode() const { return controller_.mode(); }

void UpdatePromptAdapter::setMode(UpdateMode mode) {
  controller_.setMode(mode);
  checkSentWithMode_ = mode != UpdateMode::allLastVersion;
}

void UpdatePromptAdapter::updateModeLayout() { controller_.updateModeLayout(); }

void UpdatePromptAdapter::checkUpdate() {
  // Reading the flag also clears it, so a later checkUpdate() reaches the controller again.
  if (std::exchange(checkSentWithMode_, false)) return;
  controller_.checkUpdate();
}

void UpdatePromptAdapter::setDisplayHandle(std::function<void(bool)> handle) {
  controller_.displayHandle = std::move(handle);
}
