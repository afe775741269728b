#pragma once

#include <span>
#include <utility>
#include <vector>

namespace ketrel::decoding {

// (rows, values per row) of an output of shape (1, N, K) or (N, K); (-1, -1) otherwise.
std::pair<int, int> RowsAndWidth(std::span<const int> shape);

// Index of the only shape with `rows` x `width`, or -1 when there is none or more than one.
int FindOutputByShape(const std::vector<std::vector<int>>& shapes, int rows, int width);

}  // namespace ketrel::decoding
