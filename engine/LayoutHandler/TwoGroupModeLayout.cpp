// Two-group mode: people split into two width-shared cells.
// Not built yet: the mode lays out nothing, so its frames publish empty display lists.

#include "LayoutHandler/BufferLayoutHandler.h"

void BufferLayoutHandler::TwoGroupModeLayout() {}
void BufferLayoutHandler::ResetTwoGroupModeHistory() {}
