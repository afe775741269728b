#pragma once

#include <vector>

#include "KetrelTypes.h"

// `count` equal cells over `area` with `margin` between them, as the grid modes lay them out:
// up to nine cells in three rows (9grid), or up to eight in two rows (SameSize). A count out of
// range leaves `cells` as it was.
void GetDisplayRects_9grid_SameSize(std::vector<rect>& cells, int count, int margin, rect area);
void GetDisplayRects_SameSize(std::vector<rect>& cells, int count, int margin, rect area);
