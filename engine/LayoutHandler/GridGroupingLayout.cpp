// Grid mode with grid merge on: cells of people grouped by distance.
// Not built yet: the mode lays out nothing, so its frames publish empty display lists.

#include "LayoutHandler/BufferLayoutHandler.h"

void BufferLayoutHandler::GridModeLayout_GroupByDistance() {}
void BufferLayoutHandler::ResetGridGroupingHistory() {}
