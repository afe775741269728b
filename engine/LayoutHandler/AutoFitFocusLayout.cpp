// Focus mode fitted to the bodies or to the voices.
// Not built yet: the mode lays out nothing, so its frames publish empty display lists.

#include "LayoutHandler/BufferLayoutHandler.h"

void BufferLayoutHandler::FocusAutoFitLayout_AudioFit() {}
void BufferLayoutHandler::FocusAutoFitLayout_BodyFit() {}
void BufferLayoutHandler::ResetAutoFitHistory() {}
void BufferLayoutHandler::ResetAudioFitIdQueue() {}
