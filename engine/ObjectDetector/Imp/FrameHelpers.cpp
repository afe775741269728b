/*
 * Pads images to sides of whole multiples of 32, optionally repeating the left columns at the
 * right edge, and draws class 0 boxes.
 */
#include "ObjectDetector/Imp/FrameHelpers.h"

#include <opencv2/imgproc.hpp>

namespace {

int RoundUp32(int v) { return (v + 31) / 32 * 32; }

}  // namespace

cv::Mat validate_frame(const cv::Mat& image, bool wrap) {
  if (!wrap) {
    // An image that already fits is returned as it is and shares its pixels with the caller's.
    if (image.cols % 32 == 0 && image.rows % 32 == 0) return image;
    cv::Mat padded = cv::Mat::zeros(RoundUp32(image.rows), RoundUp32(image.cols), image.type());
    image.copyTo(padded(cv::Rect(0, 0, image.cols, image.rows)));
    return padded;
  }
  cv::Mat doubled = cv::Mat::zeros(RoundUp32(image.rows), image.cols * 2, image.type());
  image.copyTo(doubled(cv::Rect(0, 0, image.cols, image.rows)));
  image.copyTo(doubled(cv::Rect(image.cols, 0, image.cols, image.rows)));
  // For a width of 1000, 1100 rounds up to 1120, so 120 columns repeat; the minimum keeps the cut
  // inside the doubled image.
  const int width = std::min(doubled.cols, RoundUp32(static_cast<int>(1.1 * image.cols)));
  return doubled(cv::Rect(0, 0, width, doubled.rows));
}

void drawPred(int class_id, float confidence, float left, float top, float right, float bottom, cv::Mat& image) {
  if (class_id != 0) return;
  cv::Scalar colour(50, 50, 255);
  if (confidence >= 0.5f) colour = cv::Scalar(255, 178, 50);
  else if (confidence >= 0.2f) colour = cv::Scalar(50, 255, 178);
  cv::rectangle(image, cv::Point2f(left, top), cv::Point2f(right, bottom), colour, 3, cv::LINE_8);
}
