#pragma once

#include <vector>

#include "ObjectDetector/Decoding/Bbox.h"

namespace ketrel::decoding {

// Tile origins along one side of `length`: every `step`, the last tile flush with the far
// edge; one tile at 0 when the side fits. Requires tile > 0 and step > 0.
std::vector<int> TileOrigins(int length, int tile, int step);

// One tile of an image: its origin and size in image pixels.
struct TileArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Whether a box found in a tile (tile pixels) touches an edge of the tile that lies inside
// the image while it is small enough to be whole in the neighbouring tile's overlap: that
// tile reports it whole, so this cut copy is dropped.
bool CutByInnerTileEdge(const Bbox& box, const TileArea& tile, int image_width, int image_height,
                        float overlap);

}  // namespace ketrel::decoding
