// Grid mode with grid merge off.
// Not built yet: the mode lays out nothing, so its frames publish empty display lists.

#include "LayoutHandler/BufferLayoutHandler.h"

void BufferLayoutHandler::GridModeLayout() {}
void BufferLayoutHandler::ResetGridModeHistory() {}
