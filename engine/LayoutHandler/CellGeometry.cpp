// Cell geometry of the grid-like modes: equal cells in rows, short rows centred.

#include "LayoutHandler/CellGeometry.h"

namespace {

// A row of `count` cells of cw x ch at y; a short row is centred in the area's width.
void AddRow(std::vector<rect>& cells, const rect& area, int count, float cw, float ch, float m, float y,
            bool centred) {
  const float c = static_cast<float>(count);
  const float start = centred ? (area.width - c * cw - (c - 1.0f) * m) * 0.5f : 0.0f;
  for (int k = 0; k < count; ++k)
    cells.push_back({area.x + start + static_cast<float>(k) * (cw + m), area.y + y, cw, ch, -1});
}

// The counts both geometries lay out alike: 1 to 4 and 6. False for the others.
bool AddCommonGridRows(std::vector<rect>& cells, int count, float m, const rect& area) {
  const float W = area.width, H = area.height;
  const float half_w = (W - m) * 0.5f, third_w = (W - 2.0f * m) / 3.0f, half_h = (H - m) * 0.5f;
  switch (count) {
    case 1: AddRow(cells, area, 1, W, H, m, 0.0f, false); return true;
    case 2: AddRow(cells, area, 2, half_w, H, m, 0.0f, false); return true;
    case 3: AddRow(cells, area, 3, third_w, 0.8f * H, m, 0.1f * H, false); return true;
    case 4:
      AddRow(cells, area, 2, half_w, half_h, m, 0.0f, false);
      AddRow(cells, area, 2, half_w, half_h, m, half_h + m, false);
      return true;
    case 6:
      AddRow(cells, area, 3, third_w, half_h, m, 0.0f, false);
      AddRow(cells, area, 3, third_w, half_h, m, half_h + m, false);
      return true;
    default: return false;
  }
}

}  // namespace

void GetDisplayRects_9grid_SameSize(std::vector<rect>& cells, int count, int margin, rect area) {
  if (count < 1 || count > 9) return;
  cells.clear();
  const float m = static_cast<float>(margin);
  if (AddCommonGridRows(cells, count, m, area)) return;
  const float third_w = (area.width - 2.0f * m) / 3.0f;
  if (count == 5) {
    const float half_h = (area.height - m) * 0.5f;
    AddRow(cells, area, 3, third_w, half_h, m, 0.0f, false);
    AddRow(cells, area, 2, third_w, half_h, m, half_h + m, true);
    return;
  }
  // 7 to 9: three rows of thirds, the last one centred when short.
  const float third_h = (area.height - 2.0f * m) / 3.0f;
  AddRow(cells, area, 3, third_w, third_h, m, 0.0f, false);
  AddRow(cells, area, 3, third_w, third_h, m, third_h + m, false);
  AddRow(cells, area, count - 6, third_w, third_h, m, 2.0f * (third_h + m), count < 9);
}

void GetDisplayRects_SameSize(std::vector<rect>& cells, int count, int margin, rect area) {
  if (count < 1 || count > 8) return;
  cells.clear();
  const float m = static_cast<float>(margin);
  if (AddCommonGridRows(cells, count, m, area)) return;
  const float half_h = (area.height - m) * 0.5f;
  if (count == 5) {
    const float third_w = (area.width - 2.0f * m) / 3.0f;
    AddRow(cells, area, 2, third_w, half_h, m, 0.0f, true);
    AddRow(cells, area, 3, third_w, half_h, m, half_h + m, false);
    return;
  }
  // 7 and 8: quarters, three of them centred on top for 7.
  const float quarter_w = (area.width - 3.0f * m) * 0.25f;
  AddRow(cells, area, count - 4, quarter_w, half_h, m, 0.0f, count == 7);
  AddRow(cells, area, 4, quarter_w, half_h, m, half_h + m, false);
}
