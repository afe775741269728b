#pragma once

#include <span>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace ketrel::decoding {

// The values of a contiguous float output, read in place.
std::span<const float> Values(const cv::Mat& output);

// The shape of each output for FindOutputByShape; empty for an output that cannot be read in
// place (not contiguous 32-bit float), so that no shape picks it.
std::vector<std::vector<int>> ReadableShapes(const std::vector<cv::Mat>& outputs);

// "(1, 896, 16)" for one output; "(1, 512, 1) (1, 384, 1)" for a list (empty for none).
std::string DescribeShape(const cv::Mat& output);
std::string DescribeShapes(const std::vector<cv::Mat>& outputs);

}  // namespace ketrel::decoding
