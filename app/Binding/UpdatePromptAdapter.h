#pragma once

#include <functional>

#include "Controller/Main/MainWindowPorts.h"
#include "Controller/Main/UpdatePromptHolder.h"

class UpdateController;

// The update controller as the main window and the prompt's holder see it: the window's mode
// requests and checks go to the controller, the holder's display handle becomes the controller's.
//
// The controller sends its own check when its mode is set, and the window asks for one more right
// after; that second check is not sent, since its answer would hide the "up to date" notice the
// first one showed (the mode then reads allLastVersion). Main thread only; the controller must
// outlive the adapter.
class UpdatePromptAdapter final : public main_window::UpdatePrompt, public UpdateControllerInterface {
 public:
  explicit UpdatePromptAdapter(UpdateController& controller);

  UpdateMode mode() const override;
  void setMode(UpdateMode mode) override;
  void updateModeLayout() override;
  void checkUpdate() override;

  void setDisplayHandle(std::function<void(bool)> handle) override;

 private:
  UpdateController& controller_;
  bool checkSentWithMode_ = false;
};
