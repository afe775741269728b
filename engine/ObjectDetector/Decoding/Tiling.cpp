/*
 * Places tiles along an image side and spots boxes that a tile's border has cut.
 */
#include "ObjectDetector/Decoding/Tiling.h"

#include <algorithm>

namespace ketrel::decoding {

std::vector<int> TileOrigins(int length, int tile, int step) {
  if (length <= tile || tile <= 0 || step <= 0) return {0};
  std::vector<int> origins;
  // The strict test leaves the flush tile to the push below, so it is not added twice: length
  // 1000, tile 400, step 300 gives 0, 300, 600.
  for (int p = 0; p + tile < length; p += step) origins.push_back(p);
  origins.push_back(length - tile);
  return origins;
}

bool CutByInnerTileEdge(const Bbox& box, const TileArea& tile, int image_width, int image_height,
                        float overlap) {
  // A larger box may not be whole in any neighbour, so it is kept even when cut.
  if (std::max(box.x2 - box.x1, box.y2 - box.y1) > overlap) return false;
  const float right = static_cast<float>(tile.width) - 1.0f;
  const float bottom = static_cast<float>(tile.height) - 1.0f;
  return (box.x1 <= 0.0f && tile.x > 0) || (box.y1 <= 0.0f && tile.y > 0) ||
         (box.x2 >= right && tile.x + tile.width < image_width) ||
         (box.y2 >= bottom && tile.y + tile.height < image_height);
}

}  // namespace ketrel::decoding
