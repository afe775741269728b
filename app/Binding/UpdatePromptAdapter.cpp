#include "Binding/UpdatePromptAdapter.h"

#include <utility>

#include "Controller/Main/UpdateController.h"

namespace {

::UpdateMode ControllerMode(main_window::UpdateMode mode) {
  switch (mode) {
    case main_window::UpdateMode::automatic: return ::UpdateMode::auto_;
    case main_window::UpdateMode::manual: return ::UpdateMode::manual;
    case main_window::UpdateMode::allLastVersion: break;
  }
  return ::UpdateMode::allLastVersion;
}

main_window::UpdateMode WindowMode(::UpdateMode mode) {
  switch (mode) {
    case ::UpdateMode::auto_: return main_window::UpdateMode::automatic;
    case ::UpdateMode::manual: return main_window::UpdateMode::manual;
    case ::UpdateMode::allLastVersion: break;
  }
  return main_window::UpdateMode::allLastVersion;
}

}  // namespace

UpdatePromptAdapter::UpdatePromptAdapter(UpdateController& controller) : controller_(controller) {}

main_window::UpdateMode UpdatePromptAdapter::mode() const { return WindowMode(controller_.mode()); }

void UpdatePromptAdapter::setMode(main_window::UpdateMode mode) {
  controller_.setMode(ControllerMode(mode));
  checkSentWithMode_ = mode != main_window::UpdateMode::allLastVersion;
}

void UpdatePromptAdapter::updateModeLayout() { controller_.updateModeLayout(); }

void UpdatePromptAdapter::checkUpdate() {
  if (std::exchange(checkSentWithMode_, false)) return;
  controller_.checkUpdate();
}

void UpdatePromptAdapter::setDisplayHandle(std::function<void(bool)> handle) {
  controller_.displayHandle = std::move(handle);
}
