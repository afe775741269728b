#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "ObjectDetector/Decoding/Bbox.h"
#include "ObjectDetector/Decoding/Tiling.h"

// Where a tiled detection needs to look again after the picture changed: the changed blocks,
// and the fewest square windows that hold whole every face that could touch them.
namespace ketrel::decoding {

// One cell per `block` x `block` pixels of `image` (the last row and column may be partial):
// 1 where the mean absolute difference from `previous` exceeds `level` in some channel, else
// 0. Both images are 8-bit with the same size and channels.
void ChangedBlocks(const cv::Mat& image, const cv::Mat& previous, int block, double level, cv::Mat& changed);

// Whether a box (image pixels) covers part of a changed block.
bool TouchesChange(const Bbox& box, const cv::Mat& changed, int block);

// Windows of `tile` x `tile` pixels inside an image of `width` x `height` (both at least
// `tile`) such that every box of at most `largest` pixels a side lying in the image and
// covering part of a changed block lies whole in one of them; none when nothing changed.
// Placed greedily from the left, each as high as covers the most (about half the windows the
// fixed tiles a change touches would take); `largest` at most tile / 2.
std::vector<TileArea> WindowsOverChange(const cv::Mat& changed, int block, int width, int height, int tile,
                                        int largest);

// The tiles at `rows` x `columns` origins that cover part of a changed block.
std::vector<TileArea> TilesOverChange(const cv::Mat& changed, int block, const std::vector<int>& rows,
                                      const std::vector<int>& columns, int tile);

}  // namespace ketrel::decoding
