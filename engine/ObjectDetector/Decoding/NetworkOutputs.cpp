/*
 * Gives float views of OpenCV output matrices and lists their shapes for lookup and for messages.
 */
#include "ObjectDetector/Decoding/NetworkOutputs.h"

namespace ketrel::decoding {

std::span<const float> Values(const cv::Mat& output) {
  // The cast checks nothing, so the type and continuity that ReadableShapes tests must hold. The
  // span borrows the matrix memory and must not outlive it.
  return {reinterpret_cast<const float*>(output.data), output.total()};
}

std::vector<std::vector<int>> ReadableShapes(const std::vector<cv::Mat>& outputs) {
  std::vector<std::vector<int>> shapes;
  shapes.reserve(outputs.size());
  for (const cv::Mat& m : outputs) {
    if (m.type() != CV_32F || !m.isContinuous()) {
      // The empty entry keeps shape i lined up with output i.
      shapes.emplace_back();
      continue;
    }
    shapes.emplace_back(m.size.p, m.size.p + m.dims);
  }
  return shapes;
}

std::string DescribeShape(const cv::Mat& output) {
  std::string text = "(";
  for (int d = 0; d < output.dims; ++d) text += (d ? ", " : "") + std::to_string(output.size[d]);
  return text + ")";
}

std::string DescribeShapes(const std::vector<cv::Mat>& outputs) {
  std::string text;
  for (const cv::Mat& m : outputs) {
    if (!text.empty()) text += " ";
    text += DescribeShape(m);
  }
  return text;
}

}  // namespace ketrel::decoding
