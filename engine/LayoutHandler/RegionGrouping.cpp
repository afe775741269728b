// Region grouping shared by the modes.
// Not built yet: nothing to reset.

#include "LayoutHandler/BufferLayoutHandler.h"

void BufferLayoutHandler::ResetGroupMergeSeamCut() {}
