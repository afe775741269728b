// Compose mode: the banner and up to eight cells of grouped people.
// Not built yet: the mode lays out nothing, so its frames publish empty display lists.

#include "LayoutHandler/BufferLayoutHandler.h"

void BufferLayoutHandler::ComposeModeLayout() {}
void BufferLayoutHandler::ResetComposeModeHistory() {}
