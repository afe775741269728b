#include "ObjectDetector/Decoding/ChangeWindows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ketrel::decoding {

void ChangedBlocks(const cv::Mat& image, const cv::Mat& previous, int block, double level, cv::Mat& changed) {
  const int columns = (image.cols + block - 1) / block;
  const int rows = (image.rows + block - 1) / block;
  const int channels = image.channels();
  changed.create(rows, columns, CV_8UC1);
  std::vector<long> sums(static_cast<size_t>(columns) * static_cast<size_t>(channels));
  for (int by = 0; by < rows; ++by) {
    std::fill(sums.begin(), sums.end(), 0L);
    const int top = by * block;
    const int bottom = std::min(image.rows, top + block);
    for (int y = top; y < bottom; ++y) {
      const uchar* a = image.ptr<uchar>(y);
      const uchar* b = previous.ptr<uchar>(y);
      for (int x = 0; x < image.cols; ++x) {
        long* cell = &sums[static_cast<size_t>(x / block) * static_cast<size_t>(channels)];
        for (int c = 0; c < channels; ++c) cell[c] += std::abs(a[x * channels + c] - b[x * channels + c]);
      }
    }
    uchar* out = changed.ptr<uchar>(by);
    for (int bx = 0; bx < columns; ++bx) {
      const long pixels = static_cast<long>(bottom - top) * (std::min(image.cols, (bx + 1) * block) - bx * block);
      const long limit = static_cast<long>(std::floor(level * static_cast<double>(pixels)));
      bool moved = false;
      for (int c = 0; c < channels; ++c) moved = moved || sums[static_cast<size_t>(bx * channels + c)] > limit;
      out[bx] = moved ? 1 : 0;
    }
  }
}

namespace {

// Cells a box covers: pixels [x1, x2) and [y1, y2), within the grid.
bool CellSpan(const Bbox& box, const cv::Mat& changed, int block, cv::Rect& span) {
  if (!(box.x2 > box.x1) || !(box.y2 > box.y1)) return false;
  const auto first = [&](float v, int cells) {
    return std::clamp(static_cast<int>(std::floor(v / static_cast<float>(block))), 0, cells - 1);
  };
  const auto last = [&](float v, int cells) {
    return std::clamp(static_cast<int>(std::ceil(v / static_cast<float>(block))) - 1, 0, cells - 1);
  };
  const int x0 = first(box.x1, changed.cols), x1 = last(box.x2, changed.cols);
  const int y0 = first(box.y1, changed.rows), y1 = last(box.y2, changed.rows);
  if (x1 < x0 || y1 < y0) return false;
  span = cv::Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
  return true;
}

// A window at `origin` holds whole every box of at most `largest` whose first pixel lies in cell
// k: the cell's first pixels start inside it and its last ones end early enough, or the window
// is the last one along the side, which holds every box starting inside it.
bool HoldsCell(int origin, int k, int block, int tile, int largest, int length) {
  if (block * k < origin) return false;
  return block * k + block <= origin + tile - largest || origin == length - tile;
}

}  // namespace

bool TouchesChange(const Bbox& box, const cv::Mat& changed, int block) {
  cv::Rect span;
  if (changed.empty() || !CellSpan(box, changed, block, span)) return false;
  return cv::countNonZero(changed(span)) > 0;
}

std::vector<TileArea> WindowsOverChange(const cv::Mat& changed, int block, int width, int height, int tile,
                                        int largest) {
  std::vector<TileArea> windows;
  if (changed.empty() || tile <= 0 || width < tile || height < tile) return windows;
  // Cells where a box touching a change may start: up to `largest` before each changed cell.
  const int columns = (width + block - 1) / block;
  const int rows = (height + block - 1) / block;
  const int reach = (largest + block - 1) / block;
  cv::Mat starts = cv::Mat::zeros(rows, columns, CV_8UC1);
  for (int y = 0; y < changed.rows && y < rows; ++y) {
    const uchar* c = changed.ptr<uchar>(y);
    for (int x = 0; x < changed.cols && x < columns; ++x) {
      if (c[x] == 0) continue;
      const cv::Rect area = cv::Rect(x - reach, y - reach, reach + 1, reach + 1) & cv::Rect(0, 0, columns, rows);
      starts(area).setTo(1);
    }
  }
  // Greedy: the leftmost column with a start left, its topmost start, the window beginning at
  // that column and, of the heights that hold that start, the one holding the most.
  for (int x = 0; x < columns; ++x) {
    for (;;) {
      int first = -1;
      for (int y = 0; y < rows && first < 0; ++y)
        if (starts.at<uchar>(y, x) != 0) first = y;
      if (first < 0) break;
      const int left = std::min(block * x, width - tile);
      int best_top = 0, best_count = -1;
      for (int k = std::max(0, first - tile / block); k <= first + 1; ++k) {
        const int top = std::min(block * k, height - tile);
        if (!HoldsCell(top, first, block, tile, largest, height)) continue;
        int count = 0;
        for (int cx = x; cx < columns && block * cx < left + tile; ++cx) {
          if (!HoldsCell(left, cx, block, tile, largest, width)) continue;
          for (int cy = top / block; cy < rows && block * cy < top + tile; ++cy)
            count += starts.at<uchar>(cy, cx) != 0 && HoldsCell(top, cy, block, tile, largest, height);
        }
        if (count > best_count) best_count = count, best_top = top;
      }
      for (int cx = x; cx < columns && block * cx < left + tile; ++cx) {
        if (!HoldsCell(left, cx, block, tile, largest, width)) continue;
        for (int cy = best_top / block; cy < rows && block * cy < best_top + tile; ++cy)
          if (HoldsCell(best_top, cy, block, tile, largest, height)) starts.at<uchar>(cy, cx) = 0;
      }
      windows.push_back({left, best_top, tile, tile});
    }
  }
  return windows;
}

std::vector<TileArea> TilesOverChange(const cv::Mat& changed, int block, const std::vector<int>& rows,
                                      const std::vector<int>& columns, int tile) {
  std::vector<TileArea> tiles;
  if (changed.empty()) return tiles;
  for (const int y : rows) {
    for (const int x : columns) {
      const cv::Rect cells =
          cv::Rect(x / block, y / block, (x + tile - 1) / block - x / block + 1, (y + tile - 1) / block - y / block + 1) &
          cv::Rect(0, 0, changed.cols, changed.rows);
      if (!cells.empty() && cv::countNonZero(changed(cells)) > 0) tiles.push_back({x, y, tile, tile});
    }
  }
  return tiles;
}

}  // namespace ketrel::decoding
