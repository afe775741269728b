// Speaker mode, with or without the panorama banner.
// Not built yet: the mode lays out nothing, so its frames publish empty display lists.

#include "LayoutHandler/BufferLayoutHandler.h"

void BufferLayoutHandler::SpeakerModeLayout(bool) {}
// restart_views: a mode change also restarts the shown and target views.
void BufferLayoutHandler::ResetSpeakerModeViews(bool) {}
