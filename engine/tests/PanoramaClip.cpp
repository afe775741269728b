#include "PanoramaClip.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

PanoramaClip::PanoramaClip(const std::string& path, cv::Size panorama, double seam_column)
    : capture_(path), panorama_(panorama), seam_column_(seam_column) {
  const double clip_rows = capture_.isOpened() ? capture_.get(cv::CAP_PROP_FRAME_HEIGHT) : 0.0;
  if (clip_rows > 0) scale_ = panorama_.height / clip_rows;
}

std::string PanoramaClip::FixturePath() {
  return std::string(CORVALLE_DATA_DIR) + "/fixtures/vtest.avi";
}

bool PanoramaClip::Next(cv::Mat& panorama) {
  if (!capture_.read(clip_frame_) || clip_frame_.empty()) return false;
  ++frame_index_;
  scale_ = static_cast<double>(panorama_.height) / clip_frame_.rows;
  const int scaled_width = std::min(panorama_.width, static_cast<int>(std::lround(clip_frame_.cols * scale_)));
  cv::resize(clip_frame_, scaled_, cv::Size(scaled_width, panorama_.height), 0, 0, cv::INTER_LINEAR);
  panorama.create(panorama_, CV_8UC3);
  panorama.setTo(cv::Scalar::all(128));
  // Scaled columns [seam, end) start the panorama; [0, seam) end it.
  const int seam = std::clamp(static_cast<int>(std::lround(seam_column_ * scale_)), 0, scaled_width);
  scaled_(cv::Rect(seam, 0, scaled_width - seam, panorama_.height))
      .copyTo(panorama(cv::Rect(0, 0, scaled_width - seam, panorama_.height)));
  scaled_(cv::Rect(0, 0, seam, panorama_.height))
      .copyTo(panorama(cv::Rect(panorama_.width - seam, 0, seam, panorama_.height)));
  return true;
}

cv::Point2f PanoramaClip::ToPanorama(cv::Point2f clip_point) const {
  const double width = panorama_.width;
  double x = std::fmod((clip_point.x - seam_column_) * scale_, width);
  if (x < 0) x += width;
  return {static_cast<float>(x), static_cast<float>(clip_point.y * scale_)};
}

cv::Rect2f PanoramaClip::ToPanorama(const cv::Rect2f& clip_rect) const {
  const cv::Point2f origin = ToPanorama(clip_rect.tl());
  return {origin.x, origin.y, static_cast<float>(clip_rect.width * scale_),
          static_cast<float>(clip_rect.height * scale_)};
}
