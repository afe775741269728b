/*
 * Picks a network output by its shape, so the order of the outputs does not matter.
 */
#include "ObjectDetector/Decoding/OutputShapes.h"

namespace ketrel::decoding {

std::pair<int, int> RowsAndWidth(std::span<const int> shape) {
  if (shape.size() == 3 && shape[0] == 1) return {shape[1], shape[2]};
  if (shape.size() == 2) return {shape[0], shape[1]};
  // No real row count or width is negative, so an empty shape never matches a real request.
  return {-1, -1};
}

int FindOutputByShape(const std::vector<std::vector<int>>& shapes, int rows, int width) {
  int found = -1;
  for (int i = 0; i < static_cast<int>(shapes.size()); ++i) {
    if (RowsAndWidth(shapes[i]) == std::pair{rows, width}) {
      if (found >= 0) return -1;
      found = i;
    }
  }
  return found;
}

}  // namespace ketrel::decoding
