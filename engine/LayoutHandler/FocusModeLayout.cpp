// Focus mode on a fixed rect, and the centred panorama.
// Not built yet: the mode lays out nothing, so its frames publish empty display lists.

#include "LayoutHandler/BufferLayoutHandler.h"

void BufferLayoutHandler::FocusModeLayout() {}
void BufferLayoutHandler::LayoutCenteredPanorama() {}
void BufferLayoutHandler::ResetFocusVoiceFollowState() {}
