#pragma once

#include "MainWindowPorts.h"
#include "ViewModels/ControlBoardViewModel.h"

// The window's view of the panel state is the view model's own observables: one state, written
// and followed by the window and the boards alike.
inline main_window::BoardViewModelState boardStateOf(ControlBoardViewModel& model) {
  return {model.splitWindow, model.editMode, model.mirror, model.frame, model.advancedEffect};
}
