// Composition of the display-view pictures from the published pairs.
// Not built yet: no picture is composed.

#include "LayoutHandler/BufferLayoutHandler.h"

void BufferLayoutHandler::DrawLayout(const std::vector<roi_pair>&, Ketrel_ROIPairType) {}
