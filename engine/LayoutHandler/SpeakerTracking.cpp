// Speaker tracking: the speaker list from the voice direction, and the manual list.
// Not built yet: nothing to reset.

#include "LayoutHandler/BufferLayoutHandler.h"

void BufferLayoutHandler::ResetSpeakerTrackingState() {}
void BufferLayoutHandler::ResetManualRects() {}
