// Top-down, grid picture-in-picture and customize modes.
// Not built yet: the mode lays out nothing, so its frames publish empty display lists.

#include "LayoutHandler/BufferLayoutHandler.h"

void BufferLayoutHandler::TopDownModeLayout() {}
void BufferLayoutHandler::GridPIPLayout() {}
void BufferLayoutHandler::CustomizeModeLayout() {}
void BufferLayoutHandler::ResetPipModeState() { pip_focus_rects_.clear(); }
void BufferLayoutHandler::ResetCustomizeModeHistory() {}
