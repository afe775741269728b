/*
 * Draws gray test frames in which a textured patch sits at an exactly known position, so measured
 * motion can be compared with the truth. The constructor makes the background and the patch once
 * from fixed seeds. Frame pastes the patch on a copy of the background and lays the result out in
 * a 1920-column plane, and FrameBgr converts that plane. Drawing changes no member, so frames can
 * be asked for in any order and equal positions give equal frames.
 */
#include "MovingPatch.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

namespace {

constexpr int kPlaneColumns = 1920;

// Blocky noise: corners everywhere, smooth enough for pyramidal flow.
cv::Mat Texture(cv::Size size, int block, int low, int high, uint64_t seed, int blur) {
  cv::RNG rng(seed);
  // Rounds up so that the enlarged blocks cover the requested size; the overhang is cut off at the
  // end.
  cv::Mat small((size.height + block - 1) / block, (size.width + block - 1) / block, CV_8U);
  rng.fill(small, cv::RNG::UNIFORM, low, high);
  cv::Mat big;
  cv::resize(small, big, cv::Size(small.cols * block, small.rows * block), 0, 0, cv::INTER_NEAREST);
  cv::GaussianBlur(big, big, cv::Size(blur, blur), 0);
  return big(cv::Rect(0, 0, size.width, size.height)).clone();
}

}  // namespace

MovingPatch::MovingPatch(int rows, int panorama_width, bool is_360, cv::Size patch)
    : rows_(rows), panorama_width_(panorama_width), is_360_(is_360) {
  // The background varies between 90 and 129 and the patch between 0 and 255, so the strong
  // corners lie on the patch.
  background_ = Texture({panorama_width, rows}, 16, 90, 130, 7, 3);
  patch_ = Texture(patch, 8, 0, 256, 11, 9);
}

cv::Mat MovingPatch::Frame(cv::Point2f at) const {
  cv::Mat scene = background_.clone();
  // Sub-pixel placement: shift the patch by the fraction, then paste at the whole pixel.
  const int ix = static_cast<int>(std::floor(at.x));
  // floor, unlike a cast, keeps the fraction in 0 to 1 for negative positions: -0.25 gives pixel
  // -1 and fraction 0.75.
  const int iy = static_cast<int>(std::floor(at.y));
  const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, at.x - ix, 0, 1, at.y - iy);
  cv::Mat patch;
  cv::warpAffine(patch_, patch, shift, patch_.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  for (int r = 0; r < patch.rows; ++r) {
    const int y = iy + r;
    if (y < 0 || y >= rows_) continue;
    for (int c = 0; c < patch.cols; ++c) {
      int x = ix + c;
      // The remainder of a negative number is negative in C++, hence the second step: with width
      // 1760, -3 becomes 1757.
      if (is_360_) x = ((x % panorama_width_) + panorama_width_) % panorama_width_;
      if (x < 0 || x >= panorama_width_) continue;
      scene.at<uint8_t>(y, x) = patch.at<uint8_t>(r, c);
    }
  }
  cv::Mat plane(rows_, kPlaneColumns, CV_8U, cv::Scalar(0));
  scene.copyTo(plane(cv::Rect(0, 0, panorama_width_, rows_)));
  if (is_360_ && panorama_width_ < kPlaneColumns) {
    // For a 1760-wide panorama this repeats the first 160 columns. The strip is read from the
    // scene, so the panorama must be at least 960 wide.
    const int strip = kPlaneColumns - panorama_width_;
    scene(cv::Rect(0, 0, strip, rows_)).copyTo(plane(cv::Rect(panorama_width_, 0, strip, rows_)));
  }
  return plane;
}

cv::Mat MovingPatch::FrameBgr(cv::Point2f at) const {
  cv::Mat bgr;
  cv::cvtColor(Frame(at), bgr, cv::COLOR_GRAY2BGR);
  return bgr;
}
